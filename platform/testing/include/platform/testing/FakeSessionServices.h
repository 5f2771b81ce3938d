#pragma once

// For desktop tests: the stand-in login manager and screen savers (quenlot-fake-session),
// started on the headless desktop's private buses and driven one command at a time.
#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <string>

namespace platform::testing {

class FakeSessionServices {
public:
    // `program` is the path of quenlot-fake-session.
    explicit FakeSessionServices(const QString& program) {
        process_.setProgram(program);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        ready_ = process_.waitForStarted() && waitForLine("ready");
    }
    FakeSessionServices(const FakeSessionServices&) = delete;
    FakeSessionServices& operator=(const FakeSessionServices&) = delete;
    ~FakeSessionServices() {
        process_.closeWriteChannel();  // the end of its input ends it
        if (!process_.waitForFinished(10000)) process_.kill();
    }

    // It owns its names on both buses.
    bool isReady() const { return ready_; }

    // Sends one command ("lock", "sleep", "active 0"...) and waits until what it sent has
    // reached this process's own connections to both buses: its signals are then among this
    // thread's posted events, before those of any later command. Signals on the two buses have
    // no order between them otherwise.
    bool send(const std::string& command) {
        process_.write(QByteArray::fromStdString(command + "\n"));
        if (!waitForLine("done " + command)) return false;
        // The daemon passed them on before it answers this call, which comes after them.
        for (auto bus : {QDBusConnection::systemBus(), QDBusConnection::sessionBus()}) {
            if (bus.isConnected())
                bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        }
        return true;
    }

    // Ends it at once, as a crash or kill -9 would: its names lose their owner.
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    bool waitForLine(const std::string& wanted) {
        return waitUntil([&] {
            while (process_.canReadLine()) {
                if (process_.readLine().trimmed().toStdString() == wanted) return true;
            }
            process_.waitForReadyRead(20);
            return false;
        });
    }

    QProcess process_;
    bool ready_ = false;
};

} // namespace platform::testing
