#include "platform/worker/PictureWorkerPool.h"
#include "platform/graphics/PdfPage.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorkerError.h"

#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>

using platform::PictureRefusal;
using platform::PictureWorkerPool;
namespace tp = testpictures;

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t(1) << 20;
constexpr auto moment = std::chrono::milliseconds(300);

std::shared_ptr<PictureWorkerPool> poolOf(std::uint64_t budget, std::uint64_t reserve) {
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 4;
    settings.memoryBudget = budget * mebibyte;
    settings.userReserve = reserve * mebibyte;
    return PictureWorkerPool::make(settings);
}

// Through a view of the pool whose requests are in the background.
std::future<PictureWorkerPool::Lease> inBackground(PictureWorkerPool& pool, std::uint64_t memory) {
    return std::async(std::launch::async, [view = pool.background(), memory] {
        return view->acquire(0, memory * mebibyte);
    });
}

std::future<PictureWorkerPool::Lease> theUsers(PictureWorkerPool& pool, std::uint64_t memory) {
    return std::async(std::launch::async,
                      [&pool, memory] { return pool.acquire(0, memory * mebibyte); });
}

bool waits(std::future<PictureWorkerPool::Lease>& request) {
    return request.wait_for(moment) == std::future_status::timeout;
}

} // namespace

// Memory freed while the user's request and an earlier one made in the
// background both wait goes to the user's; the background one follows once
// there is room for it.
TEST(PictureWorkerPool, theUsersRequestGetsFreedMemoryBeforeAnEarlierBackgroundOne) {
    const auto pool = poolOf(1000, 0);
    std::optional<PictureWorkerPool::Lease> held = inBackground(*pool, 800).get();
    ASSERT_TRUE(*held);
    auto background = inBackground(*pool, 800);
    EXPECT_TRUE(waits(background));
    auto users = theUsers(*pool, 300);
    EXPECT_TRUE(waits(users));
    held.reset();
    std::optional<PictureWorkerPool::Lease> user = users.get();
    EXPECT_TRUE(*user);
    EXPECT_TRUE(waits(background));
    user.reset();
    EXPECT_TRUE(background.get());
}

// While other requests are under way, background ones leave the user's
// share of the budget: the user's request is granted at once while a
// background one that would take that share waits.
TEST(PictureWorkerPool, backgroundRequestsLeaveTheUsersShareOfTheMemory) {
    const auto pool = poolOf(1000, 400);
    std::optional<PictureWorkerPool::Lease> first = inBackground(*pool, 500).get();
    ASSERT_TRUE(*first);
    auto second = inBackground(*pool, 200);
    EXPECT_TRUE(waits(second));
    EXPECT_TRUE(theUsers(*pool, 400).get());
    first.reset();
    EXPECT_TRUE(second.get());
}

// A request that cannot have its memory before its wait's deadline is
// refused as one that waited too long, not as a picture too large or one
// that cannot be drawn; a page asked for then is refused the same way.
TEST(PictureWorkerPool, aRequestWaitingPastItsDeadlineIsRefusedAsBusy) {
    PictureWorkerPool::Settings settings;
    settings.memoryBudget = 1200 * mebibyte;
    settings.waitDeadline = std::chrono::milliseconds(400);
    const auto pool = PictureWorkerPool::make(settings);
    const auto held = pool->acquire(0, settings.memoryBudget);
    ASSERT_TRUE(held);
    const auto refused = pool->acquire(0, 100 * mebibyte);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.failure(), platform::PictureWorkerError::Cause::busy);
    PictureRefusal why = PictureRefusal::noPicture;
    EXPECT_FALSE(
        platform::PdfPage::firstPage(*pool, tp::pdf({QRectF(0, 0, 200, 100), {}, 0, {}}), &why));
    EXPECT_EQ(why, PictureRefusal::busy);
}

// The pool ends idle workers from the moment it is made: workers started
// ahead and killed from outside before any request are waited for.
TEST(PictureWorkerPool, idleWorkersAreReapedBeforeAnyRequest) {
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 2;
    settings.idleLifetime = std::chrono::seconds(4);
    const auto pool = PictureWorkerPool::make(settings);
    pool->prestart();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pool->processes().size() < 2 && std::chrono::steady_clock::now() < limit) {
        QThread::msleep(20);
    }
    const std::vector<pid_t> idle = pool->processes();
    ASSERT_EQ(idle.size(), 2u);
    for (const pid_t worker : idle) {
        kill(worker, SIGKILL);
    }
    const auto reaped = [](pid_t worker) { return kill(worker, 0) != 0 && errno == ESRCH; };
    const auto until = std::chrono::steady_clock::now() + settings.idleLifetime * 3 / 4;
    while (!std::all_of(idle.begin(), idle.end(), reaped) &&
           std::chrono::steady_clock::now() < until) {
        QThread::msleep(100);
    }
    for (const pid_t worker : idle) {
        EXPECT_TRUE(reaped(worker)) << worker;
    }
}
