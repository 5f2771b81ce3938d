#pragma once

// The running copy's instance lock, kept on its file. A lock file deleted or replaced while the
// copy runs would let a later launch lock a new file there, find the name on the bus held, and
// take the running copy for another program. The folder is watched: when the file there is no
// longer the one locked, the copy locks the file at that path again and writes its id in it. A
// launch that took the new file first lets it go when it cannot take the name, and waits for
// this copy's lock.
#include "platform/InstanceLock.h"
#include "platform/Log.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <optional>

namespace quenlot {

class LockFileKeeper final : public QObject {
public:
    // `lock`: this copy's lock of `file`. `retryMs`: the time between two attempts while another
    // process holds the new file for a moment.
    LockFileKeeper(platform::InstanceLock lock, std::filesystem::path file, platform::Logger logger,
                   int retryMs = 100, QObject* parent = nullptr);

private:
    void check();

    std::optional<platform::InstanceLock> lock_;
    std::filesystem::path file_;
    platform::Logger logger_;
    QFileSystemWatcher watcher_;
    int retryMs_;
    QTimer retry_;
    bool reported_ = false;
};

} // namespace quenlot
