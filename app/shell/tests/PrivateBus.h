#pragma once

// A session bus of the test's own: a dbus-daemon started for the test and stopped with it, so
// that names and objects never meet the desktop's.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace quenlot::testing {

class PrivateBus {
public:
    // A bus at `at` (an address, where it can come back), or at one of its own choosing.
    explicit PrivateBus(const QString& at = {}) {
        QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (!at.isEmpty()) arguments << QStringLiteral("--address=") + at;
        daemon_.start(QStringLiteral("dbus-daemon"), arguments);
        if (daemon_.waitForStarted(20000) && daemon_.waitForReadyRead(20000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(20000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }
    // The daemon ends as a crashed bus does, its connections left to find out.
    void kill() {
        daemon_.kill();
        daemon_.waitForFinished(20000);
    }
    // A new connection of its own to the bus.
    QDBusConnection connect() {
        names_ << QUuid::createUuid().toString();
        return QDBusConnection::connectToBus(address_, names_.back());
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace quenlot::testing
