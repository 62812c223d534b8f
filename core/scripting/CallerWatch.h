#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace platform {
class ScriptCommand;
}

namespace kestrom {

// Watches the program that made a call for as long as the answer may still
// reach it, and withdraws the call's command when it has gone: its bus name
// went away, or the time it waits for an answer has passed. A caller's time
// is not sent with its call; the bus libraries wait 25 seconds unless told
// otherwise, and that is taken, less a second for the call's way here. A
// caller that waits longer is answered that its request was withdrawn,
// rather than being served after a caller that waits the usual time has
// given up (and may have asked again). Main thread only.
class CallerWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds answerTime{24000};

    // Watches the caller (a unique bus name; empty for a peer without a
    // bus, which only the time ends) for the command. The watch ends by
    // itself with the time, or with its owner.
    static void watch(const QDBusConnection& connection, const QString& caller,
                      const std::shared_ptr<platform::ScriptCommand>& command, QObject* owner,
                      std::chrono::milliseconds within = answerTime);

private:
    CallerWatch(const std::shared_ptr<platform::ScriptCommand>& command, QObject* owner);
    // The caller has gone, or its time has passed.
    void callerGone();

    std::weak_ptr<platform::ScriptCommand> m_command;
};

} // namespace kestrom
