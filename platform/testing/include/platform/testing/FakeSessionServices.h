#pragma once

// For desktop tests: the stand-in login manager and screen savers (quenlot-fake-session),
// started on the headless desktop's private buses and driven one command at a time.
#include "platform/testing/Wait.h"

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

    // Sends one command ("lock", "sleep", "active 0"...) and waits until it went out.
    bool send(const std::string& command) {
        process_.write(QByteArray::fromStdString(command + "\n"));
        return waitForLine("done " + command);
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
