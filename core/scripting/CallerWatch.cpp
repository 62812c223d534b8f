#include "core/scripting/CallerWatch.h"

#include "platform/ScriptCommand.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace kestrom {

CallerWatch::CallerWatch(const std::shared_ptr<platform::ScriptCommand>& command, QObject* owner)
    : QObject(owner), m_command(command) {}

void CallerWatch::watch(const QDBusConnection& connection, const QString& caller,
                        const std::shared_ptr<platform::ScriptCommand>& command, QObject* owner,
                        std::chrono::milliseconds within) {
    if (!command) {
        return;
    }
    auto* watch = new CallerWatch(command, owner);
    QTimer::singleShot(within, watch, &CallerWatch::callerGone);
    if (caller.isEmpty() || !connection.interface()) {
        return;
    }
    auto* names = new QDBusServiceWatcher(caller, connection,
                                          QDBusServiceWatcher::WatchForUnregistration, watch);
    connect(names, &QDBusServiceWatcher::serviceUnregistered, watch, &CallerWatch::callerGone);
    // The name may have gone before it was watched.
    auto* asked = new QDBusPendingCallWatcher(
        connection.interface()->asyncCall(QStringLiteral("NameHasOwner"), caller), watch);
    connect(asked, &QDBusPendingCallWatcher::finished, watch,
            [watch](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<bool> owned = *call;
                if (owned.isValid() && !owned.value()) {
                    watch->callerGone();
                }
            });
}

void CallerWatch::callerGone() {
    if (const auto command = m_command.lock()) {
        command->withdraw();
    }
    m_command.reset();
    deleteLater();
}

} // namespace kestrom
