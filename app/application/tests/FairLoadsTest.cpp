// Other programs hand over pictures whose opening stalls in its picture
// worker until the deadline, as many as they may, on the test's own session
// bus: the user's pictures opened in the window meanwhile, and another
// program's raster picture, come in while the stalls still wait; a program
// beyond its bound of loads, or a lane beyond what it answers in time, is
// refused at once, and says why.

#include "OtherProgram.h"
#include "ScriptingTestSupport.h"

#include "core/document/application/DocumentController.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/document/job/PictureLoadPolicy.h"
#include "core/document/package/DocumentPackage.h"
#include "core/scripting/ScriptingService.h"
#include "core/window/DocumentWindow.h"
#include "model/pictures/OriginalImage.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/program/PictureWorkerTestFaults.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using kestrom::PictureLoadPolicy;
using kestrom::ScriptingService;

namespace {

// Only against a hang: what is waited for comes before the stalls end.
constexpr int hangGuard = 60000;

// The calls that have been answered.
int answered(const std::vector<QDBusPendingCall>& calls) {
    return int(std::count_if(calls.begin(), calls.end(),
                             [](const QDBusPendingCall& call) { return call.isFinished(); }));
}

// A page whose worker never ends opening it; each is a document of its own
// (the serial), so that no two loads are the same picture.
QByteArray stallingPdf(int serial) {
    return testpictures::pdf(
        {QRectF(0, 0, 200, 100),
         {},
         0,
         QStringLiteral("% %1 %2\n0 0 0 rg 0 0 100 50 re f")
             .arg(QLatin1String(platform::PictureWorkerTestFaults::stallOnOpen))
             .arg(serial)});
}

class FairLoadsTest : public ScriptingTest {
protected:
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_TRUE(focus) << "no window takes keys";
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }

    // File › Open from the keyboard in the first document's window,
    // choosing the file.
    void openWithPanel(const QString& path) {
        kestrom::DocumentWindow* window = kestrom::DocumentWindow::windowFor(document(0));
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        press(Qt::Key_O, Qt::ControlModifier);
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* shown = qobject_cast<QFileDialog*>(widget);
                    if (shown && shown->objectName() == QStringLiteral("OpenPanel") &&
                        shown->isVisible()) {
                        panel = shown;
                    }
                }
                return panel != nullptr;
            },
            10000));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    }

    // The document whose picture comes from the file, shown in its window.
    kestrom::PrintJobDocument* showing(const QString& path) const {
        for (int i = 0; i < documentCount(); ++i) {
            kestrom::PrintJobDocument* each = document(i);
            const auto& picture = each->job().originalImage();
            if (picture && picture->fileURL() == QUrl::fromLocalFile(path)) {
                auto* window = kestrom::DocumentWindow::windowFor(each);
                return window && window->isVisible() ? each : nullptr;
            }
        }
        return nullptr;
    }

    // A package of a small PNG; with `pictureBytes`, its picture's file
    // holds those instead.
    QString package(const QString& name, const QByteArray& pictureBytes = {}) const {
        const QString path = m_folder.filePath(name);
        kestrom::PrintJobDocument saved;
        saved.job().setOriginalImage(
            ambrel::OriginalImage::fromData(m_delegate->pictureWorkers().get(), smallPng(),
                                            QUrl::fromLocalFile(m_folder.filePath("mark.png"))));
        kestrom::DocumentPackage::write(saved.job(), path);
        if (!pictureBytes.isEmpty()) {
            QFile picture(path + u'/' + kestrom::DocumentPackage::imageDataFileName);
            EXPECT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
            picture.write(pictureBytes);
        }
        return path;
    }

    // Set before the application makes its workers.
    struct Faults {
        Faults() { qputenv(platform::PictureWorkerLimits::testFaultsVariable, "1"); }
        ~Faults() { qunsetenv(platform::PictureWorkerLimits::testFaultsVariable); }
    } m_faults;
};

} // namespace

