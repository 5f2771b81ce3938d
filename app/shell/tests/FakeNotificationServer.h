#pragma once

// The desktop's notification server as far as do-not-disturb goes: its "Inhibited" property,
// announced with PropertiesChanged when the test changes it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quenlot::testing {

class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllProperties);
        bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    bool inhibited() const { return inhibited_; }
    void setInhibited(bool value) {
        inhibited_ = value;
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.Notifications") << QVariantMap{{QStringLiteral("Inhibited"), value}}
               << QStringList();
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
    bool inhibited_ = false;
};

} // namespace quenlot::testing
