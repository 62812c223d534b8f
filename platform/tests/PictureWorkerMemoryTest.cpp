#include "platform/graphics/PdfPage.h"
#include "platform/tests/support/HostilePdfs.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using platform::PdfPage;
using platform::PictureRefusal;
using platform::PictureWorkerPool;
namespace tp = testpictures;

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t(1) << 20;

// Bytes resident in the process; 0 once it is gone.
std::uint64_t resident(pid_t pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Bytes resident in the processes and their descendants (a worker may run
// below a process that starts it in namespaces of its own).
std::uint64_t residentTogether(const std::vector<pid_t>& pids) {
    std::uint64_t sum = 0;
    for (const pid_t pid : pids) {
        sum += resident(pid);
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly)) {
            std::vector<pid_t> below;
            for (const QByteArray& child : children.readAll().simplified().split(' ')) {
                if (!child.isEmpty()) {
                    below.push_back(pid_t(child.toInt()));
                }
            }
            sum += residentTogether(below);
        }
    }
    return sum;
}

} // namespace

// Eight callers at once open a tiny PDF whose page holds a huge JBIG2
// region, on eight workers: what the workers take together stays within
// the pool's memory budget (beside what each holds when idle), and each
// caller gets the page or a refusal; nothing crashes.
TEST(PictureWorkerMemory, callersOfAHugeJbig2PageAtOnceStayWithinTheBudget) {
    const QByteArray pdf = tp::whiteJbig2Page(60000);
    ASSERT_LT(pdf.size(), 2048);
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 8;
    // Room for two opens at once, where eight would take three times it.
    settings.memoryBudget = 2560 * mebibyte;
    const auto pool = PictureWorkerPool::make(settings);

    // What an idle worker holds, its libraries loaded and a page drawn
    // (the workers start beside the first open).
    std::uint64_t idle = 0;
    {
        const auto small = PdfPage::firstPage(*pool, tp::pdf({QRectF(0, 0, 200, 100), {}, 0, {}}));
        ASSERT_TRUE(small);
        const auto workers = pool->processes();
        ASSERT_FALSE(workers.empty());
        idle = residentTogether(workers) / workers.size();
    }

    std::atomic<bool> done{false};
    std::uint64_t peak = 0;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, residentTogether(pool->processes()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::future<std::pair<bool, PictureRefusal>>> callers;
    for (int i = 0; i < 8; ++i) {
        callers.push_back(std::async(std::launch::async, [&] {
            PictureRefusal why = PictureRefusal::noPicture;
            const auto page = PdfPage::firstPage(*pool, pdf, &why);
            return std::make_pair(page != nullptr, why);
        }));
    }
    int opened = 0;
    for (auto& caller : callers) {
        const auto [page, why] = caller.get();
        if (page) {
            ++opened;
        } else {
            EXPECT_TRUE(why == PictureRefusal::tooLarge || why == PictureRefusal::cannotBeDrawn)
                << int(why);
        }
    }
    done = true;
    sampler.join();
    std::fprintf(stderr, "opened %d of 8; workers' peak %llu MiB, idle worker %llu MiB\n", opened,
                 static_cast<unsigned long long>(peak / mebibyte),
                 static_cast<unsigned long long>(idle / mebibyte));
    EXPECT_GT(peak, 8 * idle) << "the page took no memory worth bounding";
    EXPECT_LE(peak, settings.memoryBudget + 8 * (idle + 16 * mebibyte));
}

// A page that needs more memory than the whole budget is refused as too
// large, whether the library gives up on the allocation that failed or
// ends its worker over it; the next page opens.
TEST(PictureWorkerMemory, aPageBeyondTheWholeBudgetIsRefusedAsTooLarge) {
#ifdef LUNVIK_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitized worker's address space is not capped";
#endif
    PictureWorkerPool::Settings settings;
    settings.memoryBudget = 256 * mebibyte;
    const auto pool = PictureWorkerPool::make(settings);
    PictureRefusal why = PictureRefusal::noPicture;
    EXPECT_FALSE(PdfPage::firstPage(*pool, tp::whiteJbig2Page(60000), &why));
    EXPECT_EQ(why, PictureRefusal::tooLarge);
    EXPECT_TRUE(PdfPage::firstPage(*pool, tp::pdf({QRectF(0, 0, 200, 100), {}, 0, {}})));
}
