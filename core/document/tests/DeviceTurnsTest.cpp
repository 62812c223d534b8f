#include "RunTestSupport.h"

#include "core/document/runs/DeviceTurns.h"
#include "core/document/runs/MaintenanceRun.h"
#include "core/document/runs/PrintRun.h"

#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

using kestrom::DeviceTurns;
using run_test::FakeConnection;
using run_test::RecordingPresenter;
using Behaviour = FakeConnection::Behaviour;

// Turns at one device come in the order asked, one at a time; each waiting
// one hears whom it waits for, again whenever that changes; one given up
// while it waits never comes; other devices are not held up.
TEST(DeviceTurns, turnsComeInOrderOneAtATimeAndAWaitGivenUpNeverComes) {
    DeviceTurns turns;
    QStringList events;
    const auto ask = [&](const QString& device, const QString& job) {
        return turns.request(
            device, job, [&events, job] { events << job + QStringLiteral(" granted"); },
            [&events, job](const QString& holder) {
                events << job + QStringLiteral(" waits for ") + holder;
            });
    };
    auto first = ask(QStringLiteral("usb:1"), QStringLiteral("job 1"));
    auto second = ask(QStringLiteral("usb:1"), QStringLiteral("job 2"));
    auto third = ask(QStringLiteral("usb:1"), QStringLiteral("job 3"));
    auto elsewhere = ask(QStringLiteral("usb:2"), QStringLiteral("job 4"));
    // Nothing is told within the call that asked.
    EXPECT_TRUE(events.isEmpty());
    ASSERT_TRUE(run_test::waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (QStringList{"job 1 granted", "job 2 waits for job 1",
                                   "job 3 waits for job 1", "job 4 granted"}));
    EXPECT_TRUE(first->isHeld());
    EXPECT_FALSE(second->isHeld());
    EXPECT_EQ(turns.queued(QStringLiteral("usb:1")), 3);
    // The device is taken: a turn is not had at once.
    EXPECT_FALSE(turns.tryTake(QStringLiteral("usb:1"), {}));

    events.clear();
    second.reset();
    first.reset();
    ASSERT_TRUE(run_test::waitUntil([&] { return events.size() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(events, QStringList{"job 3 granted"});
    EXPECT_TRUE(third->isHeld());

    // One waiting behind a holder that goes hears of the next holder.
    events.clear();
    auto fourth = ask(QStringLiteral("usb:1"), QStringLiteral("job 5"));
    auto fifth = ask(QStringLiteral("usb:1"), QStringLiteral("job 6"));
    ASSERT_TRUE(run_test::waitUntil([&] { return events.size() == 2; }));
    events.clear();
    third.reset();
    ASSERT_TRUE(run_test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"job 5 granted", "job 6 waits for job 5"}));

    // A device nobody holds or waits for is had at once, without callbacks.
    fourth.reset();
    fifth.reset();
    elsewhere.reset();
    auto now = turns.tryTake(QStringLiteral("usb:2"), QStringLiteral("status"));
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->isHeld());
    // A turn let go on another thread still hands the device on.
    auto later = ask(QStringLiteral("usb:2"), QStringLiteral("job 7"));
    events.clear();
    std::thread([held = std::move(now)]() mutable { held.reset(); }).join();
    ASSERT_TRUE(run_test::waitUntil([&] { return events.contains("job 7 granted"); }));
}

namespace {

struct RunsAtOneDevice : ::testing::Test {
    QTemporaryDir defaultsFolder;
    std::shared_ptr<const ambrel::DeviceDescriptor> model = run_test::model("Plain");

    RunsAtOneDevice() {
        platform::UserDefaults::setStandardFilePath(
            defaultsFolder.filePath(QStringLiteral("defaults.plist")));
    }

    std::shared_ptr<FakeConnection> connection(Behaviour behaviour, const char* device) {
        auto made = std::make_shared<FakeConnection>(model, behaviour);
        made->identity = QString::fromLatin1(device);
        return made;
    }

    kestrom::PrintRun::TaskMaker task() const {
        return [model = model] {
            return ambrel::PrintTask(model, model->canvases().first(), ambrel::TransportType::usb,
                                     ambrel::ImageSource::originalImage(run_test::picture(), {}),
                                     {});
        };
    }
};

} // namespace

// Prints and maintenance of several documents to one device run one after
// another: each waits, its sheet naming the job it waits for, until the one
// before has ended; one cancelled while it waits ends at once, quietly, and
// never reaches the device; a run to another device goes on meanwhile.
TEST_F(RunsAtOneDevice, waitForTheRunBeforeThemSayingSoAndMayBeCancelledMeanwhile) {
    auto firstWindow = std::make_shared<RecordingPresenter>();
    auto secondWindow = std::make_shared<RecordingPresenter>();
    auto thirdWindow = std::make_shared<RecordingPresenter>();
    auto otherWindow = std::make_shared<RecordingPresenter>();
    auto first = connection(Behaviour::waitForRelease, "usb:1");
    auto second = connection(Behaviour::succeed, "usb:1");
    auto third = connection(Behaviour::succeed, "usb:1");
    auto other = connection(Behaviour::succeed, "usb:2");
    bool firstEnded = false;
    bool secondEnded = false;
    bool thirdEnded = false;
    bool otherEnded = false;
    kestrom::PrintRun::run(
        firstWindow, model, first, task(), {}, [&] { firstEnded = true; }, QStringLiteral("job 1"));
    ASSERT_TRUE(run_test::waitUntil([&] { return bool(first->started); }));
    kestrom::PrintRun::run(
        secondWindow, model, second, task(), {}, [&] { secondEnded = true; },
        QStringLiteral("job 2"));
    kestrom::MaintenanceRun::run(
        thirdWindow, third, model->maintenanceActions().first(), [&] { thirdEnded = true; },
        QStringLiteral("job 3"));
    kestrom::PrintRun::run(
        otherWindow, model, other, task(), {}, [&] { otherEnded = true; }, QStringLiteral("job 4"));

    const QString waitingForFirst =
        QStringLiteral("Waiting for \u201Cjob 1\u201D to finish on this device\u2026");
    ASSERT_TRUE(run_test::waitUntil([&] {
        return secondWindow->sheetProgress->localizedDescription() == waitingForFirst &&
               thirdWindow->sheetProgress->localizedDescription() == waitingForFirst;
    }));
    EXPECT_TRUE(run_test::waitUntil([&] { return otherEnded; }));
    EXPECT_FALSE(second->started);
    EXPECT_EQ(secondWindow->events, QStringList{"sheet"});

    thirdWindow->sheetProgress->cancel();
    ASSERT_TRUE(run_test::waitUntil([&] { return thirdEnded; }));
    EXPECT_EQ(thirdWindow->events, (QStringList{"sheet", "dismiss"}));
    EXPECT_FALSE(second->started);

    first->released = true;
    ASSERT_TRUE(run_test::waitUntil([&] { return firstEnded && secondEnded; }));
    EXPECT_TRUE(second->started);
    EXPECT_EQ(secondWindow->events, (QStringList{"sheet", "dismiss"}));
    EXPECT_FALSE(third->started);
    EXPECT_TRUE(third->maintained.isEmpty());
}
