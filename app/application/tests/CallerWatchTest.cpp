#include "core/scripting/CallerWatch.h"
#include "platform/ScriptCommand.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using kestrom::CallerWatch;

namespace {

std::shared_ptr<platform::ScriptCommand> waitingCommand(bool* withdrawn) {
    auto command = platform::ScriptCommand::make(QStringLiteral("Print"));
    command->execute([&] {
        command->suspendExecution();
        return QVariant();
    });
    command->setWithdrawalHandler([withdrawn] { *withdrawn = true; });
    return command;
}

} // namespace

// A caller's command is withdrawn when the caller leaves the bus, when it had
// left before it was watched, or when its time has passed; a caller still
// there within its time keeps its command.
TEST(CallerWatch, withdrawsTheCommandOfACallerThatHasGoneOrWhoseTimeHasPassed) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QObject owner;

    // The connection closes once its last handle goes with the name.
    const QString leaving =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("leaving"))
            .baseService();
    bool leftWithdrawn = false;
    auto left = waitingCommand(&leftWithdrawn);
    CallerWatch::watch(bus, leaving, left, &owner);
    QTest::qWait(200);
    EXPECT_FALSE(leftWithdrawn);
    QDBusConnection::disconnectFromBus(QStringLiteral("leaving"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return leftWithdrawn; }, 10000));

    bool goneWithdrawn = false;
    auto gone = waitingCommand(&goneWithdrawn);
    CallerWatch::watch(bus, QStringLiteral(":1.999999"), gone, &owner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return goneWithdrawn; }, 10000));

    QDBusConnection staying =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("staying"));
    bool timedWithdrawn = false;
    auto timed = waitingCommand(&timedWithdrawn);
    QElapsedTimer waited;
    waited.start();
    CallerWatch::watch(bus, staying.baseService(), timed, &owner, std::chrono::milliseconds(600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timedWithdrawn; }, 10000));
    EXPECT_GE(waited.elapsed(), 600);
    EXPECT_TRUE(timed->isWithdrawn());
    QDBusConnection::disconnectFromBus(QStringLiteral("staying"));
}
