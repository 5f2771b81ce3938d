// Idle time from the X server; lock, sleep and session changes from D-Bus.
#include "platform/linux/LinuxIdleSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr std::string_view noDisplayText = "Pas d'écran X (%s) : l'inactivité du clavier et de la souris n'est pas suivie";
constexpr std::string_view noSystemBusText =
    "Bus système injoignable : verrouillage, veille et changements de session non suivis";
constexpr std::string_view noSessionBusText = "Bus de session injoignable : économiseurs d'écran non suivis";
constexpr std::string_view serviceMissingText = "Service %{public}s absent : ses signaux ne sont pas suivis";
constexpr std::string_view sessionUnknownText =
    "Session de connexion introuvable (%{public}s) : verrouillage et changements de session non suivis";

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

struct ScreenSaver {
    QString service;
    QString path;
};
const ScreenSaver screenSavers[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
    {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
};

bool isMissingService(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

// A small X connection of our own: the application's toolkit may not use X at all, and the
// query must not wait behind its traffic.
struct LinuxIdleSession::Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool failureLogged = false;

    ~Display() {
        if (connection != nullptr) xcb_disconnect(connection);
    }
};

LinuxIdleSession::LinuxIdleSession(Logger logger, QObject* parent)
    : IdleSession(parent), logger_(std::move(logger)), sessionBus_(QDBusConnection::sessionBus()),
      display_(std::make_unique<Display>()) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        display_->failureLogged = true;
        logger_.notice(noDisplayText, StaticText("DISPLAY vide"));
    } else {
        int screenNumber = 0;
        display_->connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(display_->connection) != 0) {
            display_->failureLogged = true;
            logger_.notice(noDisplayText, StaticText("connexion refusée"));
        } else if (const auto* extension = xcb_get_extension_data(display_->connection, &xcb_screensaver_id);
                   extension == nullptr || extension->present == 0) {
            display_->failureLogged = true;
            logger_.notice(noDisplayText, StaticText("extension MIT-SCREEN-SAVER absente"));
        } else {
            auto screens = xcb_setup_roots_iterator(xcb_get_setup(display_->connection));
            for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
            if (screens.rem > 0) display_->root = screens.data->root;
        }
    }

    watchLogin();
    if (sessionBus_.isConnected()) watchScreenSavers(sessionBus_);
    else logger_.notice(noSessionBusText);
}

LinuxIdleSession::~LinuxIdleSession() = default;

std::optional<double> LinuxIdleSession::secondsSinceLastInput() const {
    auto& d = *display_;
    if (d.connection == nullptr || d.root == 0) return std::nullopt;
    if (xcb_connection_has_error(d.connection) != 0) {
        if (!d.failureLogged) {
            d.failureLogged = true;
            logger_.notice(noDisplayText, StaticText("connexion perdue"));
        }
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_screensaver_query_info_reply(d.connection, xcb_screensaver_query_info(d.connection, d.root), &error);
    std::free(error);
    if (reply == nullptr) return std::nullopt;
    const double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

bool LinuxIdleSession::hasSettled() const { return pendingAnswers_ == 0; }

void LinuxIdleSession::expectAnswer() { ++pendingAnswers_; }
void LinuxIdleSession::answered() { --pendingAnswers_; }

// Calls made after a connect() are answered after its match rule is in place (one connection's
// messages are handled in order), so an answer means no later signal is missed.
void LinuxIdleSession::watchLogin() {
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        logger_.notice(noSystemBusText);
        return;
    }
    bus.connect(login1, loginPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));

    auto call = QDBusMessage::createMethodCall(login1, loginPath, managerInterface, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    expectAnswer();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            if (isMissingService(reply.error())) logger_.notice(serviceMissingText, login1.toStdString());
            else logger_.notice(sessionUnknownText, reply.error().name().toStdString());
        } else {
            watchSession(reply.value().path());
        }
        answered();
    });
}

void LinuxIdleSession::watchSession(const QString& path) {
    auto bus = QDBusConnection::systemBus();
    // The session's Lock and Unlock signals are requests to a screen locker, not its state: a
    // request that no locker answers would leave the user away for good. LockedHint is the state.
    bus.connect(login1, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));

    // A session already locked or in the background when we start says so now.
    auto call = QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("GetAll"));
    call << sessionInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    expectAnswer();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError()) applySessionProperties(reply.value(), true);
        answered();
    });
}

