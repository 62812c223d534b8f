// The application in the test process, its window driven with key and
// mouse events, while its picture workers are stopped from outside as a
// stalled library would leave them: Undo, Redo, Revert to Saved and the
// opening of packages never wait for them on the main thread, which keeps
// answering a D-Bus round trip from another connection.

#include "LunvikProcess.h"
#include "ScriptingTestSupport.h"

#include "core/document/application/PrintJobDocument.h"
#include "core/document/package/DocumentPackage.h"
#include "core/document/package/KeptVersions.h"
#include "core/inspector/ElidedLabel.h"
#include "core/inspector/InspectorFileDropDestinationBox.h"
#include "core/inspector/InspectorPaneViewController_Image.h"
#include "core/scripting/ScriptingService.h"
#include "core/window/DocumentWindow.h"
#include "core/window/UndoWaitNote.h"
#include "model/pictures/OriginalImage.h"
#include "platform/PropertyList.h"
#include "platform/UndoManager.h"
#include "platform/tests/support/ChildProcesses.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace tp = testpictures;
using Limits = platform::PictureWorkerLimits;

namespace {

// The waits end as soon as what they wait for comes; the limit only ends a
// wait for what never comes, long enough for deadlines passing one after
// another on a busy machine.
constexpr int hangGuard = 120000;

// D-Bus round trips to the application while it runs: a property the main
// thread answers, asked for every 50 ms on a connection of its own. A main
// thread that waits for a stalled worker answers none while the stall
// lasts, however busy the machine; the longest trip is printed only.
class BusProbe {
public:
    BusProbe() {
        m_thread.reset(QThread::create([this] {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("probe"));
            while (!m_stop) {
                QElapsedTimer trip;
                trip.start();
                bus.call(LunvikProcess::documentsCall(), QDBus::Block, 60000);
                m_longest = std::max<qint64>(m_longest, trip.elapsed());
                ++m_answered;
                QThread::msleep(50);
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        }));
        m_thread->start();
    }
    ~BusProbe() { stop(); }
    // The round trips answered so far.
    int answered() const { return m_answered; }
    // Ends the trips once the last one has ended, and prints the longest.
    void stop() {
        m_stop = true;
        while (!m_thread->isFinished()) {
            QTest::qWait(10); // the last trip needs the main thread
        }
        if (m_longest > 0) {
            std::cout << "longest round trip to the window: " << m_longest << " ms" << std::endl;
            m_longest = 0;
        }
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_answered = 0;
    std::atomic<qint64> m_longest = 0;
    std::unique_ptr<QThread> m_thread;
};

// Stops every picture worker of this process, those started meanwhile too,
// until released: a library that stalls keeps its worker so until the
// request's deadline ends it.
class WorkerStall {
public:
    explicit WorkerStall(platform::PictureWorkerPool& pool) {
        // This process's other children (the bus) go on.
        for (const pid_t pid : ChildProcesses::tree(getpid())) {
            m_ours.insert(pid);
        }
        for (const pid_t worker : ChildProcesses::pictureWorkers(getpid())) {
            m_ours.erase(worker);
        }
        // As many workers as may be, so that no request starts one of its
        // own, all stopped before anything asks them.
        pool.prestart();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pool.processes().size() >= pool.settings().maximumWorkers; }, hangGuard));
        stopNew();
        m_thread = std::thread([this] {
            // On a busy machine a worker started or forked meanwhile could
            // answer before a thread of the usual priority is scheduled to
            // stop it: where the system allows, this one comes first. It
            // sleeps between its looks.
            const sched_param first{1};
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &first);
            while (!m_released) {
                stopNew();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~WorkerStall() { release(); }
    void release() {
        if (m_released.exchange(true)) {
            return;
        }
        m_thread.join();
        std::lock_guard lock(m_lock);
        for (const pid_t worker : m_stopped) {
            kill(worker, SIGCONT);
        }
    }

private:
    // A worker is the process the program started and those it started
    // in its namespaces: all of them stop. A worker the pool starts in
    // place of one that cannot take a request is stopped as it starts:
    // this process's children are read first, from its threads' own lists,
    // which is quick, before the whole of /proc is.
    void stopNew() {
        QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (children.open(QIODevice::ReadOnly)) {
                for (const QByteArray& child : children.readAll().simplified().split(' ')) {
                    const pid_t pid = pid_t(child.toInt());
                    std::lock_guard lock(m_lock);
                    if (pid > 0 && m_ours.count(pid) == 0 && m_stopped.insert(pid).second) {
                        kill(pid, SIGSTOP);
                    }
                }
            }
        }
        for (const pid_t worker : ChildProcesses::pictureWorkers(getpid())) {
            for (const pid_t member : ChildProcesses::tree(worker)) {
                std::lock_guard lock(m_lock);
                if (m_stopped.insert(member).second) {
                    kill(member, SIGSTOP);
                }
            }
        }
    }

    std::atomic<bool> m_released = false;
    std::mutex m_lock;
    std::set<pid_t> m_stopped;
    std::set<pid_t> m_ours;
    std::thread m_thread;
};

class PictureWaitWindowTest : public ScriptingTest {
protected:
    void SetUp() override {
        // A stalled open fails after 6 s rather than 20.
        qputenv(Limits::deadlineVariable, "6000");
        ScriptingTest::SetUp();
        controller()->setKeptVersions(std::make_shared<kestrom::KeptVersions>(
            m_folder.filePath(QStringLiteral("data/kept"))));
    }
    void TearDown() override {
        ScriptingTest::TearDown();
        qunsetenv(Limits::deadlineVariable);
    }

