#include "core/window/MoviePlayer.h"
#include "core/window/CompletionAlert.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using kestrom::MoviePlayer;

// A movie the media back end cannot play is loaded again a few times, as a
// sound movie a busy machine made fail is, and its error is kept back
// meanwhile: the alert goes on showing it as loading. Once the retries are
// spent the error stands, and no frame was handed over.
TEST(MoviePlayerTest, AMovieThatCannotPlayReportsItsErrorOnceItsRetriesAreSpent) {
    if (!kestrom::CompletionAlert::canPlayMovies()) {
        GTEST_SKIP() << "built without Qt Multimedia";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile broken(folder.filePath(QStringLiteral("broken.mp4")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(64 * 1024, '\x5a'));
    broken.close();

    int frames = 0;
    QElapsedTimer since;
    since.start();
    const auto player =
        MoviePlayer::play(QUrl::fromLocalFile(broken.fileName()), [&](const QImage&) { ++frames; });
    if (!player) {
        GTEST_SKIP() << "the movie player module does not load here";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->error().isEmpty(); }, 60000));
    // Three reloads, 200, 400 and 600 ms after each failure, came first: a
    // bound from below, which a busy machine only passes more easily.
    EXPECT_GE(since.elapsed(), 1200);
    EXPECT_EQ(frames, 0);
    // Stopped, it tries no more: the error stays.
    player->stop();
    QTest::qWait(1000);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->error().isEmpty());
}
