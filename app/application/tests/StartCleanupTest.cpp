// What killed processes leave beside the packages and among the kept versions
// goes when the program starts again; what a living process holds, and
// everything that is not the program's own, stays, whatever its name.

#include "KilledInstance.h"
#include "LunvikProcess.h"

#include "app/application/Application.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/document/package/DocumentPackage.h"
#include "core/document/package/KeptVersions.h"
#include "core/document/package/PackageFingerprint.h"
#include "model/pictures/OriginalImage.h"
#include "platform/Bundle.h"
#include "platform/MarkedFolder.h"
#include "platform/MarkedPlaces.h"
#include "platform/ProcessStamp.h"
#include "platform/tests/support/LeftBehind.h"
#include "platform/tests/support/TestPictures.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::MarkedFolder;

// A picture of some size, so that a save writes it in more than one go.
ambrel::OriginalImage::Pointer noise() {
    QImage image(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7919 + y * 104729) & 0xff, (x * y) & 0xff, x ^ y));
        }
    }
    return ambrel::OriginalImage::fromData(nullptr, testpictures::encode(image, "png"),
                                           QUrl::fromLocalFile(QStringLiteral("/noise.png")));
}

// A package of the model a new document of the program has.
void writePackage(const QString& path, int repeats, bool withPicture = false) {
    kestrom::PrintJobDocument job;
    job.job().setImageRepeatXCount(repeats);
    if (withPicture) {
        job.job().setOriginalImage(noise());
    }
    kestrom::DocumentPackage::write(job.job(), path);
}

int repeatsIn(const QString& package) {
    kestrom::PrintJobDocument job;
    kestrom::DocumentPackage::read(job.job(), package);
    return job.job().imageRepeatXCount();
}

// Opens the package in the program as a file manager would.
void openIn(const LunvikProcess& program, const QString& package) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        program.methodCall(LunvikProcess::application,
                           QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"),
                           {QStringList{QUrl::fromLocalFile(package).toString()}, QVariantMap()}));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.documentCount() == 1; }, 30000));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Ages a file or folder as if nothing had touched it for two hours.
void makeOld(const QString& path) {
    const timespec old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, AT_SYMLINK_NOFOLLOW),
              0);
}

// Everything under the folder, links as links, with the bytes of each file:
// what a clean-up must leave exactly as it was.
QStringList contentsOf(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QString line = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            line += QStringLiteral(" -> ") + entry.symLinkTarget();
        } else if (entry.isFile()) {
            QFile file(entry.filePath());
            line += QStringLiteral(": ") +
                    QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        found << line;
    }
    found.sort();
    return found;
}

// The program's data folder, kept versions and recent documents in the
// folders LunvikProcess gives it.
struct ProgramFolders {
    explicit ProgramFolders(const LunvikProcess& program)
        : dataHome(program.filePath(QStringLiteral("XDG_DATA_HOME"))),
          configHome(program.filePath(QStringLiteral("XDG_CONFIG_HOME"))),
          data(dataHome + QStringLiteral("/Lunvik")),
          store(data + QStringLiteral("/Kept Versions")),
          places(data + QStringLiteral("/Save Places")),
          home(QFileInfo(program.filePath(QStringLiteral("x"))).absolutePath()) {
        QDir().mkpath(store);
        QDir().mkpath(configHome);
    }
    void setRecent(const QStringList& paths) const {
        writeFile(data + QStringLiteral("/RecentDocuments"), paths.join(u'\n').toUtf8());
    }
    // The kept versions: the folders in the store that hold a record.
    QStringList versions() const {
        QStringList found;
        for (const QString& name : MarkedFolder::namesIn(store)) {
            if (QFileInfo(store + u'/' + name + QStringLiteral("/Kept.json")).isFile()) {
                found << store + u'/' + name;
            }
        }
        return found;
    }
    QString dataHome;
    QString configHome;
    QString data;
    QString store;
    QString places;
    // The folder of the packages, beside the program's own folders.
    QString home;
};

// The save folders in the folder.
QStringList saveFolders(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*.saving-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

class StartCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        lunvik::Application::registerDevicePlugin(
            platform::Bundle::named(QStringLiteral("RegionWorldwide")));
    }
};

} // namespace

