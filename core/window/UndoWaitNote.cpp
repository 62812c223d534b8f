#include "core/window/UndoWaitNote.h"

#include "core/document/job/KestromText.h"
#include "platform/ScriptCommand.h"

#include <QPointer>

namespace kestrom {

UndoWaitNote::UndoWaitNote(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("UndoWaitNote"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setInterval(noteMilliseconds);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] {
        m_note.clear();
        refresh();
    });
    hide();
}

UndoWaitNote::~UndoWaitNote() {
    follow(nullptr);
}

void UndoWaitNote::follow(platform::UndoManager* undo) {
    if (m_undo && m_undoAlive.lock()) {
        m_undo->setNotDoneHandler({});
    }
    m_observation.invalidate();
    m_undo = undo;
    m_undoAlive = undo ? undo->lifetime() : std::weak_ptr<const bool>();
    m_note.clear();
    m_noteTimer.stop();
    if (undo) {
        undo->setNotDoneHandler(
            [note = QPointer<UndoWaitNote>(this)](platform::UndoManager::NotDone why, int count) {
                if (note) {
                    note->tell(why, count);
                }
            });
        m_observation = undo->observe(QStringLiteral("isWaiting"),
                                      [this](const platform::KeyValueChange&) { refresh(); });
    }
    refresh();
}

void UndoWaitNote::tell(platform::UndoManager::NotDone why, int count) {
    using NotDone = platform::UndoManager::NotDone;
    switch (why) {
    case NotDone::changed:
        // A change over the bus is made while its call runs.
        m_note = KestromText::text(platform::ScriptCommand::current() ? "UndoNote_ChangedByProgram"
                                                                      : "UndoNote_Changed")
                     .arg(count);
        break;
    case NotDone::failed:
        m_note = KestromText::text("UndoNote_NotDoneAfterFailure").arg(count);
        break;
    case NotDone::nothingToUndo:
        m_note = KestromText::text("UndoNote_NothingToUndo");
        break;
    case NotDone::nothingToRedo:
        m_note = KestromText::text("UndoNote_NothingToRedo");
        break;
    }
    m_noteTimer.start();
    refresh();
}

void UndoWaitNote::refresh() {
    const int waiting = m_undo && m_undoAlive.lock() ? m_undo->waitingCount() : 0;
    QString text = m_note;
    if (waiting > 0) {
        // What waits now says more than what was not done before.
        text = waiting == 1 ? KestromText::text("UndoNote_Waiting")
                            : KestromText::text("UndoNote_WaitingMore").arg(waiting - 1);
    }
    setText(text);
    setVisible(!text.isEmpty());
    const bool changed = (waiting > 0) != (m_waiting > 0);
    m_waiting = waiting;
    if (changed) {
        emit waitingChanged(waiting > 0);
    }
}

} // namespace kestrom
