#include "platform/UndoManager.h"

#include "platform/ContinuousUndoEdit.h"
#include "platform/Error.h"

#include <QCoreApplication>

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using platform::KeyValueChange;
using platform::Observable;
using platform::UndoManager;

namespace {

// A value whose setter registers its own undo, as a document's properties do:
// inside a group, naming the group only when it has no name yet.
struct Value {
    UndoManager* undo;
    int value = 0;
    void set(int v, const QString& name) {
        const int old = value;
        value = v;
        if (!undo->isUndoRegistrationEnabled()) {
            return;
        }
        undo->beginUndoGrouping();
        if (undo->undoActionName().isEmpty()) {
            undo->setActionName(name);
        }
        undo->registerUndo([this, old, name] { set(old, name); });
        undo->endUndoGrouping();
    }
};

TEST(UndoManager, outerGroupIsOneStepNamedByItsName) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a{&undo};
    Value b{&undo};
    undo.beginUndoGrouping();
    undo.setActionName("A");
    a.set(1, "B");
    b.set(2, "C");
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "A");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo A");

    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo A");

    undo.redo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 2);
    EXPECT_EQ(undo.undoActionName(), "A");
    EXPECT_FALSE(undo.canRedo());

    // An outer group named after its inner changes still takes its own name.
    undo.beginUndoGrouping();
    a.set(5, "B");
    undo.setActionName("Outer");
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "Outer");
}

TEST(UndoManager, emptyGroupsAndDisabledRegistrationLeaveNoStep) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    undo.setActionName("Nothing");
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(undo.changeCount(), 0);

    Value a{&undo};
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    a.set(1, "X");
    undo.enableUndoRegistration();
    undo.registerUndo([] {});
    EXPECT_FALSE(undo.canUndo());
    undo.enableUndoRegistration();
    undo.enableUndoRegistration(); // one too many: reported, counter stays at zero
    a.set(2, "X");
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(a.value, 1);
}

TEST(UndoManager, changeCountFollowsDoUndoAndRedo) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a{&undo};
    a.set(1, "X");
    a.set(2, "X");
    EXPECT_EQ(undo.changeCount(), 2);
    const qint64 saved = undo.stateIdentifier();
    undo.undo();
    EXPECT_EQ(undo.changeCount(), 1);
    undo.redo();
    EXPECT_EQ(undo.changeCount(), 2);
    EXPECT_EQ(undo.stateIdentifier(), saved);
    // Same count on another branch: the state tells them apart.
    undo.undo();
    a.set(7, "X");
    EXPECT_EQ(undo.changeCount(), 2);
    EXPECT_NE(undo.stateIdentifier(), saved);
    EXPECT_FALSE(undo.canRedo()); // a new change clears redo
}

TEST(UndoManager, registrationWhileUndoingBecomesRedo) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a{&undo};
    a.set(1, "First");
    a.set(2, "Second");
    undo.undo();
    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(undo.redoActionName(), "First");
    undo.redo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(undo.redoActionName(), "Second");
    EXPECT_EQ(undo.undoActionName(), "First");
    undo.undo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, changesOfOneEventLoopTurnAreOneStep) {
    UndoManager undo;
    Value a{&undo};
    a.set(1, "First");
    a.set(2, "Second");
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.changeCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoActionName(), "First");
    a.set(3, "Third");
    // Undo closes the open event group first.
    undo.undo();
    EXPECT_EQ(a.value, 2);
    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(undo.changeCount(), 0);
}

