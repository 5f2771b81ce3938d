#pragma once

// The running copy's instance lock, kept on its file. A lock file deleted or replaced while the
// copy runs would let a later launch lock a new file there, find the name on the bus held, and
// take the running copy for another program. The folder is watched: when the file there is no
// longer the one locked, the copy locks the file at that path again and writes its id in it. A
// launch that took the new file first lets it go when it cannot take the name, and waits for
// this copy's lock (awaitLockHolder).
#include "platform/InstanceLock.h"
#include "platform/Log.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

namespace quenlot {

class LockFileKeeper final : public QObject {
public:
    // `lock`: this copy's lock of `file`. `retryMs`: the first wait before trying again while
    // another process holds the new file; each failed attempt doubles it, up to 5 s (or up to
    // `retryMs`, when that is longer).
    LockFileKeeper(platform::InstanceLock lock, std::filesystem::path file, platform::Logger logger,
                   int retryMs = 100, QObject* parent = nullptr);

    ~LockFileKeeper() override;

private:
    // A path the watcher watches, and the folder or file that was there when the watch was set,
    // held open so that its identity cannot be taken by another: Qt keeps listing a deleted
    // folder as watched, and its watch hears nothing of a new folder made at the path.
    struct Watch {
        std::filesystem::path path;
        int fd = -1;
        // Whether the watch is on what is at its path now.
        bool isCurrent() const;
    };
    void check();
    void watch();
    bool start(Watch& watch, const std::filesystem::path& path);
    void stop(Watch& watch);

    std::optional<platform::InstanceLock> lock_;
    std::filesystem::path file_;
    platform::Logger logger_;
    QFileSystemWatcher watcher_;
    Watch folder_;
    Watch above_;
    Watch fileWatch_;
    int retryMs_;
    QTimer retry_;
    bool reported_ = false;
};

// A launch that locked a new lock file and found the program's name taken waits here for the
// running copy, whose file was deleted, to lock the new one. It looks at the lock, holding it
// only while it looks, so that the copy can take it meanwhile; between two looks `pause` waits
// a moment and says whether to look again. What it found: the lock's holder, with its id; or the
// lock, when it was free and `claimName` took the program's name with it (the copy had ended);
// or none once `pause` says to stop.
std::optional<platform::InstanceLock::Result> awaitLockHolder(const std::filesystem::path& file,
                                                             const std::function<bool()>& claimName,
                                                             const std::function<bool()>& pause);

} // namespace quenlot