TEST_F(StartCleanupTest, LeftoversOfKilledSavesAndCopiesGoAtStartWhatALivingProcessHoldsStays) {
    LunvikProcess program;
    const ProgramFolders folders(program);
    const QString job = program.filePath(QStringLiteral("Job.lunvik"));
    writePackage(job, 2);
    folders.setRecent({job});
    // A second copy of the package as it is, by a process killed with it open.
    QString version;
    {
        const kestrom::KeptVersions versions(folders.store);
        auto kept = versions.keep(job, kestrom::PackageFingerprint::of(job));
        ASSERT_TRUE(kept);
        version = kept->folder();
    }
    // A copy a killed process never finished, a save killed beside the
    // package, and one another instance writes.
    const QString unfinished = LeftBehind::markedFolder(folders.store, QStringLiteral("0123-"));
    const QString killed =
        LeftBehind::markedFolder(folders.home, QStringLiteral(".Job.lunvik.saving-"));
    ASSERT_FALSE(unfinished.isEmpty() || killed.isEmpty());
    auto writing = MarkedFolder::make(folders.home, QStringLiteral(".Job.lunvik.saving-"));
    ASSERT_TRUE(writing);
    // A Save As killed midway in a folder of no recent document: the file
    // size limit stops the save as it writes the picture.
    const QString elsewhere = program.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::MarkedPlaces::setFolder(folders.places);
        kestrom::PrintJobDocument document;
        document.job().setOriginalImage(noise());
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            kestrom::DocumentPackage::write(document.job(),
                                            elsewhere + QStringLiteral("/Copy.lunvik"));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(saveFolders(elsewhere).size(), 1);
    ASSERT_EQ(MarkedFolder::namesIn(folders.places).size(), 1);

    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !QFileInfo::exists(program.filePath(killed)) && !QFileInfo::exists(version) &&
                   !QFileInfo::exists(folders.store + u'/' + unfinished) &&
                   saveFolders(elsewhere).isEmpty() &&
                   MarkedFolder::namesIn(folders.places).isEmpty();
        },
        30000))
        << killed.toStdString() << ' ' << saveFolders(elsewhere).join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(writing->path()));
    EXPECT_EQ(repeatsIn(job), 2);
    program.stop();
}

