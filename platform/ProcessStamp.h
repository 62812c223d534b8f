#pragma once

#include <QString>

#include <optional>

namespace platform {

// A running process told apart from any later one given the same number:
// its process number and the moment it started (in clock ticks since the
// system started). Written into the names of what a process leaves while it
// works, so that another process can tell whether their writer still runs.
class ProcessStamp {
public:
    // This process.
    static ProcessStamp current();
    // From the text of text(); nothing for any other text.
    static std::optional<ProcessStamp> parse(const QString& text);

    // "<process number>-<start>": letters a file name may hold.
    QString text() const;
    // Whether the process that made the stamp still runs; a process that
    // cannot be looked at (another system's) counts as running.
    bool isRunning() const;

    qint64 processId() const { return m_processId; }
    quint64 startTicks() const { return m_startTicks; }

    // The state letter the system gives a running process ('R', 'S', 'T'
    // when stopped, 't' when stopped by a debugger...); nothing when it
    // does not run.
    static std::optional<char> stateOf(qint64 processId);
    // The processor time, user and system, a running process has taken, in
    // whole seconds; nothing when it does not run.
    static std::optional<quint64> processorSecondsOf(qint64 processId);

private:
    ProcessStamp(qint64 processId, quint64 startTicks);
    // The start of a running process; nothing when it does not run.
    static std::optional<quint64> startTicksOf(qint64 processId);

    qint64 m_processId;
    quint64 m_startTicks;
};

} // namespace platform
