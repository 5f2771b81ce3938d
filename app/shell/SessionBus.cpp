#include "shell/SessionBus.h"

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// QtDBus watches the name a signal is subscribed from by asking the bus for the name's owner,
// and on its own thread it waits for that answer with dbus_pending_call_block. When the
// connection has died, even a moment before, libdbus makes no pending call for the question,
// and its check of the null it is then handed aborts the process. The question has its
// "disconnected" error already, so there is nothing to wait for: a null returns at once and the
// subscription fails quietly on the dead connection, as every other call on it does. Any
// subscription of the process can meet this (the program's, and Qt's own accessibility bridge's)
// whenever a bus goes, so the program's definition stands before libdbus's for all of them.
extern "C" void dbus_pending_call_block(DBusPendingCall* pending) {
    if (pending == nullptr) return;
    using Block = void (*)(DBusPendingCall*);
    static const auto block = reinterpret_cast<Block>(dlsym(RTLD_NEXT, "dbus_pending_call_block"));
    if (block == nullptr) {
        std::fputs("quenlot: libdbus has no dbus_pending_call_block\n", stderr);
        std::abort();
    }
    block(pending);
}

namespace quenlot {

namespace {

constexpr std::string_view busLostText = "Bus de session perdu : Quenlot continue sans lui";
constexpr std::string_view busBackText = "Bus de session revenu : nom et objets de Quenlot réinscrits";

} // namespace

SessionBusGuard::SessionBusGuard(QDBusConnection bus, std::function<bool(QDBusConnection)> rebind,
                                 platform::Logger logger, QObject* parent, SessionBusIntervals intervals)
    : QObject(parent), bus_(std::move(bus)), rebind_(std::move(rebind)), logger_(std::move(logger)),
      intervals_(intervals) {
    connect(&timer_, &QTimer::timeout, this, &SessionBusGuard::check);
}

SessionBusGuard::~SessionBusGuard() { setGioConnection(nullptr); }

void SessionBusGuard::setGioConnection(void* connection) {
    if (gio_ != nullptr) g_object_unref(static_cast<GDBusConnection*>(gio_));
    gio_ = connection;
}

void SessionBusGuard::takeGioConnection() {
    // Ours let go first: while anyone holds the connection that closed, GIO hands it out again
    // rather than making one to the bus that came back.
    setGioConnection(nullptr);
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (connection != nullptr && g_dbus_connection_is_closed(connection)) {
        g_object_unref(connection);
        connection = nullptr;
    }
    // A connection GIO makes anew comes with exit-on-close on.
    if (connection != nullptr) g_dbus_connection_set_exit_on_close(connection, FALSE);
    setGioConnection(connection);
}

namespace {

// GIO raises SIGTERM from the default handler of a connection's "closed" signal when the
// connection's exit-on-close is on, as it is on every shared bus connection GIO makes:
// g_bus_get and all that calls it (GSettings, desktop entries and their launching, portals),
// at start or anew after a return, on whichever thread. An emission hook runs before that
// handler on every connection of the process, so none of them ends the program.
gboolean keepRunningOnClose(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count > 0) {
        if (auto* object = g_value_get_object(&values[0]); object != nullptr && G_IS_DBUS_CONNECTION(object))
            g_dbus_connection_set_exit_on_close(G_DBUS_CONNECTION(object), FALSE);
    }
    return TRUE;  // kept for every later closing
}

} // namespace

void SessionBusGuard::keepRunningWhenTheBusCloses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The class made first: its signals exist from then on.
        g_type_class_ref(G_TYPE_DBUS_CONNECTION);
        g_signal_add_emission_hook(g_signal_lookup("closed", G_TYPE_DBUS_CONNECTION), 0, keepRunningOnClose,
                                   nullptr, nullptr);
    });
}

void SessionBusGuard::start() {
    keepRunningWhenTheBusCloses();
    takeGioConnection();
    // A program that never had a bus looks for one until it comes, without a word; one whose
    // bus went while it started says so at the first look.
    lost_ = bus_.baseService().isEmpty();
    timer_.start(lost_ ? intervals_.retryMilliseconds : intervals_.watchMilliseconds);
}

void SessionBusGuard::check() {
    // Reading the connections' states costs no call on the bus. GIO's reads all the time, so it
    // knows at once when the bus has gone; Qt's learns only at its next call.
    const bool gone = !bus_.isConnected() ||
                      (gio_ != nullptr && g_dbus_connection_is_closed(static_cast<GDBusConnection*>(gio_)));
    if (!lost_ && !gone) return;
    if (!lost_) {
        lost_ = true;
        logger_.error(busLostText);
        timer_.start(intervals_.retryMilliseconds);
    }
    // Qt's own session connection never comes back: a bus at the session's address gets a new
    // connection of ours. The address is read as GIO reads it, so that both follow one bus.
    const auto name = QStringLiteral("quenlot-session-%1").arg(++generation_);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    auto fresh = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                   : QDBusConnection::connectToBus(address, name);
    if (!fresh.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    if (!rebind_(fresh)) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    bus_ = fresh;
    lost_ = false;
    takeGioConnection();
    timer_.start(intervals_.watchMilliseconds);
    logger_.notice(busBackText);
}

} // namespace quenlot