// A drag: a press that may already change something, then changes in
// later turns of the event loop, then the release.
TEST(UndoManager, aContinuousEditIsOneStepAcrossEventLoopTurns) {
    UndoManager undo;
    Value a{&undo};
    a.set(1, "Before");
    QCoreApplication::processEvents();

    testing::internal::CaptureStderr();
    a.set(2, "Press"); // the press's own change joins the edit
    platform::ContinuousUndoEdit edit;
    edit.begin(&undo);
    for (int v = 3; v <= 6; ++v) {
        QCoreApplication::processEvents();
        a.set(v, "Drag");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.changeCount(), 1);
    edit.end();
    edit.end(); // a second end is nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.changeCount(), 2);
    EXPECT_EQ(undo.undoActionName(), "Press");

    undo.undo();
    EXPECT_EQ(a.value, 1);
    undo.redo();
    EXPECT_EQ(a.value, 6);

    // Begun and ended with nothing in the same turn, or changed in one turn
    // only: no step or one, and what follows in the turn is another.
    edit.begin(&undo);
    edit.end();
    EXPECT_EQ(undo.changeCount(), 2);
    edit.begin(&undo);
    a.set(7, "Drag");
    edit.end();
    a.set(8, "After");
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.changeCount(), 4);
    undo.undo();
    EXPECT_EQ(a.value, 7);
    undo.undo();
    EXPECT_EQ(a.value, 6);
}

TEST(UndoManager, aContinuousEditOutlivesNoManagerAndEndsWithItsHolder) {
    Value* a = nullptr;
    platform::ContinuousUndoEdit edit;
    {
        UndoManager undo;
        Value v{&undo};
        a = &v;
        {
            platform::ContinuousUndoEdit scoped;
            scoped.begin(&undo);
            a->set(1, "Drag");
            QCoreApplication::processEvents();
            a->set(2, "Drag");
        }
        EXPECT_EQ(undo.groupingLevel(), 0);
        EXPECT_EQ(undo.changeCount(), 1);
        edit.begin(&undo);
        a->set(3, "Drag");
    }
    testing::internal::CaptureStderr();
    edit.end(); // the manager is gone: nothing to end
    EXPECT_FALSE(edit.isOpen());
    UndoManager other;
    other.endContinuousEdit(); // never begun: reported and ignored
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(other.groupingLevel(), 0);
}

TEST(UndoManager, undoIsRefusedInsideAnOpenGroup) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a{&undo};
    a.set(1, "X");
    testing::internal::CaptureStderr();
    undo.beginUndoGrouping();
    undo.undo();
    EXPECT_EQ(a.value, 1);
    undo.endUndoGrouping();
    undo.endUndoGrouping(); // never opened: reported and ignored
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("while an undo group is open"), std::string::npos) << reported;
    EXPECT_NE(reported.find("never opened"), std::string::npos) << reported;
    undo.undo();
    EXPECT_EQ(a.value, 0);
}

TEST(UndoManager, observersSeeTheMenuTitles) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    QStringList titles;
    auto o = undo.observe("undoMenuItemTitle", Observable::Initial | Observable::New,
                          [&](const KeyValueChange& c) { titles << c.newValue.toString(); });
    Value a{&undo};
    a.set(1, "Move");
    undo.undo();
    EXPECT_EQ(titles, (QStringList{"Undo", "Undo Move", "Undo"}));
}

TEST(UndoManager, removingAllActionsInsideAGroupKeepsTheGroupOpen) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a{&undo};
    a.set(1, "Old");
    undo.beginUndoGrouping();
    undo.setActionName("Outer");
    a.set(2, "Inner");
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    a.set(3, "Inner");
    testing::internal::CaptureStderr();
    undo.endUndoGrouping();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(undo.undoActionName(), "Outer");
    undo.undo();
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, removingATargetsActionsDropsStepsLeftEmpty) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    int x = 0;
    int y = 0;
    undo.registerUndo([&] { x = 1; }, &x);
    undo.beginUndoGrouping();
    undo.registerUndo([&] { x = 2; }, &x);
    undo.registerUndo([&] { y = 2; }, &y);
    undo.endUndoGrouping();
    undo.removeAllActions(&x);
    undo.undo();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(undo.canUndo());
}

} // namespace

namespace {

// A value whose steps each keep a block of a given size alive; the weak
// pointer tells when the step is gone.
struct Costly {
    UndoManager& undo;
    int value = 0;
    std::weak_ptr<int> set(int next, qint64 cost) {
        auto kept = std::make_shared<int>(value);
        value = next;
        undo.registerUndo([this, kept, cost] { set(*kept, cost); }, nullptr, cost);
        return kept;
    }
};

} // namespace

