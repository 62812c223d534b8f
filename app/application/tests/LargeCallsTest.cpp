// Other programs hand the program itself large pictures over the test's own
// session bus, many at once: the program goes on answering on the bus
// throughout, every call is answered, and a second start still hands its
// files over to it.

#include "LunvikProcess.h"
#include "OtherProgram.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A PNG of noise, whose bytes do not shrink: about 15 MB.
QByteArray noisePng() {
    QImage image(2240, 2240, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.bytesPerLine() / 4);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

// How long a read may go unanswered before the program counts as having
// stopped reading: the bus's own wait for an answer, which no slow or
// sanitized machine comes near while the program reads.
constexpr int answersWithin = 25000;

} // namespace

// Four programs hand over four pictures of 15 MB each at once, more than
// the bus library holds of a connection before it stops reading it. The
// program's documents are read again and again meanwhile, and a second start
// hands over a file: every read is answered, every picture's call too (done
// or refused), and the second start ends once its file is handed over. The
// slowest read is printed: how fast it is depends on the machine.
TEST(LargeCallsTest, ProgramsHandingOverLargePicturesAtOnceNeverStopTheBus) {
    LunvikProcess lunvik;
    ASSERT_NO_FATAL_FAILURE(lunvik.start());
    const QByteArray png = noisePng();
    ASSERT_GT(png.size(), 15'000'000);
    QImage small(64, 48, QImage::Format_Grayscale8);
    small.fill(0);
    const QString handed = lunvik.filePath(QStringLiteral("handed.png"));
    ASSERT_TRUE(small.save(handed));

    std::vector<std::unique_ptr<OtherProgram>> programs;
    std::vector<QDBusPendingCall> loads;
    for (int p = 0; p < 4; ++p) {
        programs.push_back(std::make_unique<OtherProgram>(QStringLiteral("large%1").arg(p)));
        for (int i = 0; i < 4; ++i) {
            loads.push_back(programs.back()->loadImage(png, QStringLiteral("image/png")));
        }
    }
    QProcess second;
    second.setProcessEnvironment(lunvik.process().processEnvironment());
    second.start(QStringLiteral(LUNVIK_PROGRAM), {handed});

    const auto answered = [&] {
        return second.state() == QProcess::NotRunning &&
               std::all_of(loads.begin(), loads.end(),
                           [](const QDBusPendingCall& call) { return call.isFinished(); });
    };
    qint64 slowest = 0;
    int reads = 0;
    QElapsedTimer all;
    all.start();
    while (!answered() && all.elapsed() < 240000) {
        QElapsedTimer read;
        read.start();
        const QDBusMessage reply = lunvik.documentsReply(answersWithin);
        slowest = std::max(slowest, read.elapsed());
        ++reads;
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << reply.errorMessage().toStdString() << " after " << all.elapsed() << " ms";
        QTest::qWait(50);
    }
    std::printf("%d reads of the documents, the slowest answered in %lld ms; all calls answered "
                "after %lld ms\n",
                reads, static_cast<long long>(slowest), static_cast<long long>(all.elapsed()));
    ASSERT_TRUE(answered());

    int loaded = 0;
    for (QDBusPendingCall& call : loads) {
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            ++loaded;
            continue;
        }
        // A refusal is the program's own, and says why.
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.lunvik.Lunvik.ScriptError"))
            << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("The picture was not")))
            << reply.errorMessage().toStdString();
    }
    std::printf("%d of %zu pictures loaded\n", loaded, loads.size());
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // A document for each picture loaded, one for the handed-over file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lunvik.documentCount() == loaded + 1; }, 30000))
        << lunvik.documentCount();
}