void LinuxIdleSession::followSessionBus(const QDBusConnection& bus) {
    unwatchScreenSavers();
    // The savers on the lost bus can no longer say they ended: a screen left locked by them
    // would keep the user away for good. Those on the new bus speak from here on.
    freedesktopSaverActive_ = false;
    gnomeSaverActive_ = false;
    updateLocked();
    sessionBus_ = bus;
    if (sessionBus_.isConnected()) watchScreenSavers(sessionBus_);
}

void LinuxIdleSession::unwatchScreenSavers() {
    // Deleted rather than moved: what the lost bus already posted to it goes with it.
    delete saverOwners_;
    saverOwners_ = nullptr;
    for (const auto& saver : screenSavers) {
        const auto slot = saver.service == screenSavers[0].service ? SLOT(onFreedesktopScreenSaverActiveChanged(bool))
                                                                   : SLOT(onGnomeScreenSaverActiveChanged(bool));
        sessionBus_.disconnect(saver.service, saver.path, saver.service, QStringLiteral("ActiveChanged"), this, slot);
    }
}

void LinuxIdleSession::watchScreenSavers(const QDBusConnection& connection) {
    auto bus = connection;
    // A saver that is killed, or whose connection closes, can no longer say it ended: when its
    // name loses that owner, the away it started ends as its ActiveChanged(false) would. A new
    // owner has said nothing yet, and speaks for itself. Made before the calls below, so that
    // their answers also mean this watch is in place.
    saverOwners_ = new QDBusServiceWatcher(this);
    saverOwners_->setConnection(bus);
    for (const auto& saver : screenSavers) saverOwners_->addWatchedService(saver.service);
    connect(saverOwners_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString& oldOwner, const QString& /*newOwner*/) {
                if (oldOwner.isEmpty()) return;
                if (service == screenSavers[0].service) onFreedesktopScreenSaverActiveChanged(false);
                else onGnomeScreenSaverActiveChanged(false);
            });
    for (const auto& saver : screenSavers) {
        const auto slot = saver.service == screenSavers[0].service ? SLOT(onFreedesktopScreenSaverActiveChanged(bool))
                                                                   : SLOT(onGnomeScreenSaverActiveChanged(bool));
        bus.connect(saver.service, saver.path, saver.service, QStringLiteral("ActiveChanged"), this, slot);
        // The signal is followed either way, should the service start later; its absence now is
        // worth one line.
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        call << saver.service;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        expectAnswer();
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service = saver.service](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<bool> reply = *w;
            if (!reply.isError() && !reply.value()) logger_.notice(serviceMissingText, service.toStdString());
            answered();
        });
    }
}

void LinuxIdleSession::applySessionProperties(const QVariantMap& properties, bool initial) {
    // At start only the unusual states are news; afterwards every change is.
    if (auto it = properties.find(QStringLiteral("LockedHint")); it != properties.end()) {
        lockedHint_ = it->toBool();
        updateLocked();
    }
    if (auto it = properties.find(QStringLiteral("Active")); it != properties.end()) {
        const bool active = it->toBool();
        if (!active) emit sessionResignedActive();
        else if (!initial) emit sessionBecameActive();
    }
}

void LinuxIdleSession::onPrepareForSleep(bool sleeping) {
    if (sleeping) emit willSleep();
    else emit didWake();
}

// Locked while the login manager or any screen saver says so; each source sets only its own part.
// Only a change is news: an unlocked session at start, or a state said twice, is not.
void LinuxIdleSession::updateLocked() {
    const bool locked = lockedHint_ || freedesktopSaverActive_ || gnomeSaverActive_;
    if (locked == locked_) return;
    locked_ = locked;
    if (locked) emit screenLocked();
    else emit screenUnlocked();
}

void LinuxIdleSession::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList& /*invalidated*/) {
    // The login manager sends these two with their values.
    if (interface == sessionInterface) applySessionProperties(changed, false);
}

void LinuxIdleSession::onFreedesktopScreenSaverActiveChanged(bool active) {
    freedesktopSaverActive_ = active;
    updateLocked();
}

void LinuxIdleSession::onGnomeScreenSaverActiveChanged(bool active) {
    gnomeSaverActive_ = active;
    updateLocked();
}

} // namespace platform

#include "platform/linux/moc_LinuxIdleSession.cpp"