TEST(UndoManager, eachStackKeepsAtMostTheLevelsOfUndoNewestFirst) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    EXPECT_EQ(undo.levelsOfUndo(), UndoManager::defaultLevelsOfUndo);
    undo.setLevelsOfUndo(3);
    Value a{&undo};
    for (int v = 1; v <= 6; ++v) {
        a.set(v, "X");
    }
    int undone = 0;
    while (undo.canUndo()) {
        undo.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(a.value, 3);
    int redone = 0;
    while (undo.canRedo()) {
        undo.redo();
        ++redone;
    }
    EXPECT_EQ(redone, 3);
    EXPECT_EQ(a.value, 6);

    // A lower limit applies to what is there already; 0 is no limit.
    undo.setLevelsOfUndo(1);
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    undo.setLevelsOfUndo(0);
    for (int v = 10; v < 150; ++v) {
        a.set(v, "X");
    }
    undone = 0;
    while (undo.canUndo()) {
        undo.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 140);
}

TEST(UndoManager, stepsBeyondTheMemoryLimitAreDroppedOldestFirstAndFreed) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    EXPECT_EQ(undo.maximumUndoMemory(), UndoManager::defaultMaximumUndoMemory);
    undo.setMaximumUndoMemory(250);
    Costly c{undo};
    const auto first = c.set(1, 100);
    const auto second = c.set(2, 100);
    EXPECT_EQ(undo.undoMemory(), 200);
    const auto third = c.set(3, 100);
    // The oldest step went, and what it kept with it.
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(undo.undoMemory(), 200);

    // A step larger than the limit is still the one step that can be undone.
    c.set(4, 1000);
    EXPECT_TRUE(second.expired());
    EXPECT_TRUE(third.expired());
    EXPECT_EQ(undo.undoMemory(), 1000);
    undo.undo();
    EXPECT_EQ(c.value, 3);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(c.value, 4);

    // Costs of a grouped step add up; a lower limit trims at once.
    undo.setMaximumUndoMemory(0);
    undo.beginUndoGrouping();
    c.set(5, 30);
    c.set(6, 30);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoMemory(), 1060);
    undo.setMaximumUndoMemory(100);
    EXPECT_EQ(undo.undoMemory(), 60);
    undo.undo();
    EXPECT_EQ(c.value, 4);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, stepsOfEventLoopTurnsAreLimitedToo) {
    UndoManager undo;
    undo.setLevelsOfUndo(2);
    Value a{&undo};
    for (int v = 1; v <= 4; ++v) {
        a.set(v, "X");
        QCoreApplication::processEvents();
    }
    undo.undo();
    undo.undo();
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.changeCount(), 2);
}

namespace {

// A step of two values whose undo needs a preparation the test ends by
// hand, as a picture opened again on a worker ends later.
struct PreparedStep {
    explicit PreparedStep(UndoManager* manager) : undo(manager) {}
    UndoManager* undo;
    int a = 0;
    int b = 0;
    int preparations = 0;
    UndoManager::PreparationDone pending;
    void set(int newA, int newB) {
        const int oldA = a;
        const int oldB = b;
        a = newA;
        b = newB;
        undo->beginUndoGrouping();
        undo->setActionName("Both");
        undo->registerUndo([this, oldA, oldB] { set(oldA, oldB); }, nullptr, 0,
                           [this](UndoManager::PreparationDone done) {
                               ++preparations;
                               pending = std::move(done);
                           });
        undo->endUndoGrouping();
    }
    bool finish(std::shared_ptr<const platform::Error> error = nullptr) {
        return std::exchange(pending, nullptr)(std::move(error));
    }
};

// "One", then a step whose undo is prepared, and what the manager tells of
// undo and redo asked for and not done.
struct WaitingSteps {
    WaitingSteps() {
        undo.setGroupsByEvent(false);
        v.set(1, "One");
        step.set(1, 10);
        undo.setNotDoneHandler(
            [this](UndoManager::NotDone why, int count) { notDone.emplace_back(why, count); });
    }
    UndoManager undo;
    Value v{&undo};
    PreparedStep step{&undo};
    std::vector<std::pair<UndoManager::NotDone, int>> notDone;
};

} // namespace

