#include "core/document/job/PictureLoadPolicy.h"
#include "core/scripting/BusReceiveLimits.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using kestrom::PictureLoadPolicy;
using kestrom::Requester;
using Lane = PictureLoadPolicy::Lane;
using Refusal = PictureLoadPolicy::Refusal;

// Loads of several programs share one bound on the bytes their calls bring,
// besides each program's bound on its loads; what a load held comes back
// when it ends, however it ends, and the refusals say which bound was met.
TEST(ScriptedLoads, loadsShareABoundOnTheirBytesAndGiveThemBackWhenTheyEnd) {
    PictureLoadPolicy bound;
    const qint64 quarter = PictureLoadPolicy::bytesInAll / 4;
    Refusal refusal = Refusal::none;
    std::vector<std::shared_ptr<PictureLoadPolicy::Load>> loads;
    for (const char* program : {":1.1", ":1.2", ":1.3", ":1.4"}) {
        loads.push_back(
            bound.take(Requester(QString::fromLatin1(program)), quarter, Lane::raster, &refusal));
        ASSERT_TRUE(loads.back());
        EXPECT_EQ(refusal, Refusal::none);
    }
    EXPECT_EQ(bound.bytesUnderWay(), PictureLoadPolicy::bytesInAll);
    // A fifth program finds the bytes taken, though it has no load of its own.
    const Requester fifth(QStringLiteral(":1.5"));
    EXPECT_FALSE(bound.take(fifth, 1, Lane::worker, &refusal));
    EXPECT_EQ(refusal, Refusal::bytesBusy);
    EXPECT_TRUE(bound.refusalText(refusal, quarter).contains(QStringLiteral("Try again")))
        << bound.refusalText(refusal, quarter).toStdString();
    // Calls without bytes still count against their program's loads.
    EXPECT_TRUE(bound.take(fifth, 0, Lane::worker, &refusal));

    // One ended by hand, one let go: both give their bytes back, once.
    loads[0]->end();
    loads[0]->end();
    loads[1].reset();
    EXPECT_EQ(bound.bytesUnderWay(), 2 * quarter);
    EXPECT_EQ(bound.underWay(Requester(QStringLiteral(":1.1"))), 0);
    EXPECT_EQ(bound.underWayIn(Lane::raster), 2);
    EXPECT_TRUE(bound.take(fifth, 2 * quarter, Lane::worker, &refusal));

    // A call larger than the whole bound never fits, whatever is under way.
    PictureLoadPolicy empty;
    const Requester sixth(QStringLiteral(":1.6"));
    EXPECT_FALSE(empty.take(sixth, PictureLoadPolicy::bytesInAll + 1, Lane::raster, &refusal));
    EXPECT_EQ(refusal, Refusal::tooLarge);
    EXPECT_EQ(empty.bytesUnderWay(), 0);
    EXPECT_EQ(empty.underWay(sixth), 0);

    // The program's own bound comes first.
    const Requester seventh(QStringLiteral(":1.7"));
    for (int i = 0; i < PictureLoadPolicy::loadsPerProgram; ++i) {
        loads.push_back(empty.take(seventh, 0, i % 2 ? Lane::raster : Lane::worker));
    }
    EXPECT_FALSE(empty.take(seventh, PictureLoadPolicy::bytesInAll + 1, Lane::raster, &refusal));
    EXPECT_EQ(refusal, Refusal::programBusy);
}

// A lane takes as many of other programs' loads as it answers within its
// bound, however many programs ask: the rest are refused at once as busy,
// the other lane still takes loads, and a load that ends makes room. The
// user's loads are never bounded.
TEST(ScriptedLoads, aLaneTakesNoMoreLoadsThanItAnswersInTime) {
    PictureLoadPolicy policy(PictureLoadPolicy::Options{.threadsPerLane = 2});
    std::vector<std::shared_ptr<PictureLoadPolicy::Load>> loads;
    Refusal refusal = Refusal::none;
    for (int program = 0; program < policy.laneCapacity(); ++program) {
        loads.push_back(
            policy.take(Requester(QStringLiteral(":2.%1").arg(program)), 10, Lane::worker));
        ASSERT_TRUE(loads.back());
    }
    const Requester late(QStringLiteral(":2.99"));
    EXPECT_FALSE(policy.take(late, 10, Lane::worker, &refusal));
    EXPECT_EQ(refusal, Refusal::laneBusy);
    EXPECT_TRUE(policy.refusalText(refusal, 10).contains(QStringLiteral("Try again")));
    EXPECT_EQ(policy.underWay(late), 0);
    EXPECT_EQ(policy.bytesUnderWay(), 10 * policy.laneCapacity());
    EXPECT_TRUE(policy.take(late, 10, Lane::raster, &refusal));
    loads.front().reset();
    EXPECT_TRUE(policy.take(late, 10, Lane::worker, &refusal));
    EXPECT_TRUE(policy.take(Requester(), 10, Lane::worker, &refusal));
    EXPECT_EQ(refusal, Refusal::none);
}

namespace {

// Answers every call with the bytes its arguments bring.
class BytesCounter : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        connection.send(
            message.createReply(kestrom::BusReceiveLimits::bytesOf(message.arguments())));
        return true;
    }
};

} // namespace

// The bytes of a call are those its values hold, nested in containers and
// variants as a caller may nest them, as they arrive over the bus.
TEST(ScriptedLoads, theBytesOfACallCountWhatItsArgumentsHoldWhereverTheyAre) {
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