    kestrom::DocumentController* controller() const { return m_delegate->documentController(); }

    // An A5 page with a black square.
    static QByteArray page() {
        return tp::pdf(
            {QRectF(0, 0, 420, 595), {}, 0, QStringLiteral("0 0 0 rg 100 100 200 200 re f")});
    }

    void load(kestrom::PrintJobDocument* job, const QString& file) {
        const GdbusResult loaded = call(m_delegate->scriptingService()->pathOf(job),
                                        method("LoadImage"), {loadArgument(quoted(file))});
        ASSERT_TRUE(loaded.succeeded()) << loaded.error.toStdString();
    }

    // A key sequence typed into the document's window, as a user types it.
    static void type(kestrom::PrintJobDocument* job, const QKeySequence& keys) {
        QWidget* window = kestrom::DocumentWindow::windowFor(job);
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus && focus->window() == window ? focus : window, keys);
    }

    static QMessageBox* alertOn(kestrom::PrintJobDocument* job, const QString& name, int wait) {
        QMessageBox* box = nullptr;
        waitUntil(
            [&] {
                auto* window = kestrom::DocumentWindow::windowFor(job);
                box = window ? window->findChild<QMessageBox*>(name) : nullptr;
                return box && box->isVisible();
            },
            wait);
        return box;
    }

    // Two picture steps: the page, then a photo over it.
    void loadPageThenPhoto(kestrom::PrintJobDocument* job) {
        ASSERT_NO_FATAL_FAILURE(load(job, write(QStringLiteral("page.pdf"), page())));
        QImage photo(300, 100, QImage::Format_RGB32);
        photo.fill(Qt::darkGray);
        ASSERT_NO_FATAL_FAILURE(
            load(job, write(QStringLiteral("photo.png"), tp::encode(photo, "png"))));
    }

    // The note above the canvas, as the window shows it now; empty when hidden.
    static QString noteOf(kestrom::PrintJobDocument* job) {
        auto* window = kestrom::DocumentWindow::windowFor(job);
        kestrom::UndoWaitNote* note = window ? window->undoWaitNote() : nullptr;
        return note && note->isVisible() ? note->text() : QString();
    }