// Links to a folder of the user's in the kept versions, beside the package
// and inside a leftover of the program's; folders, files and hidden packages
// of the user's named as leftovers are, with and without the stamps of
// processes that run or have ended: all stay as they were.
TEST_F(StartCleanupTest, NothingOfTheUsersGoesAtStart) {
    LunvikProcess program;
    const ProgramFolders folders(program);
    const QString job = program.filePath(QStringLiteral("Job.lunvik"));
    writePackage(job, 2);
    folders.setRecent({job});
    const QString users = program.filePath(QStringLiteral("users"));
    QDir().mkpath(users + QStringLiteral("/inner"));
    writeFile(users + QStringLiteral("/notes.txt"), "the user's notes");
    writeFile(users + QStringLiteral("/inner/more.txt"), "more of the user's");
    const auto beside = [&](const QString& name) { return program.filePath(name); };

    // In the kept versions: links named as versions, a folder of the user's
    // named as one with what an earlier build wrote there.
    const QString hashed = QStringLiteral("0123456789abcdef-");
    ASSERT_TRUE(QFile::link(users, folders.store + u'/' + hashed + QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(users, folders.store + QStringLiteral("/.making-1-2-abcdef")));
    const QString namedAsVersion = folders.store + u'/' + hashed + QStringLiteral("folder");
    QDir().mkpath(namedAsVersion);
    writeFile(namedAsVersion + QStringLiteral("/Kept.json"), "{}");
    writeFile(namedAsVersion + QStringLiteral("/.lock"), "");
    makeOld(namedAsVersion);
    // Beside the package.
    const QString endedStamp = LeftBehind::endedProcessStamp();
    ASSERT_FALSE(endedStamp.isEmpty());
    ASSERT_TRUE(QFile::link(users, beside(QStringLiteral(".Job.lunvik.saving-linked"))));
    for (const QString& name :
         {QStringLiteral(".Job.lunvik.saving-abcdef"),
          QStringLiteral(".Job.lunvik.saving-") + endedStamp + QStringLiteral("-abcdef"),
          QStringLiteral(".Job.lunvik.saving-1-2-abcdef"),
          QStringLiteral(".Job.lunvik.saving-") + platform::ProcessStamp::current().text() +
              QStringLiteral("-abcdef"),
          QStringLiteral(".Job.lunvik.old-1-abcdef")}) {
        QDir().mkpath(beside(name));
        writeFile(beside(name) + QStringLiteral("/notes.txt"), name.toUtf8());
        makeOld(beside(name));
    }
    writePackage(beside(QStringLiteral(".Job.lunvik.saving-1-2-x.lunvik")), 7);
    writeFile(beside(QStringLiteral(".Job.lunvik.saving-ghijkl")), "a file of the user's");
    // Leftovers of the program's, of processes that have ended, holding
    // links to the user's folder and file.
    const QString killedSave =
        LeftBehind::markedFolder(folders.home, QStringLiteral(".Job.lunvik.saving-"));
    const QString killedCopy = LeftBehind::markedFolder(folders.store, hashed);
    ASSERT_FALSE(killedSave.isEmpty() || killedCopy.isEmpty());
    ASSERT_TRUE(QFile::link(users, beside(killedSave) + QStringLiteral("/package")));
    QDir().mkpath(folders.store + u'/' + killedCopy + QStringLiteral("/Job.lunvik"));
    ASSERT_TRUE(QFile::link(users, folders.store + u'/' + killedCopy +
                                       QStringLiteral("/Job.lunvik/QuickLook")));
    ASSERT_TRUE(QFile::link(users + QStringLiteral("/notes.txt"),
                            folders.store + u'/' + killedCopy +
                                QStringLiteral("/Job.lunvik/Settings.plist")));
    const QStringList usersBefore = contentsOf(users);
    const QStringList storeBefore = contentsOf(folders.store);
    const QStringList besideBefore = contentsOf(folders.home);

    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !QFileInfo::exists(beside(killedSave)) &&
                   !QFileInfo::exists(folders.store + u'/' + killedCopy);
        },
        30000));
    // Opening the package looks beside it again.
    openIn(program, job);
    program.stop();

    EXPECT_EQ(contentsOf(users), usersBefore);
    // Only the leftovers went, with what was in them; what the program
    // adds (its own version of the package) may be there too.
    const auto allStayed = [](const QStringList& before, const QStringList& now,
                              const QStringList& gone) {
        for (const QString& line : before) {
            const bool mayGo = std::any_of(gone.begin(), gone.end(),
                                           [&](const QString& g) { return line.startsWith(g); });
            if (!mayGo && !now.contains(line)) {
                ADD_FAILURE() << "gone or changed: " << line.toStdString();
            }
        }
    };
    allStayed(storeBefore, contentsOf(folders.store), {killedCopy});
    // The program's own folders change as it runs.
    allStayed(besideBefore, contentsOf(folders.home), {killedSave, QStringLiteral("XDG_")});
}

// Save As killed at fifteen moments, from the first member written to the
// version kept of the new package; the next start leaves no save folder
// and no more kept versions than their bound, and every package there is
// whole.
TEST_F(StartCleanupTest, FifteenKillsDuringSaveAsLeaveNoSaveFolderAndVersionsWithinTheirBound) {
    LunvikProcess program;
    const ProgramFolders folders(program);
    const QString job = program.filePath(QStringLiteral("Job.lunvik"));
    writePackage(job, 2, true);
    const QString copies = program.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    QStringList points;
    for (int sync = 1; sync <= 14; ++sync) {
        points << QStringLiteral("sync:%1").arg(sync);
    }
    points << QStringLiteral("rename:1");
    int killedOnTheirOwn = 0;
    for (int i = 0; i < points.size(); ++i) {
        KilledInstance instance({.dataHome = folders.dataHome,
                                 .configHome = folders.configHome,
                                 .open = job,
                                 .saveTo = copies + QStringLiteral("/Copy%1.lunvik").arg(i + 1),
                                 .armOn = QStringLiteral(".saving-"),
                                 .killAt = points[i]});
        ASSERT_TRUE(instance.start()) << points[i].toStdString();
        killedOnTheirOwn += instance.killedOnItsOwn() ? 1 : 0;
        ASSERT_TRUE(instance.kill()) << points[i].toStdString();
    }
    // Each kill came at its point, in the midst of the Save As.
    EXPECT_EQ(killedOnTheirOwn, points.size());

    ASSERT_NO_FATAL_FAILURE(program.start());
    const kestrom::KeptVersions::Limits bound;
    const auto withinBound = [&] {
        QHash<QString, int> perPackage;
        for (const QString& version : folders.versions()) {
            if (++perPackage[kestrom::KeptVersion::readRecord(version)->package] >
                bound.versionsPerPackage) {
                return false;
            }
        }
        // No copy left unfinished.
        return folders.versions().size() == MarkedFolder::namesIn(folders.store).size();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return saveFolders(copies).isEmpty() && saveFolders(folders.home).isEmpty() &&
                   withinBound() && MarkedFolder::namesIn(folders.places).isEmpty();
        },
        60000))
        << saveFolders(copies).join(u' ').toStdString() << ' '
        << MarkedFolder::namesIn(folders.store).join(u' ').toStdString();
    program.stop();
    EXPECT_EQ(repeatsIn(job), 2);
    for (const QString& copy : QDir(copies).entryList({QStringLiteral("*.lunvik")}, QDir::Dirs)) {
        kestrom::PrintJobDocument document;
        kestrom::DocumentPackage::read(document.job(), copies + u'/' + copy);
        EXPECT_TRUE(document.job().originalImage()) << copy.toStdString();
    }
}

