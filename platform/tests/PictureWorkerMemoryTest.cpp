#include "platform/graphics/HeifDecoder.h"
#include "platform/graphics/PdfPage.h"
#include "platform/tests/support/HostilePdfs.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorker.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// The soft and hard limits of the process's address space, from /proc.
std::pair<std::uint64_t, std::uint64_t> addressSpaceLimits(pid_t pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly)) {
        return {0, 0};
    }
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max address space")) {
            const QList<QByteArray> fields = line.mid(17).simplified().split(' ');
            return {fields.value(0).toULongLong(), fields.value(1).toULongLong()};
        }
    }
    return {0, 0};
}

// Bytes of address space the process holds.
std::uint64_t addressSpace(pid_t pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return statm.readAll().split(' ').value(0).toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
}

bool raisesLimits() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capget, &header, data) == 0 &&
           (data[CAP_SYS_RESOURCE / 32].effective & (1u << (CAP_SYS_RESOURCE % 32))) != 0;
}

} // namespace

// Each request's memory is its worker's hard limit, set by the program
// (the worker's filter lets it change no limit): what the worker holds and
// the growth granted. A larger request later is held to its own grant,
// by a raised limit where the program may raise one, else by a fresh
// worker whose limit is still high.
TEST(PictureWorkerMemory, eachRequestsGrantIsItsWorkersHardLimit) {
#ifdef LUNVIK_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitized worker's address space is not capped";
#endif
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 2;
    const auto pool = PictureWorkerPool::make(settings);
    pid_t first = 0;
    for (const std::uint64_t grant : {256 * mebibyte, 768 * mebibyte}) {
        const auto lease = pool->acquire(0, grant);
        ASSERT_TRUE(lease);
        const pid_t drawing = lease->drawingProcess();
        const auto [soft, hard] = addressSpaceLimits(drawing);
        EXPECT_EQ(soft, hard);
        const std::uint64_t held = addressSpace(drawing);
        EXPECT_GE(hard, held + grant - 16 * mebibyte) << grant / mebibyte;
        EXPECT_LE(hard, held + grant) << grant / mebibyte;
        if (first == 0) {
            first = drawing;
        } else if (!raisesLimits()) {
            EXPECT_NE(drawing, first) << "a limit was raised without the privilege to";
        }
    }
}

// The same for a program that may not raise a limit it lowered, as a
// user's program may not.
TEST(PictureWorkerMemory, withoutThePrivilegeToRaiseLimitsEachGrantStillHolds) {
    if (!raisesLimits()) {
        GTEST_SKIP() << "this run may not raise limits: the test above covers it";
    }
    QProcess run;
    run.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    run.setArguments({QStringLiteral(
        "--gtest_filter=PictureWorkerMemory.eachRequestsGrantIsItsWorkersHardLimit")});
    run.setChildProcessModifier([] {
        if (prctl(PR_CAPBSET_DROP, CAP_SYS_RESOURCE, 0, 0, 0) != 0) {
            _exit(125);
        }
    });
    run.start();
    ASSERT_TRUE(run.waitForFinished(240000));
    const QByteArray output = run.readAllStandardOutput();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString()
                                 << run.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

// A HEIC picture is granted what its declared sides take, not the memory of
// the largest picture: a small one decodes while most of the budget is
// taken by another request.
TEST(PictureWorkerMemory, aHeicIsGrantedWhatItsSidesTake) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray heic = tp::heic(image);
    if (heic.isEmpty()) {
        GTEST_SKIP() << "no HEIC encoder";
    }
    PictureWorkerPool::Settings settings;
    settings.memoryBudget = 1536 * mebibyte;
    settings.waitDeadline = std::chrono::seconds(5);
    const auto pool = PictureWorkerPool::make(settings);
    const auto held = pool->acquire(0, settings.memoryBudget - 300 * mebibyte);
    ASSERT_TRUE(held);
    PictureRefusal why = PictureRefusal::noPicture;
    const auto decoded = platform::HeifDecoder::decodePrimaryImage(*pool, heic, &why);
    ASSERT_TRUE(decoded) << int(why);
    EXPECT_EQ(decoded->image.size(), QSize(40, 30));
}

// Eight callers at once open a tiny PDF whose page holds a huge JBIG2
// region, on eight workers: what the workers take together stays within
// the pool's memory budget (beside what each holds when idle), and each
// caller gets the page or a refusal; nothing crashes.
TEST(PictureWorkerMemory, callersOfAHugeJbig2PageAtOnceStayWithinTheBudget) {
    const QByteArray pdf = tp::whiteJbig2Page(60000);
    ASSERT_LT(pdf.size(), 2048);
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 8;
    // Room for two opens at once, where eight would take three times it;
    // the last ones wait their turn however long the first take.
    settings.memoryBudget = 2560 * mebibyte;
    settings.waitDeadline = std::chrono::minutes(10);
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
    // Its worker runs out of its memory at once, then takes its time (about
    // nine seconds on a quiet machine) before it gives up: on a loaded one
    // its deadline may pass first, and the refusal is the same.
    PictureWorkerPool::Settings settings;
    settings.memoryBudget = 256 * mebibyte;
    const auto pool = PictureWorkerPool::make(settings);
    PictureRefusal why = PictureRefusal::noPicture;
    EXPECT_FALSE(PdfPage::firstPage(*pool, tp::whiteJbig2Page(60000), &why));
    EXPECT_EQ(why, PictureRefusal::tooLarge);
    EXPECT_TRUE(PdfPage::firstPage(*pool, tp::pdf({QRectF(0, 0, 200, 100), {}, 0, {}})));
}