    // A package whose picture is the page.
    QString writePackage(const QString& name) {
        const QString package = m_folder.filePath(name);
        kestrom::PrintJobDocument saved;
        saved.job().setOriginalImage(
            ambrel::OriginalImage::fromData(m_delegate->pictureWorkers().get(), page(),
                                            QUrl::fromLocalFile(m_folder.filePath("page.pdf"))));
        kestrom::DocumentPackage::write(saved.job(), package);
        return package;
    }

    // A call of another program, on a connection of its own: not a child
    // process, which the stall would stop as it stops workers.
    static QDBusMessage callAsAnotherProgram(const QString& path, const QString& interface,
                                             const QString& method, const QVariantList& arguments) {
        const QString name = QStringLiteral("another program");
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusMessage message = QDBusMessage::createMethodCall(
            kestrom::ScriptingService::serviceName, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus.asyncCall(message, 120000);
        waitUntil([&] { return pending.isFinished(); }, 120000);
        const QDBusMessage reply = pending.reply();
        QDBusConnection::disconnectFromBus(name);
        return reply;
    }

    static QList<QMessageBox*> shownAlerts() {
        QList<QMessageBox*> shown;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == QStringLiteral("ErrorSheet") && box->isVisible()) {
                shown << box;
            }
        }
        return shown;
    }

    kestrom::PrintJobDocument* open(const QString& path) {
        return openPackage(path,
                           [&](kestrom::PrintJobDocument* d) { return !controller()->isBusy(d); });
    }

    // The document's state that a failed step must leave as it was.
    struct State {
        ambrel::OriginalImage::Pointer picture;
        ambrel::Size_px size;
        ambrel::Point_mm offset;
        qint64 changes;
        bool operator==(const State&) const = default;
        static State of(kestrom::PrintJobDocument* job) {
            return {job->job().originalImage(), job->job().imageSize_px(),
                    job->job().imageOffset_mm(), job->undoManager()->changeCount()};
        }
    };
};

} // namespace

// A PDF, then a PNG: Undo brings the PDF back once a worker has opened it
// again, and the window answers meanwhile; picture and size come back
// together. Redo brings the PNG back.
TEST_F(PictureWaitWindowTest, UndoAndRedoToAPdfWaitWithoutStoppingTheWindow) {
    kestrom::PrintJobDocument* job = document(0);
    ASSERT_NO_FATAL_FAILURE(load(job, write(QStringLiteral("page.pdf"), page())));
    const ambrel::Size_px pageSize = job->job().imageSize_px();
    QImage photo(300, 100, QImage::Format_RGB32);
    photo.fill(Qt::darkGray);
    ASSERT_NO_FATAL_FAILURE(
        load(job, write(QStringLiteral("photo.png"), tp::encode(photo, "png"))));
    const ambrel::Size_px photoSize = job->job().imageSize_px();
    ASSERT_NE(photoSize, pageSize);
    platform::UndoManager& undo = *job->undoManager();
    controller()->setCurrentDocument(job);

    WorkerStall stall(*m_delegate->pictureWorkers());
    BusProbe probe;
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    ASSERT_TRUE(undo.isWaiting());
    EXPECT_EQ(kestrom::DocumentWindow::windowFor(job)->cursor().shape(), Qt::BusyCursor);
    const int answeredBefore = probe.answered();
    QTest::qWait(2500);
    EXPECT_EQ(job->job().imageSize_px(), photoSize) << "nothing changes while it waits";
    EXPECT_GT(probe.answered(), answeredBefore) << "the window answers while the picture waits";
    stall.release();
    ASSERT_TRUE(waitUntil([&] { return !undo.isWaiting(); }, hangGuard));
    probe.stop();
    ASSERT_TRUE(job->job().originalImage());
    EXPECT_TRUE(job->job().originalImage()->isVector());
    EXPECT_EQ(job->job().imageSize_px(), pageSize);
    EXPECT_NE(kestrom::DocumentWindow::windowFor(job)->cursor().shape(), Qt::BusyCursor);

    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Redo));
    ASSERT_TRUE(waitUntil([&] { return !undo.isWaiting(); }, hangGuard));
    ASSERT_TRUE(job->job().originalImage());
    EXPECT_FALSE(job->job().originalImage()->isVector());
    EXPECT_EQ(job->job().imageSize_px(), photoSize);
}

