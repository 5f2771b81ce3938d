#pragma once

// Programs that a desktop test starts and always stops again, by their own process handle.
#include "platform/testing/Wait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace platform::atspi::testing {

class Programs {
public:
    Programs() = default;
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;
    ~Programs() {
        for (auto& process : processes_) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Null when the program is not installed or does not start.
    QProcess* start(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        const auto path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return nullptr;
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(path, arguments);
        if (!process->waitForStarted(20000)) return nullptr;
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace platform::atspi::testing
