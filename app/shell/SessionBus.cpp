#include "shell/SessionBus.h"

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace quenlot {

namespace {

constexpr std::string_view busLostText = "Bus de session perdu : Quenlot continue sans lui";
constexpr std::string_view busBackText = "Bus de session revenu : nom et objets de Quenlot réinscrits";

} // namespace

SessionBusGuard::SessionBusGuard(QDBusConnection bus, std::function<bool(QDBusConnection)> rebind,
                                 platform::Logger logger, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), rebind_(std::move(rebind)), logger_(std::move(logger)) {
    connect(&timer_, &QTimer::timeout, this, &SessionBusGuard::check);
}

SessionBusGuard::~SessionBusGuard() { setGioConnection(nullptr); }

void SessionBusGuard::setGioConnection(void* connection) {
    if (gio_ != nullptr) g_object_unref(static_cast<GDBusConnection*>(gio_));
    gio_ = connection;
}

void SessionBusGuard::takeGioConnection() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    // GIO may still hand out the connection that closed: it tells nothing more.
    if (connection != nullptr && g_dbus_connection_is_closed(connection)) {
        g_object_unref(connection);
        connection = nullptr;
    }
    setGioConnection(connection);
}

void SessionBusGuard::keepRunningWhenTheBusCloses() {
    // GIO makes its shared connection once per bus; a new one (after the bus came back) gets
    // the default again, so every look turns it off anew.
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (connection == nullptr) return;
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
}

void SessionBusGuard::start() {
    keepRunningWhenTheBusCloses();
    takeGioConnection();
    // A program that never had a bus looks for one until it comes, without a word; one whose
    // bus went while it started says so at the first look.
    lost_ = bus_.baseService().isEmpty();
    timer_.start(lost_ ? retryMilliseconds : watchMilliseconds);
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
        timer_.start(retryMilliseconds);
    }
    // Qt's own session connection never comes back: a bus at the session's address gets a new
    // connection of ours.
    const auto name = QStringLiteral("quenlot-session-%1").arg(++generation_);
    auto fresh = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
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
    timer_.start(watchMilliseconds);
    logger_.notice(busBackText);
}

} // namespace quenlot