// The worker stalls until its deadline: the Undo changes nothing of the
// document, says why in an alert and stays to be tried again.
TEST_F(PictureWaitWindowTest, AnUndoWhosePdfNoLongerOpensLeavesTheDocumentAndSaysWhy) {
    kestrom::PrintJobDocument* job = document(0);
    ASSERT_NO_FATAL_FAILURE(loadPageThenPhoto(job));
    controller()->setCurrentDocument(job);
    const State before = State::of(job);

    WorkerStall stall(*m_delegate->pictureWorkers());
    BusProbe probe;
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    // Undo of the PDF's own step, asked for after it: not taken once the
    // step before it stays.
    QTest::qWait(100);
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    EXPECT_EQ(job->undoManager()->waitingCount(), 2);
    const int answeredBefore = probe.answered();
    QMessageBox* alert = alertOn(job, QStringLiteral("ErrorSheet"), hangGuard);
    EXPECT_GT(probe.answered(), answeredBefore) << "the window answers while the picture waits";
    stall.release();
    probe.stop();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->text().contains(QStringLiteral("“page.pdf”")))
        << alert->text().toStdString();
    EXPECT_EQ(noteOf(job), QStringLiteral("The Undo or Redo asked for after it (1) was not done."));
    QTest::qWait(200);
    EXPECT_TRUE(State::of(job) == before);
    EXPECT_TRUE(job->undoManager()->canUndo());
    EXPECT_FALSE(job->undoManager()->canRedo());
    alert->done(QMessageBox::Ok);
}

// Revert to Saved to a package whose PDF cannot be drawn in time: the
// window answers meanwhile, the package's settings come back without the
// picture, and the alert says what happened rather than "damaged".
TEST_F(PictureWaitWindowTest, RevertToAPdfThatCannotBeDrawnInTimeOpensTheSettingsAndSaysSo) {
    const QString package = m_folder.filePath(QStringLiteral("Job.lunvik"));
    {
        kestrom::PrintJobDocument saved;
        saved.job().setOriginalImage(
            ambrel::OriginalImage::fromData(m_delegate->pictureWorkers().get(), page(),
                                            QUrl::fromLocalFile(m_folder.filePath("page.pdf"))));
        saved.job().setImageRepeatXCount(2);
        kestrom::DocumentPackage::write(saved.job(), package);
    }
    kestrom::PrintJobDocument* job = open(package);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->job().originalImage());
    job->job().setImageRepeatXCount(5);
    controller()->setCurrentDocument(job);

    WorkerStall stall(*m_delegate->pictureWorkers());
    BusProbe probe;
    m_delegate->revertDocumentToSaved();
    QMessageBox* question = alertOn(job, QStringLiteral("RevertQuestion"), hangGuard);
    ASSERT_TRUE(question);
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("Revert")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    const int answeredBefore = probe.answered();
    QMessageBox* alert = alertOn(job, QStringLiteral("ErrorSheet"), hangGuard);
    EXPECT_GT(probe.answered(), answeredBefore) << "the window answers while the picture waits";
    stall.release();
    probe.stop();
    ASSERT_TRUE(alert);
    // The heading says the same as the text under it.
    EXPECT_EQ(alert->text(),
              QStringLiteral("The picture of the document “Job.lunvik” could not be drawn."));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("could not be drawn in time")))
        << alert->informativeText().toStdString();
    EXPECT_FALSE(alert->informativeText().contains(QStringLiteral("damaged")));
    EXPECT_EQ(job->job().imageRepeatXCount(), 2);
    EXPECT_FALSE(job->job().originalImage());
    alert->done(QMessageBox::Ok);
}