// One instance autosaves the package and is killed; another, which had the
// package open meanwhile, changes it. The killed one's version is the only
// copy of the package as it last saved it: the next start keeps it.
TEST_F(StartCleanupTest, AKilledInstancesVersionOutlivesAnotherInstancesChange) {
    LunvikProcess program;
    const ProgramFolders folders(program);
    const QString job = program.filePath(QStringLiteral("Job.lunvik"));
    writePackage(job, 1);
    KilledInstance killed({.dataHome = folders.dataHome,
                           .configHome = folders.configHome,
                           .open = job,
                           .repeats = 2});
    ASSERT_TRUE(killed.start());
    ASSERT_EQ(repeatsIn(job), 2);

    ASSERT_NO_FATAL_FAILURE(program.start());
    ASSERT_NO_FATAL_FAILURE(openIn(program, job));
    ASSERT_TRUE(killed.kill());
    const QString document = program.documents().value(0);
    const QDBusMessage load = program.methodCall(
        document, QStringLiteral("org.lunvik.Lunvik.Document"), QStringLiteral("LoadImage"),
        {QVariantMap{{QStringLiteral("in"), QStringLiteral(LUNVIK_STENCIL_MARK)}}});
    ASSERT_EQ(QDBusConnection::sessionBus().call(load).type(), QDBusMessage::ReplyMessage);
    // Saved in place by the other instance.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(job + QStringLiteral("/ImageData")); }, 30000));
    program.stop();

    // Four versions of another package, each the only copy of a state it
    // had: the oldest goes by the bound, last of all the start's clean-up.
    const QString other = program.filePath(QStringLiteral("Other.lunvik"));
    writePackage(other, 1);
    QString oldestOther;
    {
        const kestrom::KeptVersions versions(folders.store);
        std::vector<std::unique_ptr<kestrom::KeptVersion>> held;
        for (int days = 10; days < 14; ++days) {
            held.push_back(versions.keep(other, kestrom::PackageFingerprint::of(other)));
            QFile record(held.back()->folder() + QStringLiteral("/Kept.json"));
            ASSERT_TRUE(record.open(QIODevice::ReadWrite));
            ASSERT_TRUE(record.setFileTime(QDateTime::currentDateTimeUtc().addDays(-days),
                                           QFileDevice::FileModificationTime));
            oldestOther = held.back()->folder();
        }
    }
    writePackage(other, 2);

    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(oldestOther); }, 30000));
    program.stop();
    // The package as the killed instance opened it, before its autosave.
    int asOpened = 0;
    for (const QString& version : folders.versions()) {
        const auto record = kestrom::KeptVersion::readRecord(version);
        if (record && record->package == job &&
            repeatsIn(version + QStringLiteral("/Job.lunvik")) == 1) {
            ++asOpened;
        }
    }
    EXPECT_EQ(asOpened, 1) << folders.versions().join(u' ').toStdString();
}
