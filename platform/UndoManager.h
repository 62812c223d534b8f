#pragma once

#include "platform/Observable.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Error;

// The undo and redo stacks of one document.
//
// - Steps are made of groups. Groups nest; only the outermost group becomes
//   a step, and the step is named by the outermost group that has a name.
//   A group that closes with nothing registered leaves no step.
// - While groupsByEvent() holds (the default), a registration outside any
//   group opens one that closes when control returns to the event loop, so
//   everything one event does is one step.
// - A continuous edit (a drag) is one step however many turns of the event
//   loop it spans: between beginContinuousEdit() and endContinuousEdit()
//   nothing is closed at the end of an event, and what the event that began
//   it had done joins its step. Use ContinuousUndoEdit to hold one.
// - Registrations while undoing become the redo step; while redoing, the
//   undo step. A new step outside undo and redo clears the redo stack.
// - disableUndoRegistration()/enableUndoRegistration() nest like a counter;
//   nothing is recorded while the count is above zero.
// - changeCount() counts +1 for each step done or redone and -1 for each
//   undone, for the document's edited flag; stateIdentifier() names the step
//   on top of the undo stack, so a document can tell the saved state apart
//   from a different state with the same count.
// - Each stack holds at most levelsOfUndo() steps and, beyond its newest
//   step, at most maximumUndoMemory() bytes of what the steps keep (the cost
//   given at registration); the oldest steps go first. A step the user can
//   no longer reach costs memory for nothing, and scripts can make steps
//   without end.
//
// - A registration may come with a preparation: what its handler needs and
//   cannot have at once (a picture opened again on a worker). Undo and redo
//   of its step start the preparations and return; the step is performed
//   whole once all are ready, or stays where it was when one fails, and the
//   failure handler hears why.
// - Undo and redo wait (isWaiting()) while a step is prepared and while work
//   begun on the document holds them (hold()). Undo and redo asked for
//   meanwhile are kept and taken in the order asked once the wait has
//   ended, one turn of the event loop later. A new step made meanwhile
//   gives up the step prepared and those asked for; so does a failed
//   preparation for those asked after it. What was asked and not done is
//   told (setNotDoneHandler). Removing the steps gives them up silently.
//
// Observable keys: "canUndo", "canRedo", "undoActionName", "redoActionName",
// "undoMenuItemTitle", "redoMenuItemTitle", "changeCount", "isUndoing",
// "isRedoing", "isWaiting". Main thread only.
class UndoManager : public Observable {
public:
    static constexpr int defaultLevelsOfUndo = 100;
    static constexpr qint64 defaultMaximumUndoMemory = qint64(64) << 20;

    UndoManager();
    ~UndoManager() override;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void beginUndoGrouping();
    // Closing a group that was never opened is reported and ignored.
    void endUndoGrouping();
    int groupingLevel() const;
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    // They nest; only the outermost end closes the step. An end without its
    // begin is reported and ignored.
    void beginContinuousEdit();
    void endContinuousEdit();
    bool isInContinuousEdit() const { return m_continuousEdits > 0; }

    // Told once, on the main thread, when a preparation has ended: with its
    // error, or none when it is ready. Answers whether the step still waits
    // for it; when not, what it prepared can go.
    using PreparationDone = std::function<bool(std::shared_ptr<const Error> error)>;
    // Starts making ready what the handler needs; may call `done` at once.
    using Preparation = std::function<void(PreparationDone done)>;

    // `target` lets removeAllActions(target) drop a closing document's steps;
    // `cost` is the bytes the handler keeps alive.
    void registerUndo(std::function<void()> handler, const void* target = nullptr, qint64 cost = 0,
                      Preparation prepare = {});
    void setActionName(const QString& name);

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // Limits of each stack; 0 means none. A lower limit applies at once.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);
    qint64 maximumUndoMemory() const { return m_maximumUndoMemory; }
    void setMaximumUndoMemory(qint64 bytes);
    // The cost the steps of both stacks keep, for tests and diagnostics.
    qint64 undoMemory() const;

