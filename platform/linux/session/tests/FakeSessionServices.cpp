// quenlot-fake-session: stands in for the login manager on the system bus and for two screen
// savers on the session bus, owning their names, so that signals come from where a client
// expects them. Driven by one command per line on standard input; says "ready" once it owns
// its names and "done <command>" once the bus daemon has what the command sent.
//
//   lock | unlock              the session's Lock / Unlock signals
//   locked-hint 0|1            the session's LockedHint property, announced
//   active 0|1                 the session's Active property, announced
//   sleep | wake               the manager's PrepareForSleep(true / false)
//   screensaver 0|1            org.freedesktop.ScreenSaver.ActiveChanged
//   gnome-screensaver 0|1      org.gnome.ScreenSaver.ActiveChanged
//   release NAME               gives up the session-bus name NAME, as a saver that quits does
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

class Manager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
};

class Session final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint MEMBER lockedHint)
    Q_PROPERTY(bool Active MEMBER active)
public:
    bool lockedHint = false;
    bool active = true;
};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class Fake final : public QObject {
    Q_OBJECT
public:
    Fake()
        : system_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-system"))),
          session_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-session"))) {}

    bool start() {
        if (!system_.isConnected() || !session_.isConnected()) return false;
        if (!system_.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager_, QDBusConnection::ExportAllSlots))
            return false;
        if (!system_.registerObject(sessionPath, &sessionObject_, QDBusConnection::ExportAllProperties)) return false;
        return system_.registerService(QStringLiteral("org.freedesktop.login1")) &&
               session_.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) &&
               session_.registerService(QStringLiteral("org.gnome.ScreenSaver"));
    }

    void run(const std::string& line) {
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const bool flag = space != std::string::npos && line.substr(space + 1) == "1";
        if (verb == "lock" || verb == "unlock") {
            system_.send(QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                                                    verb == "lock" ? QStringLiteral("Lock") : QStringLiteral("Unlock")));
        } else if (verb == "locked-hint") {
            sessionObject_.lockedHint = flag;
            announce(QStringLiteral("LockedHint"), flag);
        } else if (verb == "active") {
            sessionObject_.active = flag;
            announce(QStringLiteral("Active"), flag);
        } else if (verb == "sleep" || verb == "wake") {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
            signal << (verb == "sleep");
            system_.send(signal);
        } else if (verb == "screensaver" || verb == "gnome-screensaver") {
            const bool gnome = verb == "gnome-screensaver";
            auto signal = QDBusMessage::createSignal(
                gnome ? QStringLiteral("/org/gnome/ScreenSaver") : QStringLiteral("/org/freedesktop/ScreenSaver"),
                gnome ? QStringLiteral("org.gnome.ScreenSaver") : QStringLiteral("org.freedesktop.ScreenSaver"),
                QStringLiteral("ActiveChanged"));
            signal << flag;
            session_.send(signal);
        } else if (verb == "release" && space != std::string::npos) {
            if (!session_.unregisterService(QString::fromStdString(line.substr(space + 1)))) {
                say("unknown " + line);
                return;
            }
        } else {
            say("unknown " + line);
            return;
        }
        // A send only queues the message for the connection's own thread: a call answered by the
        // bus daemon on each connection comes after it, so the daemon has passed it on by "done".
        for (auto* bus : {&system_, &session_})
            bus->call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        say("done " + line);
    }

private:
    void announce(const QString& property, bool value) {
        auto signal = QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{property, value}} << QStringList();
        system_.send(signal);
    }

    QDBusConnection system_;
    QDBusConnection session_;
    Manager manager_;
    Session sessionObject_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Fake fake;
    if (!fake.start()) {
        std::fputs("quenlot-fake-session: cannot own the names (are both buses there?)\n", stderr);
        return 1;
    }
    say("ready");

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();  // the test closed our input: done
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty()) fake.run(line);
        }
    });
    return QCoreApplication::exec();
}

#include "FakeSessionServices.moc"
