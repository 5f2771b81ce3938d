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
    timer_.setInterval(retryMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &SessionBusGuard::check);
}

SessionBusGuard::~SessionBusGuard() = default;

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
    timer_.start();
}

void SessionBusGuard::check() {
    keepRunningWhenTheBusCloses();
    if (bus_.isConnected()) return;
    if (!lost_) {
        lost_ = true;
        logger_.error(busLostText);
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
    logger_.notice(busBackText);
}

} // namespace quenlot