TEST(UndoManager, aStepWithAPreparationIsPerformedWholeOnceItIsReady) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    PreparedStep step(&undo);
    step.set(1, 10);
    std::vector<bool> preparing;
    const auto watch = undo.observe("isWaiting", [&](const KeyValueChange&) {
        if (preparing.empty() || preparing.back() != undo.isWaiting()) {
            preparing.push_back(undo.isWaiting());
        }
    });

    undo.undo();
    EXPECT_TRUE(undo.isWaiting());
    EXPECT_FALSE(undo.canUndo()) << "nothing is left once the step waited for is undone";
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(step.a, 1) << "nothing changes before the preparation ends";
    undo.undo(); // nothing left to ask for: still one preparation
    EXPECT_EQ(step.preparations, 1);
    EXPECT_TRUE(step.finish());
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_EQ(step.a, 0);
    EXPECT_EQ(step.b, 0);
    EXPECT_EQ(undo.changeCount(), 0);
    EXPECT_EQ(undo.redoActionName(), "Both");
    EXPECT_EQ(preparing, (std::vector<bool>{true, false}));

    // The redo step needs its preparation too.
    undo.redo();
    EXPECT_EQ(step.a, 0);
    EXPECT_TRUE(step.finish());
    EXPECT_EQ(step.a, 1);
    EXPECT_EQ(step.b, 10);
    EXPECT_TRUE(undo.canUndo());
}

TEST(UndoManager, aFailedPreparationLeavesTheStepAndTellsWhy) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    PreparedStep step(&undo);
    step.set(1, 10);
    QString told;
    undo.setPreparationFailureHandler(
        [&](const platform::Error& error) { told = error.localizedDescription(); });
    const qint64 state = undo.stateIdentifier();

    undo.undo();
    platform::Error::UserInfo info;
    info.localizedDescription = QStringLiteral("It no longer opens.");
    EXPECT_FALSE(step.finish(std::make_shared<platform::Error>(QStringLiteral("test"), 1, info)));
    EXPECT_EQ(told, "It no longer opens.");
    EXPECT_EQ(step.a, 1);
    EXPECT_EQ(step.b, 10);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.changeCount(), 1);
    EXPECT_EQ(undo.stateIdentifier(), state);

    // Tried again, it can work.
    undo.undo();
    EXPECT_TRUE(step.finish());
    EXPECT_EQ(step.a, 0);
}

TEST(UndoManager, aNewStepOrRemovingTheStepsAbandonsTheWait) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    PreparedStep step(&undo);
    Value other{&undo};
    step.set(1, 10);
    undo.undo();
    other.set(5, "Other");
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_FALSE(step.finish()) << "what it prepared is not wanted";
    EXPECT_EQ(step.a, 1);
    EXPECT_EQ(undo.undoActionName(), "Other");

    undo.undo();
    undo.undo();
    EXPECT_TRUE(undo.isWaiting());
    undo.removeAllActions();
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_FALSE(step.finish());
    EXPECT_EQ(step.a, 1);

    // A preparation that ends after its manager is gone is ignored.
    auto gone = std::make_unique<UndoManager>();
    gone->setGroupsByEvent(false);
    PreparedStep late(gone.get());
    late.set(2, 20);
    gone->undo();
    gone.reset();
    EXPECT_FALSE(late.finish());
}

TEST(UndoManager, aPreparationReadyAtOnceUndoesAtOnce) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    int value = 1;
    undo.registerUndo([&] { value = 0; }, nullptr, 0,
                      [](UndoManager::PreparationDone done) { EXPECT_TRUE(done(nullptr)); });
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo.isWaiting());
}

