// The program itself on the test's own session bus: eight other programs
// hand it, at once, a tiny PDF whose page holds a huge JBIG2 region. What
// the program and its picture workers take together, read from /proc while
// the loads run, stays within the workers' memory budget beside what the
// program takes for itself.

#include "LunvikProcess.h"
#include "OtherProgram.h"
#include "platform/tests/support/ChildProcesses.h"
#include "platform/tests/support/HostilePdfs.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace tp = testpictures;

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t(1) << 20;
const QString pdfType = QStringLiteral("application/pdf");

// Bytes of memory the process uses: its proportional share of the pages it
// holds, or what it holds resident where the kernel does not show the
// share (a confined worker); 0 once it is gone.
std::uint64_t memoryInUse(pid_t pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:")) {
                return line.mid(4).simplified().split(' ').value(0).toULongLong() * 1024;
            }
        }
    }
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

// The process and every process below it: a worker is three of them.
std::uint64_t memoryOfTree(pid_t pid) {
    std::uint64_t sum = 0;
    for (const pid_t process : ChildProcesses::tree(pid)) {
        sum += memoryInUse(process);
    }
    return sum;
}

} // namespace

TEST(PictureBudgetTest, EightProgramsLoadingAHugeJbig2PageAtOnceStayWithinThePictureBudget) {
#ifdef LUNVIK_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' own memory would decide";
#endif
    LunvikProcess lunvik;
    ASSERT_NO_FATAL_FAILURE(lunvik.start());
    const pid_t program = pid_t(lunvik.process().processId());
    const QByteArray pdf = tp::whiteJbig2Page(60000);
    ASSERT_LT(pdf.size(), 2048);

    // The program with a worker started and a small page loaded; what each
    // idle worker holds.
    {
        OtherProgram first(QStringLiteral("first"));
        QDBusPendingCall small = first.loadImage(
            tp::pdf({QRectF(0, 0, 200, 100), {}, 0, QStringLiteral("0 0 0 rg 0 0 100 50 re f")}),
            pdfType);
        small.waitForFinished();
        ASSERT_EQ(small.reply().type(), QDBusMessage::ReplyMessage)
            << small.reply().errorMessage().toStdString();
    }
    const std::vector<pid_t> workers = ChildProcesses::pictureWorkers(program);
    ASSERT_FALSE(workers.empty());
    std::uint64_t idleWorkers = 0;
    for (const pid_t worker : workers) {
        idleWorkers += memoryOfTree(worker);
    }
    const std::uint64_t idleWorker = idleWorkers / workers.size();
    const std::uint64_t before = memoryOfTree(program);

    // Each load comes from a program of its own, so that no bound of one
    // program's loads refuses the eight.
    std::vector<std::unique_ptr<OtherProgram>> programs;
    std::vector<QDBusPendingCall> loads;
    for (int i = 0; i < 8; ++i) {
        programs.push_back(std::make_unique<OtherProgram>(QStringLiteral("program-%1").arg(i)));
        loads.push_back(programs.back()->loadImage(pdf, pdfType));
    }
    std::uint64_t peak = 0;
    const auto answered = [&] {
        return std::all_of(loads.begin(), loads.end(),
                           [](const QDBusPendingCall& load) { return load.isFinished(); });
    };
    while (!answered()) {
        peak = std::max(peak, memoryOfTree(program));
        QThread::msleep(50);
    }

    int loaded = 0;
    for (QDBusPendingCall& load : loads) {
        load.waitForFinished();
        const QDBusMessage reply = load.reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            ++loaded;
            continue;
        }
        const QString error = reply.errorMessage();
        // Other programs' pages of this size are read two at a time, so
        // that the user's keep a share of the memory: one that waits too
        // long for its turn is refused as such, and those beyond what their
        // lane answers in time are refused at once.
        EXPECT_TRUE(
            error.endsWith(QStringLiteral("The picture in the data is too large to be used.")) ||
            error.endsWith(QStringLiteral("The picture in the data could not be drawn: it takes "
                                          "more memory or time than a picture may.")) ||
            error.endsWith(QStringLiteral("The picture in the data could not be read: other "
                                          "pictures kept the processes that draw pictures busy "
                                          "for longer than a picture may wait.")) ||
            error.contains(QStringLiteral("as many as are answered in time")))
            << error.toStdString();
    }
    // The budget the program's pool has; beside it the program as it was,
    // eight idle workers with room for their requests' own bookkeeping, and
    // the program's eight new documents.
    const std::uint64_t budget = platform::PictureWorkerPool::Settings().memoryBudget;
    const std::uint64_t bound = budget + before + 8 * (idleWorker + 16 * mebibyte) + 256 * mebibyte;
    std::printf("loaded %d of 8; peak %llu MiB of the program and its workers, bound %llu MiB "
                "(budget %llu MiB, before %llu MiB, idle worker %llu MiB)\n",
                loaded, static_cast<unsigned long long>(peak / mebibyte),
                static_cast<unsigned long long>(bound / mebibyte),
                static_cast<unsigned long long>(budget / mebibyte),
                static_cast<unsigned long long>(before / mebibyte),
                static_cast<unsigned long long>(idleWorker / mebibyte));
    EXPECT_GT(peak, before + 512 * mebibyte) << "the page took no memory worth bounding";
    EXPECT_LE(peak, bound);

    EXPECT_EQ(lunvik.process().state(), QProcess::Running);
    const QDBusMessage still = lunvik.documentsReply(10000);
    EXPECT_EQ(still.type(), QDBusMessage::ReplyMessage) << still.errorMessage().toStdString();
}