// A package whose picture location is 10 MB long opens with its picture,
// which then has no location; the window answers all the while.
TEST_F(PictureWaitWindowTest, APackageWithAHugePictureLocationOpensAndTheWindowAnswers) {
    const QString package = m_folder.filePath(QStringLiteral("Long.lunvik"));
    {
        kestrom::PrintJobDocument saved;
        QImage photo(120, 80, QImage::Format_RGB32);
        photo.fill(Qt::darkGray);
        saved.job().setOriginalImage(ambrel::OriginalImage::fromData(
            m_delegate->pictureWorkers().get(), tp::encode(photo, "png"),
            QUrl::fromLocalFile(m_folder.filePath("photo.png"))));
        kestrom::DocumentPackage::write(saved.job(), package);
    }
    const QString settingsFile = package + QStringLiteral("/Settings.plist");
    QVariantMap settings = platform::PropertyList::readFile(settingsFile).toMap();
    settings.insert(QStringLiteral("imageOriginalFileURL"),
                    QStringLiteral("file:///") + QString(10 << 20, QLatin1Char('n')) +
                        QStringLiteral(".png"));
    platform::PropertyList::writeFile(settingsFile, settings);

    BusProbe probe;
    kestrom::PrintJobDocument* job = open(package);
    ASSERT_TRUE(job);
    ASSERT_TRUE(waitUntil([&] { return job->job().originalImage() != nullptr; }, hangGuard));
    QTest::qWait(200);
    EXPECT_GT(probe.answered(), 0);
    probe.stop();
    EXPECT_TRUE(job->job().originalImage()->fileURL().isEmpty());
    auto* window = kestrom::DocumentWindow::windowFor(job);
    ASSERT_TRUE(window);
    for (auto* box : window->findChildren<kestrom::InspectorFileDropDestinationBox*>()) {
        EXPECT_LT(box->nameLabel()->text().size(), 1000);
    }
}

// Undo typed three times while the first step's PDF is opened again: the
// window says how many wait, and all three are taken in order once the PDF
// is back; a fourth, with nothing left to undo by then, is not offered.
TEST_F(PictureWaitWindowTest, UndoTypedAgainWhileAPdfStepWaitsIsTakenInOrderOnceItIsBack) {
    kestrom::PrintJobDocument* job = document(0);
    ASSERT_FALSE(job->job().originalImage());
    QImage photo(300, 100, QImage::Format_RGB32);
    photo.fill(Qt::darkGray);
    const QByteArray png = tp::encode(photo, "png");
    ASSERT_NO_FATAL_FAILURE(load(job, write(QStringLiteral("first.png"), png)));
    ASSERT_NO_FATAL_FAILURE(load(job, write(QStringLiteral("page.pdf"), page())));
    ASSERT_NO_FATAL_FAILURE(load(job, write(QStringLiteral("second.png"), png)));
    platform::UndoManager& undo = *job->undoManager();
    controller()->setCurrentDocument(job);

    WorkerStall stall(*m_delegate->pictureWorkers());
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    ASSERT_TRUE(undo.isWaiting());
    EXPECT_EQ(noteOf(job), QStringLiteral("Waiting for the picture…"));
    for (int press = 0; press < 3; ++press) {
        QTest::qWait(100);
        ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    }
    EXPECT_EQ(undo.waitingCount(), 3) << "the fourth found nothing left to undo";
    EXPECT_EQ(noteOf(job),
              QStringLiteral("Waiting for the picture… 2 more Undo or Redo to follow."));
    EXPECT_EQ(kestrom::DocumentWindow::windowFor(job)->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(job->job().originalImage() &&
                job->job().originalImage()->filePath().endsWith(QStringLiteral("second.png")))
        << "nothing changes while it waits";
    stall.release();
    ASSERT_TRUE(
        waitUntil([&] { return !undo.isWaiting() && undo.waitingCount() == 0; }, hangGuard));
    EXPECT_FALSE(job->job().originalImage()) << "all three steps were undone";
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    EXPECT_TRUE(noteOf(job).isEmpty());
    EXPECT_NE(kestrom::DocumentWindow::windowFor(job)->cursor().shape(), Qt::BusyCursor);

    // Redo typed twice goes forward two steps, the PDF's waiting too.
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Redo));
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Redo));
    ASSERT_TRUE(
        waitUntil([&] { return !undo.isWaiting() && undo.waitingCount() == 0; }, hangGuard));
    ASSERT_TRUE(job->job().originalImage());
    EXPECT_TRUE(job->job().originalImage()->isVector());
}

