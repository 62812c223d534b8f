#include "core/scripting/ScriptedLoadBound.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using kestrom::ScriptedLoadBound;
using Refusal = ScriptedLoadBound::Refusal;

// Loads of several programs share one bound on the bytes their calls bring,
// besides each program's bound on its loads; what a load held comes back
// when it ends, however it ends, and the refusals say which bound was met.
TEST(ScriptedLoadBound, loadsShareABoundOnTheirBytesAndGiveThemBackWhenTheyEnd) {
    ScriptedLoadBound bound;
    const qint64 quarter = ScriptedLoadBound::bytesInAll / 4;
    Refusal refusal = Refusal::none;
    std::vector<std::shared_ptr<ScriptedLoadBound::Load>> loads;
    for (const char* program : {":1.1", ":1.2", ":1.3", ":1.4"}) {
        loads.push_back(bound.take(QString::fromLatin1(program), quarter, &refusal));
        ASSERT_TRUE(loads.back());
        EXPECT_EQ(refusal, Refusal::none);
    }
    EXPECT_EQ(bound.bytesUnderWay(), ScriptedLoadBound::bytesInAll);
    // A fifth program finds the bytes taken, though it has no load of its own.
    EXPECT_FALSE(bound.take(QStringLiteral(":1.5"), 1, &refusal));
    EXPECT_EQ(refusal, Refusal::bytesBusy);
    EXPECT_TRUE(bound.refusalText(refusal, quarter).contains(QStringLiteral("Try again")))
        << bound.refusalText(refusal, quarter).toStdString();
    // Calls without bytes still count against their program's loads.
    EXPECT_TRUE(bound.take(QStringLiteral(":1.5"), 0, &refusal));

    // One ended by hand, one let go: both give their bytes back, once.
    loads[0]->end();
    loads[0]->end();
    loads[1].reset();
    EXPECT_EQ(bound.bytesUnderWay(), 2 * quarter);
    EXPECT_EQ(bound.underWay(QStringLiteral(":1.1")), 0);
    EXPECT_TRUE(bound.take(QStringLiteral(":1.5"), 2 * quarter, &refusal));

    // A call larger than the whole bound never fits, whatever is under way.
    ScriptedLoadBound empty;
    EXPECT_FALSE(empty.take(QStringLiteral(":1.6"), ScriptedLoadBound::bytesInAll + 1, &refusal));
    EXPECT_EQ(refusal, Refusal::tooLarge);
    EXPECT_EQ(empty.bytesUnderWay(), 0);
    EXPECT_EQ(empty.underWay(QStringLiteral(":1.6")), 0);

    // The program's own bound comes first.
    for (int i = 0; i < ScriptedLoadBound::loadsPerProgram; ++i) {
        loads.push_back(empty.take(QStringLiteral(":1.7"), 0));
    }
    EXPECT_FALSE(empty.take(QStringLiteral(":1.7"), ScriptedLoadBound::bytesInAll + 1, &refusal));
    EXPECT_EQ(refusal, Refusal::programBusy);
}

namespace {

// Answers every call with the bytes its arguments bring.
class BytesCounter : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        connection.send(message.createReply(ScriptedLoadBound::bytesOf(message.arguments())));
        return true;
    }
};

} // namespace

// The bytes of a call are those its values hold, nested in containers and
// variants as a caller may nest them, as they arrive over the bus.
TEST(ScriptedLoadBound, theBytesOfACallCountWhatItsArgumentsHoldWhereverTheyAre) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    BytesCounter counter;
    QDBusConnection receiver =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("counter"));
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("counter")); });
    ASSERT_TRUE(receiver.registerVirtualObject(QStringLiteral("/counter"), &counter));
    const auto bytesOf = [&](const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            receiver.baseService(), QStringLiteral("/counter"), QString(), QStringLiteral("Count"));
        call.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000));
        return pending.reply().arguments().value(0, -1).toLongLong();
    };

    const QByteArray picture(100000, 'x');
    const QString path(300, u'p');
    EXPECT_EQ(bytesOf({picture, QStringLiteral("image/png")}), 100009);
    // A map of variants, one of them a list of byte arrays in variants.
    const QVariantMap arguments{{QStringLiteral("in"), path},
                                {QStringLiteral("more"), QVariantList{picture, picture}}};
    const qint64 nested = bytesOf({arguments});
    EXPECT_GE(nested, 2 * picture.size() + path.size());
    EXPECT_LT(nested, 2 * picture.size() + path.size() + 100);
}