TEST_F(FairLoadsTest, StallingLoadsOfOtherProgramsHoldUpNeitherTheUsersPicturesNorOtherPrograms) {
    // Three programs hand over as many stalling pages as each may; the lane
    // takes as many as it answers in time: the first program's, which come
    // first (calls of different connections reach the program in no set
    // order, so the others' are sent once those are under way).
    std::vector<std::unique_ptr<OtherProgram>> programs;
    std::vector<QDBusPendingCall> stalling;
    int serial = 0;
    const int taken = m_delegate->loadPolicy()->laneCapacity();
    ASSERT_EQ(taken, PictureLoadPolicy::loadsPerProgram);
    for (int p = 0; p < 3; ++p) {
        programs.push_back(std::make_unique<OtherProgram>(QStringLiteral("flooding%1").arg(p)));
        for (int i = 0; i < PictureLoadPolicy::loadsPerProgram; ++i) {
            stalling.push_back(programs.back()->loadImage(stallingPdf(++serial),
                                                          QStringLiteral("application/pdf")));
        }
        if (p == 0) {
            // A document waits for each that was taken.
            ASSERT_TRUE(waitUntil([&] { return documentCount() == taken; }, hangGuard))
                << documentCount();
        }
    }
    ASSERT_TRUE(
        waitUntil([&] { return answered(stalling) == int(stalling.size()) - taken; }, hangGuard));
    for (int i = 0; i < int(stalling.size()); ++i) {
        EXPECT_EQ(stalling[i].isFinished(), i >= taken) << i;
        if (stalling[i].isFinished()) {
            EXPECT_TRUE(stalling[i].reply().errorMessage().contains(QStringLiteral("in time")))
                << stalling[i].reply().errorMessage().toStdString();
        }
    }
    stalling.erase(stalling.begin() + taken, stalling.end());
    EXPECT_EQ(documentCount(), taken);

    const QString picture = m_folder.filePath(QStringLiteral("mark.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(smallPng());
    }
    // One more of the first program, by the Services and by a document alike.
    QDBusPendingCall beyond[] = {
        programs.front()->loadImage(stallingPdf(++serial), QStringLiteral("application/pdf")),
        programs.front()->loadImage(pathOf(0), picture)};
    for (QDBusPendingCall& call : beyond) {
        ASSERT_TRUE(waitUntil([&] { return call.isFinished(); }, hangGuard));
        const QDBusMessage refused = call.reply();
        ASSERT_EQ(refused.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(refused.errorName(), ScriptingService::scriptErrorName);
        EXPECT_EQ(refused.errorMessage(),
                  QStringLiteral("The picture was not loaded: a program may have at most %1 "
                                 "pictures loading at a time, and this one has that many loading "
                                 "already. Try again once one of them has loaded.")
                      .arg(PictureLoadPolicy::loadsPerProgram));
    }

    // The user's PNG by File › Open shows while the stalls still wait.
    ASSERT_NO_FATAL_FAILURE(openWithPanel(picture));
    EXPECT_TRUE(waitUntil([&] { return showing(picture) != nullptr; }, hangGuard));
    EXPECT_EQ(answered(stalling), 0);

    // Another program's PNG is answered meanwhile too.
    OtherProgram other(QStringLiteral("other"));
    QDBusPendingCall loaded = other.loadImage(smallPng(), QStringLiteral("image/png"));
    EXPECT_TRUE(waitUntil([&] { return loaded.isFinished(); }, hangGuard));
    EXPECT_EQ(answered(stalling), 0);
    EXPECT_EQ(loaded.reply().type(), QDBusMessage::ReplyMessage)
        << loaded.reply().errorMessage().toStdString();

    // The user's own PDF opens too, on a worker the stalled ones left.
    const QString page = m_folder.filePath(QStringLiteral("page.pdf"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testpictures::pdf(
            {QRectF(0, 0, 200, 100), {}, 0, QStringLiteral("0 0 0 rg 0 0 100 50 re f")}));
    }
    ASSERT_NO_FATAL_FAILURE(openWithPanel(page));
    EXPECT_TRUE(waitUntil([&] { return showing(page) != nullptr; }, hangGuard));
    EXPECT_EQ(answered(stalling), 0);
}

// Another program opens packages whose pictures stall in their workers, more
// than the threads that read the user's packages: the user's own package
// opens meanwhile, and the other program's open is still under way.
TEST_F(FairLoadsTest, StallingPackagesOfOtherProgramsHoldUpNeitherTheUsersPackagesNorTheirSaves) {
    QStringList stalling;
    for (int i = 0; i < 4; ++i) {
        stalling << package(QStringLiteral("Stalling%1.lunvik").arg(i), stallingPdf(i));
    }
    const QString users = package(QStringLiteral("Mine.lunvik"));
    OtherProgram other(QStringLiteral("opener"));
    QDBusPendingCall opening = other.open(stalling);
    kestrom::DocumentController* controller = m_delegate->documentController();
    ASSERT_TRUE(waitUntil([&] { return controller->openingCount() == 4; }, hangGuard))
        << controller->openingCount();

    kestrom::PrintJobDocument* mine = openPackage(
        users, [](kestrom::PrintJobDocument* job) { return bool(job->job().originalImage()); });
    ASSERT_TRUE(mine);
    EXPECT_FALSE(opening.isFinished());

    // Its save is not held up either.
    mine->job().setImageRepeatXCount(3);
    bool saved = false;
    mine->writeToPathInBackground(users, [&](auto error) {
        EXPECT_FALSE(error);
        saved = true;
    });
    EXPECT_TRUE(waitUntil([&] { return saved; }, hangGuard));

    EXPECT_FALSE(opening.isFinished());
}

// Two programs hand over stalling pages of 66 MB each, two each, fewer than
// their lane takes: together they would bring more bytes than the program
// holds for other programs' calls. What fits is under way, the rest is
// refused at once and says why, and the program answers on the bus
// meanwhile.
TEST_F(FairLoadsTest, PicturesBringingMoreBytesThanOtherProgramsMayHoldAreRefusedAtOnce) {
    std::vector<std::unique_ptr<OtherProgram>> programs;
    std::vector<QDBusPendingCall> calls;
    const QByteArray padding(66'000'000, ' ');
    for (int p = 0; p < 2; ++p) {
        programs.push_back(std::make_unique<OtherProgram>(QStringLiteral("heavy%1").arg(p)));
        for (int i = 0; i < 2; ++i) {
            calls.push_back(programs.back()->loadImage(stallingPdf(p * 10 + i) + padding,
                                                       QStringLiteral("application/pdf")));
        }
    }
    const qint64 each = stallingPdf(0).size() + padding.size();
    const int fitting = int(PictureLoadPolicy::bytesInAll / each);
    ASSERT_LT(fitting, int(calls.size()));
    ASSERT_LE(int(calls.size()), m_delegate->loadPolicy()->laneCapacity());
    const auto refusedNow = [&] {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [](const QDBusPendingCall& call) { return call.isFinished(); }));
    };
    ASSERT_TRUE(waitUntil([&] { return refusedNow() == int(calls.size()) - fitting; }, 60000))
        << refusedNow();
    for (QDBusPendingCall& call : calls) {
        if (!call.isFinished()) {
            continue;
        }
        const QDBusMessage refused = call.reply();
        EXPECT_EQ(refused.errorName(), ScriptingService::scriptErrorName);
        EXPECT_TRUE(refused.errorMessage().startsWith(
            QStringLiteral("The picture was not loaded: the pictures other programs are handing "
                           "over bring")))
            << refused.errorMessage().toStdString();
    }
    // Those that fit are under way, each in a document of its own.
    EXPECT_TRUE(waitUntil([&] { return documentCount() == fitting; }, hangGuard))
        << documentCount();
    const GdbusResult listed =
        getProperty(ScriptingService::applicationPath, ScriptingService::applicationInterface,
                    QStringLiteral("documents"));
    EXPECT_TRUE(listed.succeeded()) << listed.error.toStdString();
    EXPECT_EQ(refusedNow(), int(calls.size()) - fitting);
}