    // While undo and redo wait: whether there will be a step to undo or
    // redo once the step prepared and those asked for are done.
    bool canUndo() const;
    bool canRedo() const;
    // Undoes the top step; an open group made for the current event is
    // closed first. Refused (reported) while a group of the caller is open.
    // While undo and redo wait, asks for it to be done after the wait.
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    // Whether undo and redo wait: for the preparations of a step, or for
    // work on the document that holds them.
    bool isWaiting() const { return m_preparing != nullptr || m_holds > 0; }
    // Undo and redo asked for and not done yet: the one whose step is
    // prepared and those asked for while waiting.
    int waitingCount() const { return (m_preparing ? 1 : 0) + int(m_asked.size()); }
    // Makes undo and redo wait while work begun on the document is still
    // under way (a picture being loaded into it): an undo meanwhile would
    // take back the step before that work, whose own step would then clear
    // the redo stack. The wait lasts until every hold has gone. A hold that
    // outlives its manager does nothing.
    std::shared_ptr<const void> hold();
    // Hears why a step could not be undone or redone.
    void setPreparationFailureHandler(std::function<void(const Error&)> handler) {
        m_preparationFailed = std::move(handler);
    }
    // Why undo or redo that was asked for was not done.
    enum class NotDone {
        // A new step was made while it waited.
        changed,
        // The step before it could not be prepared (the failure handler
        // heard why).
        failed,
        // Its turn came with nothing left to undo, or to redo.
        nothingToUndo,
        nothingToRedo,
    };
    // Hears what was not done, and how many undos and redos.
    void setNotDoneHandler(std::function<void(NotDone why, int count)> handler) {
        m_notDone = std::move(handler);
    }

    // While a group is open: the name it will have (empty when none was set
    // yet). Otherwise the name of the step on top of the stack.
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo" or "Undo <name>", "Redo" or "Redo <name>", from the string table.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    void removeAllActions();
    void removeAllActions(const void* target);

    qint64 changeCount() const;
    qint64 stateIdentifier() const;

    // Gone once the manager is destroyed; lets holders of a raw pointer
    // tell.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }

    QVariant valueForKey(const QString& key) const override;

private:
    struct Action {
        std::function<void()> handler;
        const void* target = nullptr;
        qint64 cost = 0;
        Preparation prepare;
    };
    // An undo or redo waiting for the preparations of its step.
    struct Waiting {
        qint64 identifier = 0;
        bool undoing = true;
        int remaining = 0;
        bool starting = true;
        std::shared_ptr<const Error> error;
    };
    struct Group {
        QString name;
        std::vector<Action> actions;
        qint64 identifier = 0;
        qint64 cost() const;
    };

    bool openEventGroupIfNeeded();
    void scheduleEventGroupClose();
    bool hasPendingStep() const;
    bool becomesPendingStep(bool adding) const;
    void closeEventGroup();
    void mergeIntoOpenGroup(Group group);
    void pushStep(Group group);
    void ask(bool undoing);
    void perform(std::vector<Group>& from, bool undoing);
    // Takes what was asked for while waiting, in order, until a step waits.
    void takeAsked();
    void scheduleTakingAsked();
    // Gives up the step prepared and what was asked for; tells why when
    // `why` is given.
    void giveUpWaiting(std::optional<NotDone> why);
    void tellNotDone(NotDone why, int count) const;
    // How many steps each stack will hold once the step prepared and those
    // asked for are done, as far as can be told now.
    std::pair<qsizetype, qsizetype> depthsAfterWait() const;
    // Undoes or redoes the top step of the stack, its preparations done.
    void performTop(std::vector<Group>& from, bool undoing);
    // Starts the step's preparations; whether it can be performed now.
    bool startPreparations(const Group& step, bool undoing);
    void preparationEnded(const std::shared_ptr<Waiting>& waiting);
    void stopWaiting();
    void reportFailure(const Error& error) const;
    void changeStacks(const std::function<void()>& change);
    // Drops the oldest steps of a stack beyond the limits; the newest stays.
    void trim(std::vector<Group>& stack) const;

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_openGroups;
    bool m_eventGroupOpen = false;
    bool m_groupsByEvent = true;
    int m_continuousEdits = 0;
    // The event's group, kept open past its event for a continuous edit.
    bool m_eventGroupHeld = false;
    int m_disableCount = 0;
    int m_holds = 0;
    bool m_undoing = false;
    bool m_redoing = false;
    qint64 m_changeCount = 0;
    qint64 m_nextIdentifier = 1;
    int m_levelsOfUndo = defaultLevelsOfUndo;
    qint64 m_maximumUndoMemory = defaultMaximumUndoMemory;
    std::shared_ptr<Waiting> m_preparing;
    // Undo (true) and redo (false) asked for while waiting, in order.
    std::deque<bool> m_asked;
    bool m_takingScheduled = false;
    std::function<void(const Error&)> m_preparationFailed;
    std::function<void(NotDone, int)> m_notDone;
    std::shared_ptr<bool> m_alive;
};

} // namespace platform
