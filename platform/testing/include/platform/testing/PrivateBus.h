#pragma once

// A message bus of a test's own: a dbus-daemon started for the test and stopped with it, so that
// names and objects never meet the desktop's. Its configuration (private-bus.conf beside this
// library) reads no service file of the machine: a call to a name that nobody owns fails at once,
// instead of starting whatever the machine's desktop declares for it. Targets that include this
// link platform_private_bus.
#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <utility>

#include <sys/prctl.h>

namespace platform::testing {

// Starts `daemon` as a private session bus whose configuration and socket are in `folder`, a
// folder of the caller's that outlives the daemon. The bus listens at `at` where given (an
// address where it can come back) and starts services only from `services`, a folder of the
// test's own, where given. Returns its address, empty if it did not start.
inline QString startPrivateBus(QProcess& daemon, const QString& folder, const QString& at = {},
                               const QString& services = {}) {
    const QString listen = at.isEmpty() ? QStringLiteral("unix:dir=") + folder : at;
    QString config = QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><include>%1</include><listen>%2</listen>")
                         .arg(QStringLiteral(QUENLOT_PRIVATE_BUS_CONFIG).toHtmlEscaped(), listen.toHtmlEscaped());
    if (!services.isEmpty()) config += QStringLiteral("<servicedir>%1</servicedir>").arg(services.toHtmlEscaped());
    config += QStringLiteral("</busconfig>\n");
    QFile file(folder + QStringLiteral("/bus.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) return {};
    file.close();
    // A test that crashes takes its bus with it, rather than leaving it to the machine.
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(20000)) return {};
    if (!waitUntil([&] { return daemon.canReadLine() || daemon.waitForReadyRead(10) || daemon.state() == QProcess::NotRunning; }))
        return {};
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

class PrivateBus {
public:
    // A bus at `at` (an address, where it can come back), or at one of its own choosing; it
    // starts services from `services` only, where given.
    explicit PrivateBus(const QString& at = {}, const QString& services = {}) {
        if (folder_.isValid()) address_ = startPrivateBus(daemon_, folder_.path(), at, services);
    }
    ~PrivateBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(20000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty if the daemon did not start.
    const QString& address() const { return address_; }
    // The daemon's process, which a test may stop to see what waits on a bus that does not answer.
    pid_t pid() const { return static_cast<pid_t>(daemon_.processId()); }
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
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// Another program's object where one of ours is expected: it hears every call (its member and
// first argument, as text) and answers each with `answer`.
struct AnsweringStandIn final : QDBusVirtualObject {
    explicit AnsweringStandIn(QString answer) : answer(std::move(answer)) {}
    QString answer;
    QStringList heard;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        heard << message.member() + QLatin1Char(' ') + message.arguments().value(0).toString();
        connection.send(message.createReply(QVariantList{answer}));
        return true;
    }
};

// dbus-monitor on a bus, for the messages that match `rule`: a test waits until the bus has
// carried one, as a sign of another process's progress.
class BusMonitor {
public:
    BusMonitor(const QString& address, const QString& rule) {
        process_.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), address, rule});
    }
    // Whether the monitor prints `text` in time; it has started once it tells its own
    // "member=NameLost".
    bool sees(const char* text) {
        return waitUntil([&] {
            process_.waitForReadyRead(10);
            seen_ += process_.readAllStandardOutput();
            return seen_.contains(text);
        });
    }
    const QByteArray& seen() const { return seen_; }

private:
    QProcess process_;
    QByteArray seen_;
};

} // namespace platform::testing
