// A bus that goes away under the program, again and again: none of GIO's connections ends the
// program as its bus closes, and a signal watched on a connection that has just died fails
// quietly instead of aborting the process.
#include "shell/SessionBus.h"

#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <QObject>

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using platform::testing::waitUntil;

volatile std::sig_atomic_t terminations = 0;
extern "C" void countTermination(int) { terminations = terminations + 1; }

// GIO makes its shared bus connections with exit-on-close on, at start and anew after each
// return; made here as it makes them, one bus after another.
TEST(SessionBusGuard, NoGioConnectionEndsTheProgramWhenItsBusCloses) {
    quenlot::SessionBusGuard::keepRunningWhenTheBusCloses();
    struct sigaction counting {};
    struct sigaction previous {};
    counting.sa_handler = countTermination;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &counting, &previous), 0);
    terminations = 0;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "bus " << round);
        platform::testing::PrivateBus bus;
        ASSERT_FALSE(bus.address().isEmpty());
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            bus.address().toUtf8().constData(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(connection, nullptr);
        g_dbus_connection_set_exit_on_close(connection, TRUE);
        // Told after GIO's own handler of the closing has run.
        bool closed = false;
        g_signal_connect_after(connection, "closed",
                               G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer flag) {
                                   *static_cast<bool*>(flag) = true;
                               }),
                               &closed);
        bus.kill();
        EXPECT_TRUE(waitUntil([&] {
            g_main_context_iteration(nullptr, FALSE);
            return closed;
        }));
        g_object_unref(connection);
    }
    EXPECT_EQ(terminations, 0) << "a closing bus connection ended the program";
    sigaction(SIGTERM, &previous, nullptr);
}

// QtDBus asks for the owner of a name a signal is watched from. On a connection that died a
// moment ago (its death not yet seen, or seen) the question was never sent, and waiting for
// its answer aborted the process; the watch now fails as every call on that connection does.
TEST(SessionBusGuard, ASignalWatchedOnAConnectionThatJustDiedFailsQuietly) {
    for (const bool deathSeen : {false, true}) {
        SCOPED_TRACE(deathSeen ? "after its death was seen" : "before its death was seen");
        platform::testing::PrivateBus bus;
        auto connection = bus.connect();
        ASSERT_TRUE(connection.isConnected());
        bus.kill();
        if (deathSeen) {
            EXPECT_TRUE(waitUntil([&] { return !connection.isConnected(); }));
        }
        QObject receiver;
        connection.connect(QStringLiteral("org.example.Gone"), QStringLiteral("/org/example/Gone"),
                           QStringLiteral("org.example.Gone"), QStringLiteral("Changed"), &receiver,
                           SLOT(deleteLater()));
        const auto reply = connection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.example.Gone"), QStringLiteral("/org/example/Gone"), QStringLiteral("org.example.Gone"),
            QStringLiteral("Ping")));
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_FALSE(connection.isConnected());
    }
}

// GIO's shared connection and Qt's may learn of a loss at different times: the guard hears it
// from GIO's closed connection while Qt's still stands. When the bus comes back, it holds GIO's
// new shared connection: held, the closed one would be handed out again to everything of the
// process that asks GIO for the bus, and read as a loss at every look.
TEST(SessionBusGuard, HearsALossFromGioAndHoldsGiosNewConnectionAfterAReturn) {
    QTemporaryDir folder;
    const QString at = QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/bus");
    const QByteArray previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", at.toUtf8());
    // Qt's connection to a bus that stays; GIO's to the session's, which goes.
    platform::testing::PrivateBus other;
    auto session = std::make_unique<platform::testing::PrivateBus>(at);
    ASSERT_FALSE(session->address().isEmpty());
    auto sink = std::make_shared<platform::RecordingLogSink>();
    const platform::Logger logger{"com.quenlot.app", "Shell", platform::LogConfiguration{platform::LogLevel::debug, true, sink}};
    const auto said = [&](std::string_view text) {
        return std::ranges::count_if(sink->entries(), [&](const auto& entry) { return entry.message.starts_with(text); });
    };
    int rebinds = 0;
    quenlot::SessionBusGuard guard(other.connect(), [&](QDBusConnection fresh) { return fresh.isConnected() && ++rebinds; },
                                   logger, nullptr, {50, 50});
    guard.start();

    session->kill();
    EXPECT_TRUE(waitUntil([&] { return said("Bus de session perdu") == 1; }));
    session.reset();
    QFile::remove(folder.path() + QStringLiteral("/bus"));
    session = std::make_unique<platform::testing::PrivateBus>(at);
    EXPECT_TRUE(waitUntil([&] { return said("Bus de session revenu") == 1; }));
    EXPECT_EQ(rebinds, 1);
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(g_dbus_connection_is_closed(shared)) << "the guard still holds the closed connection";
    // The guard's hook already turned it off; a test process never ends with the bus either.
    EXPECT_FALSE(g_dbus_connection_get_exit_on_close(shared));
    g_dbus_connection_set_exit_on_close(shared, FALSE);
    g_object_unref(shared);

    // The returned bus goes too, and is heard once more.
    session->kill();
    EXPECT_TRUE(waitUntil([&] { return said("Bus de session perdu") == 2; }));
    EXPECT_EQ(said("Bus de session revenu"), 1);
    if (previousAddress.isNull()) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress);
    }
}

} // namespace
