#pragma once

// Whether the user is at the computer, on a Linux desktop:
// - input idle time from the X server's screen-saver extension, on a small X connection of
//   its own (none without a display);
// - locked while the login manager's session says so (its LockedHint property) or a screen
//   saver is active (ActiveChanged of org.freedesktop.ScreenSaver and org.gnome.ScreenSaver on
//   the session bus, until the saver's name loses the owner that said so); the session's Lock
//   and Unlock signals are requests, not states, and are not followed;
// - sleep and wake from the login manager's PrepareForSleep(true/false);
// - a session that is no longer the active one from the session's Active property.
// A bus or a service that is missing is logged once, and what it would have told never comes.
// When the session bus comes back, the screen savers are followed on its new connection.
#include "platform/IdleSession.h"
#include "platform/linux/SessionBusFollower.h"
#ifndef Q_MOC_RUN
#include "platform/Log.h"
#endif

#include <QStringList>
#include <QVariantMap>

#include <memory>

class QDBusServiceWatcher;

namespace platform {

class LinuxIdleSession final : public IdleSession, public SessionBusFollower {
    Q_OBJECT
public:
    explicit LinuxIdleSession(Logger logger, QObject* parent = nullptr);
    ~LinuxIdleSession() override;

    std::optional<double> secondsSinceLastInput() const override;

    // Every source has answered, or was found missing: from here on no notification is lost.
    bool hasSettled() const;

    void followSessionBus(const QDBusConnection& bus) override;

private slots:
    void onPrepareForSleep(bool sleeping);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);
    void onFreedesktopScreenSaverActiveChanged(bool active);
    void onGnomeScreenSaverActiveChanged(bool active);

private:
    struct Display;
    void watchLogin();
    void watchSession(const QString& path);
    void watchScreenSavers(const QDBusConnection& bus);
    void unwatchScreenSavers();
    void applySessionProperties(const QVariantMap& properties, bool initial);
    void updateLocked();
    void expectAnswer();
    void answered();

    Logger logger_;
    QDBusConnection sessionBus_;
    QDBusServiceWatcher* saverOwners_ = nullptr;  // on sessionBus_, when it is connected
    std::unique_ptr<Display> display_;
    int pendingAnswers_ = 0;
    bool lockedHint_ = false;
    bool freedesktopSaverActive_ = false;
    bool gnomeSaverActive_ = false;
    bool locked_ = false;
};

} // namespace platform
