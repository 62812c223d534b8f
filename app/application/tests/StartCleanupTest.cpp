// What killed processes leave beside the packages last worked on and among
// the kept versions goes when the program starts again, while what a living
// process holds stays.

#include "LunvikProcess.h"

#include "core/document/job/PrintDocument.h"
#include "core/document/package/DocumentPackage.h"
#include "core/document/package/KeptVersions.h"
#include "core/document/package/PackageFingerprint.h"
#include "platform/ProcessStamp.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The stamp of a process that has ended.
QString endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::number(child) + QStringLiteral("-1");
}

void writePackage(const QString& path, int repeats) {
    kestrom::PrintDocument document;
    document.setImageRepeatXCount(repeats);
    kestrom::DocumentPackage::write(document, path);
}

} // namespace

TEST(StartCleanupTest, LeftoversOfKilledSavesAndVersionsNoPackageTakesBackGoAtStart) {
    LunvikProcess program;
    const QString data = program.filePath(QStringLiteral("XDG_DATA_HOME/Lunvik"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString package = program.filePath(QStringLiteral("Job.lunvik"));
    writePackage(package, 2);
    // The kept version of a process killed with the package open; the
    // package was changed since, so no opening takes it back.
    QString version;
    {
        const kestrom::KeptVersions versions(data + QStringLiteral("/Kept Versions"));
        auto kept = versions.keep(package, kestrom::PackageFingerprint::of(package));
        ASSERT_TRUE(kept);
        version = kept->folder();
    }
    writePackage(package, 3);
    // A save of a process that was killed, and one another instance writes.
    const QString killed =
        program.filePath(QStringLiteral(".Job.lunvik.saving-") + endedProcess() + "-abcdef");
    const QString writing = program.filePath(QStringLiteral(".Job.lunvik.saving-") +
                                             platform::ProcessStamp::current().text() + "-ghijkl");
    ASSERT_TRUE(QDir().mkpath(killed + QStringLiteral("/QuickLook")));
    ASSERT_TRUE(QDir().mkpath(writing));
    const int lock = ::open(QFile::encodeName(writing).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    QFile recent(data + QStringLiteral("/RecentDocuments"));
    ASSERT_TRUE(recent.open(QIODevice::WriteOnly));
    recent.write(package.toUtf8() + '\n');
    recent.close();

    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !QFileInfo::exists(killed) && !QFileInfo::exists(version); }, 30000));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(version));
    EXPECT_TRUE(QFileInfo::exists(writing));
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Settings.plist")));
    program.stop();
    ::close(lock);
}