namespace {

// Stalled pages end at a deadline short enough to wait for.
class FairLoadsDeadlineTest : public FairLoadsTest {
protected:
    struct Deadline {
        Deadline() { qputenv(platform::PictureWorkerLimits::deadlineVariable, "3000"); }
        ~Deadline() { qunsetenv(platform::PictureWorkerLimits::deadlineVariable); }
    } m_deadline;
};

} // namespace

// Fifty programs hand over four stalling pages each. The lane takes what it
// answers in time and refuses the rest at once as busy; one more program's
// PNG still gets in and loads; and every load taken is answered once its
// deadline has passed.
TEST_F(FairLoadsDeadlineTest, OneMoreProgramGetsInAmongFiftyFloodingOnes) {
    std::vector<std::unique_ptr<OtherProgram>> programs;
    std::vector<QDBusPendingCall> calls;
    for (int p = 0; p < 50; ++p) {
        programs.push_back(std::make_unique<OtherProgram>(QStringLiteral("crowd%1").arg(p)));
        for (int i = 0; i < PictureLoadPolicy::loadsPerProgram; ++i) {
            calls.push_back(programs.back()->loadImage(stallingPdf(p * 10 + i),
                                                       QStringLiteral("application/pdf")));
        }
    }
    const int taken = m_delegate->loadPolicy()->laneCapacity();
    ASSERT_TRUE(waitUntil([&] { return answered(calls) >= int(calls.size()) - taken; }, hangGuard))
        << answered(calls);
    // The loads the lane did not take are refused as busy. Those it took may
    // have reached their deadline meanwhile on a busy machine: their pages
    // were not drawn.
    int busy = 0;
    for (QDBusPendingCall& call : calls) {
        if (call.isFinished()) {
            const QString message = call.reply().errorMessage();
            EXPECT_EQ(call.reply().errorName(), ScriptingService::scriptErrorName);
            if (message.contains(QStringLiteral("in time"))) {
                ++busy;
            } else {
                EXPECT_TRUE(message.contains(QStringLiteral("could not be drawn")))
                    << message.toStdString();
            }
        }
    }
    EXPECT_EQ(busy, int(calls.size()) - taken);

    OtherProgram late(QStringLiteral("late"));
    QElapsedTimer measured;
    measured.start();
    QDBusPendingCall loaded = late.loadImage(smallPng(), QStringLiteral("image/png"));
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }, hangGuard));
    const qint64 milliseconds = measured.elapsed();
    std::printf("one more program's PNG loaded after %lld ms among %d flooding programs\n",
                static_cast<long long>(milliseconds), int(programs.size()));
    RecordProperty("lateProgramMilliseconds", int(milliseconds));
    EXPECT_EQ(loaded.reply().type(), QDBusMessage::ReplyMessage)
        << loaded.reply().errorMessage().toStdString();

    // The loads taken end with their pages' deadline: each is answered.
    EXPECT_TRUE(waitUntil([&] { return answered(calls) == int(calls.size()); }, hangGuard))
        << answered(calls);
}
