#pragma once

#include "platform/Observation.h"
#include "platform/UndoManager.h"

#include <QLabel>
#include <QTimer>

#include <memory>

namespace kestrom {

// The note in a document's window on undo and redo that wait: while a
// step's picture is prepared, or a picture comes in, and undo or redo was
// asked for, that they wait and how many; afterwards, for a while, why
// what was asked for was not done. Hidden otherwise.
class UndoWaitNote : public QLabel {
    Q_OBJECT
public:
    explicit UndoWaitNote(QWidget* parent = nullptr);
    ~UndoWaitNote() override;

    // Follows the manager's waits and tells what it did not do, until
    // another manager or none is given.
    void follow(platform::UndoManager* undo);
    // Whether undo or redo asked for waits.
    bool isWaiting() const { return m_waiting > 0; }

    // How long a note on what was not done stays.
    static constexpr int noteMilliseconds = 8000;

Q_SIGNALS:
    void waitingChanged(bool waiting);

private:
    void refresh();
    void tell(platform::UndoManager::NotDone why, int count);

    platform::UndoManager* m_undo = nullptr;
    std::weak_ptr<const bool> m_undoAlive;
    platform::Observation m_observation;
    int m_waiting = 0;
    QString m_note;
    QTimer m_noteTimer;
};

} // namespace kestrom
