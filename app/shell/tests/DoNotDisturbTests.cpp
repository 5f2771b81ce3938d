// Do-not-disturb across a return of the session bus: what the notification server on the lost
// bus answers late does not override what the one on the new bus said.
#include "FakeNotificationServer.h"
#include "FlappingName.h"

#include "shell/FocusFilter.h"

#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <utility>

namespace quenlot {
namespace {

using platform::testing::waitUntil;

const QString notifications = QStringLiteral("org.freedesktop.Notifications");

// A notification server that keeps every call until the test lets it answer: "Inhibited" as
// `inhibited`.
class HeldNotificationServer final : public QDBusVirtualObject {
public:
    explicit HeldNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
        bus_.registerService(notifications);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        held.append(message);
        return true;
    }
    void answer(bool inhibited) {
        for (const auto& message : std::exchange(held, {}))
            bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(inhibited))));
    }

    QList<QDBusMessage> held;

private:
    QDBusConnection bus_;
};

TEST(DoNotDisturb, ALateAnswerFromTheLostBusDoesNotOverrideTheNewBus) {
    platform::testing::PrivateBus lost, back;
    auto oldConnection = lost.connect();
    auto oldServerConnection = lost.connect();
    ASSERT_TRUE(oldConnection.isConnected()) << "dbus-daemon did not start";
    HeldNotificationServer oldServer(oldServerConnection);
    quenlot::testing::FakeNotificationServer server(back.connect());
    server.setInhibited(true);

    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    DoNotDisturb doNotDisturb(oldConnection, scheduler);
    ASSERT_TRUE(waitUntil([&] { return oldServer.held.size() == 1; }));
    doNotDisturb.moveToBus(back.connect());
    ASSERT_TRUE(waitUntil([&] { return doNotDisturb.isActive(); }));

    // The old server answers now. Once a call from its connection and then one from ours are
    // answered, its answer has come.
    oldServer.answer(false);
    ASSERT_TRUE(oldServerConnection.interface()->isServiceRegistered(notifications));
    ASSERT_TRUE(oldConnection.interface()->isServiceRegistered(notifications));
    QCoreApplication::processEvents();
    EXPECT_TRUE(doNotDisturb.isActive()) << "the lost bus's late answer was taken";
}

// A notification server that answers "Inhibited" at once, and counts the reads.
class CountingNotificationServer final : public QDBusVirtualObject {
public:
    int reads = 0;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Get")) return false;
        ++reads;
        QDBusConnection(connection).send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        return true;
    }
};

// Any client of the bus can take the server's name and let it go, over and over: the server is
// read once the pace allows, as the last owner answers, not once per owner.
TEST(DoNotDisturb, ANameThatComesAndGoesIsReadOnceThePaceAllows) {
    platform::testing::PrivateBus bus;
    auto ours = bus.connect();
    auto other = bus.connect();
    ASSERT_TRUE(ours.isConnected()) << "dbus-daemon did not start";
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    CountingNotificationServer server;
    ASSERT_TRUE(other.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));
    DoNotDisturb doNotDisturb(ours, scheduler);

    ASSERT_TRUE(testing::flapName(other, notifications, 100, ours));
    QCoreApplication::processEvents();
    scheduler.advance(DoNotDisturb::readGap);
    ASSERT_TRUE(waitUntil([&] { return doNotDisturb.isActive(); }));
    scheduler.advance(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.reads, 1);
}

} // namespace
} // namespace quenlot

#include "moc_FakeNotificationServer.cpp"
