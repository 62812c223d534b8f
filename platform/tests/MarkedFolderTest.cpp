#include "platform/MarkedFolder.h"
#include "platform/tests/support/LeftBehind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::MarkedFolder;

namespace {

struct MarkedFolderTest : ::testing::Test {
    QTemporaryDir folder;

    QString path(const QString& name) const { return folder.filePath(name); }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A folder of the user's, with a file in it.
    QString usersFolder(const QString& name) const {
        const QString made = path(name);
        QDir().mkpath(made);
        write(made + QStringLiteral("/notes.txt"), "the user's");
        return made;
    }
    QString leftByEndedProcess(const QString& prefix) const {
        return LeftBehind::markedFolder(folder.path(), prefix);
    }
};

} // namespace

TEST_F(MarkedFolderTest, AMarkedFolderIsTakenOnlyOnceNobodyHoldsIt) {
    QString name;
    {
        auto made = MarkedFolder::make(folder.path(), QStringLiteral(".Job.saving-"));
        ASSERT_TRUE(made);
        name = made->name();
        EXPECT_TRUE(name.startsWith(QStringLiteral(".Job.saving-")));
        EXPECT_EQ(name.size(), QStringLiteral(".Job.saving-").size() + 6);
        EXPECT_TRUE(QFileInfo(made->path() + u'/' + MarkedFolder::markFileName).isFile());
        EXPECT_EQ(made->ownerStamp()->text(), platform::ProcessStamp::current().text());
        // Held, even by another part of the same process.
        EXPECT_FALSE(MarkedFolder::take(folder.path(), name));
        // Never one that is there already.
        auto second = MarkedFolder::make(folder.path(), QStringLiteral(".Job.saving-"));
        ASSERT_TRUE(second);
        EXPECT_NE(second->name(), name);
    }
    auto taken = MarkedFolder::take(folder.path(), name);
    ASSERT_TRUE(taken);
    // Its maker runs: not a leftover until it has been left for long.
    EXPECT_FALSE(taken->ownerHasEnded());
    EXPECT_FALSE(taken->isLeftover());
    EXPECT_TRUE(taken->isLeftover(
        QDateTime::currentDateTimeUtc().addSecs(MarkedFolder::unknownOwnerSeconds + 60)));
    EXPECT_FALSE(MarkedFolder::take(folder.path(), name));

    const QString ended = leftByEndedProcess(QStringLiteral("copy-"));
    ASSERT_FALSE(ended.isEmpty());
    auto left = MarkedFolder::take(folder.path(), ended);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->ownerHasEnded());
    EXPECT_TRUE(left->isLeftover());
    // Taken to be used again, it names its new owner.
    ASSERT_TRUE(left->claim());
    EXPECT_FALSE(left->ownerHasEnded());
    left.reset();
    const auto again = MarkedFolder::take(folder.path(), ended);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->ownerHasEnded());
}

// Whatever its name: a folder of the user's, one whose mark is a link, a
// folder, a named pipe or another program's file, a link to a marked folder.
TEST_F(MarkedFolderTest, NothingUnmarkedIsEverTaken) {
    const QString marked = leftByEndedProcess(QStringLiteral(".Job.saving-"));
    ASSERT_FALSE(marked.isEmpty());
    const QString mark = u'/' + MarkedFolder::markFileName;
    usersFolder(QStringLiteral(".Job.saving-plain1"));
    QDir().mkpath(path(QStringLiteral(".Job.saving-link01")));
    ASSERT_TRUE(
        QFile::link(path(marked + mark), path(QStringLiteral(".Job.saving-link01") + mark)));
    QDir().mkpath(path(QStringLiteral(".Job.saving-folder") + mark));
    QDir().mkpath(path(QStringLiteral(".Job.saving-pipe01")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral(".Job.saving-pipe01") + mark)), 0600),
              0);
    QDir().mkpath(path(QStringLiteral(".Job.saving-other")));
    write(path(QStringLiteral(".Job.saving-other") + mark), "somebody else's\n");
    ASSERT_TRUE(QFile::link(path(marked), path(QStringLiteral(".Job.saving-toMark"))));
    write(path(QStringLiteral(".Job.saving-file01")), "a file");

    for (const QString& name : MarkedFolder::namesIn(folder.path())) {
        EXPECT_EQ(bool(MarkedFolder::take(folder.path(), name)), name == marked)
            << name.toStdString();
    }
    for (const char* name : {"", ".", "..", "a/b"}) {
        EXPECT_FALSE(MarkedFolder::take(folder.path(), QString::fromLatin1(name))) << name;
    }
}

TEST_F(MarkedFolderTest, RemovalTakesLinksAsLinksAtEveryLevel) {
    const QString users = usersFolder(QStringLiteral("users"));
    write(path(QStringLiteral("users.txt")), "the user's file");
    auto made = MarkedFolder::make(folder.path(), QStringLiteral("version-"));
    ASSERT_TRUE(made);
    const QString inside = made->path();
    ASSERT_TRUE(QFile::link(users, inside + QStringLiteral("/linked")));
    QDir().mkpath(inside + QStringLiteral("/package/QuickLook"));
    write(inside + QStringLiteral("/package/Settings.plist"), "settings");
    ASSERT_TRUE(QFile::link(users, inside + QStringLiteral("/package/QuickLook/deeper")));
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("users.txt")), inside + QStringLiteral("/package/file")));
    EXPECT_GT(made->allocatedBytes(), 0);

    EXPECT_TRUE(made->remove({QStringLiteral("package/Settings.plist")}));
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_EQ(read(users + QStringLiteral("/notes.txt")), "the user's");
    EXPECT_EQ(read(path(QStringLiteral("users.txt"))), "the user's file");
}

// A mount inside a marked folder, another file system's or a bind mount of
// a folder of the user's on the same one, is never entered: the folder
// stays with it.
TEST_F(MarkedFolderTest, RemovalNeverEntersAnotherMount) {
    const QString users = usersFolder(QStringLiteral("users"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            ::_exit(77);
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        auto made = MarkedFolder::make(folder.path(), QStringLiteral("leftover-"));
        if (!made) {
            ::_exit(2);
        }
        const QByteArray bound = QFile::encodeName(made->path() + QStringLiteral("/bound"));
        const QByteArray memory = QFile::encodeName(made->path() + QStringLiteral("/memory"));
        ::mkdir(bound.constData(), 0700);
        ::mkdir(memory.constData(), 0700);
        if (::mount(QFile::encodeName(users).constData(), bound.constData(), nullptr, MS_BIND,
                    nullptr) != 0 ||
            ::mount("none", memory.constData(), "tmpfs", 0, nullptr) != 0) {
            ::_exit(77);
        }
        write(made->path() + QStringLiteral("/memory/kept"), "in memory");
        const QString path = made->path();
        const bool removedAll = made->remove();
        const bool stayed = read(users + QStringLiteral("/notes.txt")) == "the user's" &&
                            read(path + QStringLiteral("/memory/kept")) == "in memory" &&
                            QFileInfo::exists(path);
        ::_exit(!removedAll && stayed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "this process may not mount";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read(users + QStringLiteral("/notes.txt")), "the user's");
}