// Another program changes the document over the bus while the user's Undo
// waits for its PDF: the Undo is given up, and the window says why.
TEST_F(PictureWaitWindowTest, AnotherProgramsChangeWhileAnUndoWaitsGivesItUpAndSaysSo) {
    kestrom::PrintJobDocument* job = document(0);
    ASSERT_NO_FATAL_FAILURE(loadPageThenPhoto(job));
    const ambrel::OriginalImage::Pointer shown = job->job().originalImage();
    platform::UndoManager& undo = *job->undoManager();
    controller()->setCurrentDocument(job);
    ASSERT_NE(job->job().imageOffsetBase(), ambrel::OffsetBase::bottomRight);

    WorkerStall stall(*m_delegate->pictureWorkers());
    ASSERT_NO_FATAL_FAILURE(type(job, QKeySequence::Undo));
    ASSERT_TRUE(undo.isWaiting());
    const QDBusMessage set = callAsAnotherProgram(
        m_delegate->scriptingService()->pathOf(job),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {documentInterface, QStringLiteral("imageOffsetBase"),
         QVariant::fromValue(QDBusVariant(QStringLiteral("bottomRight")))});
    ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_EQ(noteOf(job), QStringLiteral("Another program changed the document meanwhile: the "
                                          "Undo or Redo asked for (1) was not done."));
    EXPECT_NE(kestrom::DocumentWindow::windowFor(job)->cursor().shape(), Qt::BusyCursor);
    stall.release();
    QTest::qWait(500);
    EXPECT_EQ(job->job().originalImage(), shown) << "the PDF that came back is not used";
    EXPECT_EQ(job->job().imageOffsetBase(), ambrel::OffsetBase::bottomRight);
    EXPECT_TRUE(shownAlerts().isEmpty());
}

// Other programs hand over packages whose PDFs cannot be drawn in time: the
// packages open without their pictures, and the user hears of all of them
// in one alert.
TEST_F(PictureWaitWindowTest, OtherProgramsPackagesThatCannotBeDrawnInTimeAreToldInOneAlert) {
    QStringList uris;
    for (const char* name : {"One.lunvik", "Two.lunvik", "Three.lunvik"}) {
        uris << QUrl::fromLocalFile(writePackage(QLatin1String(name))).toString();
    }

    WorkerStall stall(*m_delegate->pictureWorkers());
    const QDBusMessage opened =
        callAsAnotherProgram(kestrom::ScriptingService::applicationPath,
                             kestrom::ScriptingService::desktopApplicationInterface,
                             QStringLiteral("Open"), {uris, QVariant::fromValue(QVariantMap())});
    stall.release();
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !shownAlerts().isEmpty(); }, hangGuard));
    QTest::qWait(500);
    const QList<QMessageBox*> alerts = shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->text(),
              QStringLiteral("3 documents other programs handed over opened without their "
                             "pictures."));
    const QString reasons = alerts.first()->informativeText();
    for (const char* name : {"One", "Two", "Three"}) {
        EXPECT_TRUE(reasons.contains(
            QStringLiteral("The picture of the document “%1.lunvik” could not be drawn.")
                .arg(QLatin1String(name))))
            << reasons.toStdString();
    }
    EXPECT_TRUE(reasons.contains(QStringLiteral("could not be drawn in time")))
        << reasons.toStdString();
    alerts.first()->done(QMessageBox::Ok);
}