// While work begun on the document holds it, nothing is undone or redone;
// what is asked for meanwhile is done in order once the last hold goes, in
// the next turn of the event loop, after what that work does in its own.
TEST(UndoManager, aHoldKeepsUndoAndRedoWaitingUntilTheLastHoldGoes) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value v{&undo};
    v.set(1, "One");
    v.set(2, "Two");
    undo.undo();

    auto first = undo.hold();
    auto second = undo.hold();
    EXPECT_TRUE(undo.isWaiting());
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo") << "which step comes next is not known";
    undo.redo();
    undo.undo();
    undo.undo();
    EXPECT_FALSE(undo.canUndo()) << "three asked for, two to undo";
    undo.undo();
    EXPECT_EQ(undo.waitingCount(), 3);
    EXPECT_EQ(v.value, 1);
    first.reset();
    second.reset();
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_EQ(v.value, 1) << "not before the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(undo.waitingCount(), 0);
    EXPECT_EQ(undo.redoActionName(), "One");
    EXPECT_TRUE(undo.canRedo());

    // A hold that outlives its manager does nothing when it goes.
    auto gone = std::make_unique<UndoManager>();
    auto late = gone->hold();
    gone.reset();
    late.reset();
}

// Undo pressed again and again while a step's picture is prepared: each
// press counts, in order, each step prepared in its turn; one that finds
// nothing left is told.
TEST(UndoManager, undoAndRedoAskedWhileAStepIsPreparedAreDoneInOrderAfterIt) {
    WaitingSteps steps;
    auto& [undo, v, step, notDone] = steps;
    v.set(2, "Two");

    undo.undo(); // "Two", at once
    EXPECT_EQ(v.value, 1);
    undo.undo(); // "Both" waits
    EXPECT_TRUE(undo.isWaiting());
    undo.undo(); // "One"
    undo.redo(); // "One" again
    undo.undo(); // and back
    EXPECT_EQ(undo.waitingCount(), 4);
    EXPECT_TRUE(step.finish());
    EXPECT_EQ(step.a, 0);
    EXPECT_EQ(v.value, 1) << "the rest in the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(undo.changeCount(), 0);
    EXPECT_EQ(undo.redoActionName(), "One");
    EXPECT_TRUE(notDone.empty());

    // Redo of "One" and of "Both", which waits again; the redo asked for
    // after it finds "Two" still there.
    undo.redo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(v.value, 1);
    EXPECT_TRUE(undo.isWaiting());
    EXPECT_TRUE(step.finish());
    QCoreApplication::processEvents();
    EXPECT_EQ(step.a, 1);
    EXPECT_EQ(v.value, 2);
    EXPECT_FALSE(undo.canRedo());

    // Removing the steps (a document closing or reverted) gives up the
    // wait and what was asked for without a word.
    undo.undo();
    undo.undo();
    undo.undo();
    undo.removeAllActions(nullptr);
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_EQ(undo.waitingCount(), 0);
    EXPECT_TRUE(notDone.empty());
}

// What was asked for and cannot be done is told with how many: a change
// made meanwhile gives up the step waited for and all asked after it; a
// step that cannot be prepared, those asked after it.
TEST(UndoManager, undoAskedForAndGivenUpIsToldWithHowMany) {
    WaitingSteps steps;
    auto& [undo, v, step, notDone] = steps;
    using NotDone = UndoManager::NotDone;

    undo.undo();
    undo.undo();
    v.set(7, "Seven");
    EXPECT_FALSE(undo.isWaiting());
    EXPECT_FALSE(step.finish());
    QCoreApplication::processEvents();
    EXPECT_EQ(v.value, 7);
    ASSERT_EQ(notDone.size(), 1u);
    EXPECT_EQ(notDone[0], std::make_pair(NotDone::changed, 2));

    undo.undo(); // "Seven"
    undo.undo(); // "Both" waits
    undo.undo();
    platform::Error::UserInfo info;
    info.localizedDescription = QStringLiteral("It no longer opens.");
    EXPECT_FALSE(step.finish(std::make_shared<platform::Error>(QStringLiteral("test"), 1, info)));
    QCoreApplication::processEvents();
    EXPECT_EQ(v.value, 1) << "\"One\" stays behind the step that failed";
    ASSERT_EQ(notDone.size(), 2u);
    EXPECT_EQ(notDone[1], std::make_pair(NotDone::failed, 1));
}
