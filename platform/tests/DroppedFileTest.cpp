#include "platform/DroppedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using platform::DroppedFile;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(DroppedFileTest, isWrittenBesideAnExistingFileAndGoesWithItsLastHolderOnAnyThread) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("drop/inner");
    auto first = DroppedFile::write(folder, "a.png", "one");
    auto second = DroppedFile::write(folder, "a.png", "two");
    EXPECT_EQ(first->path(), folder + "/a.png");
    EXPECT_EQ(second->path(), folder + "/a 2.png");
    EXPECT_EQ(contents(first->path()), "one");
    EXPECT_EQ(first->url(), QUrl::fromLocalFile(first->path()));

    const QString path = first->path();
    auto holder = first;
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(path));
    std::thread([held = std::move(holder)]() mutable { held.reset(); }).join();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(second->path()));
}

TEST(DroppedFileTest, whatTookTheFilesPlaceStays) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString victim = root.filePath("victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    auto linked = DroppedFile::write(root.path(), "linked.png", "x");
    auto replaced = DroppedFile::write(root.path(), "replaced.png", "x");
    const QString link = linked->path();
    const QString other = replaced->path();
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(victim, link));
    // Made before the file goes, so that it cannot take the file's inode.
    ASSERT_TRUE(QFile::copy(victim, other + ".new"));
    ASSERT_EQ(::rename(QFile::encodeName(other + ".new").constData(),
                       QFile::encodeName(other).constData()),
              0);

    linked.reset();
    replaced.reset();
    EXPECT_EQ(contents(victim), "kept");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(other), "kept");
}

} // namespace
