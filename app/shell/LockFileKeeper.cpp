#include "shell/LockFileKeeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

namespace quenlot {

LockFileKeeper::LockFileKeeper(platform::InstanceLock lock, std::filesystem::path file, platform::Logger logger,
                               int retryMs, QObject* parent)
    : QObject(parent), lock_(std::move(lock)), file_(std::move(file)), logger_(std::move(logger)), retryMs_(std::max(2, retryMs)) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs_ / 2);
    connect(&retry_, &QTimer::timeout, this, &LockFileKeeper::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LockFileKeeper::check);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LockFileKeeper::check);
    watch();
}

LockFileKeeper::~LockFileKeeper() {
    stop(folder_);
    stop(above_);
    stop(fileWatch_);
}

bool LockFileKeeper::Watch::isCurrent() const {
    struct stat watched {}, there {};
    return fd >= 0 && ::fstat(fd, &watched) == 0 && ::stat(path.c_str(), &there) == 0 &&
           watched.st_dev == there.st_dev && watched.st_ino == there.st_ino;
}

bool LockFileKeeper::start(Watch& watch, const std::filesystem::path& path) {
    // Opened first: Qt warns of every path it is asked to watch and cannot.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    watch.path = path;
    if (!watcher_.addPath(QString::fromStdString(path.string()))) {
        ::close(fd);
        return false;
    }
    watch.fd = fd;
    return true;
}

void LockFileKeeper::stop(Watch& watch) {
    if (watch.fd < 0) return;
    watcher_.removePath(QString::fromStdString(watch.path.string()));
    ::close(watch.fd);
    watch.fd = -1;
}

// The folder, where the file's removal, renaming and making are heard, and the file, where its
// emptying in place is. A watch follows what it watched, not the path: each is set again on what
// is there now, a folder deleted being looked for from the folder above until it is made again.
void LockFileKeeper::watch() {
    const auto folder = file_.parent_path();
    if (!folder_.isCurrent()) {
        stop(folder_);
        start(folder_, folder);
    }
    if (folder_.isCurrent()) {
        stop(above_);
    } else if (!above_.isCurrent()) {
        stop(above_);
        start(above_, folder.parent_path());
    }
    if (!fileWatch_.isCurrent()) {
        stop(fileWatch_);
        start(fileWatch_, file_);
    }
}

void LockFileKeeper::check() {
    watch();
    if (lock_->isInPlace()) {
        if (!lock_->keepId() && !reported_) {
            reported_ = true;
            logger_.error("Fichier de verrou vidé, identifiant impossible à réécrire");
        }
        return;
    }
    auto attempt = platform::InstanceLock::acquire(file_, std::chrono::milliseconds(0));
    if (auto* taken = std::get_if<platform::InstanceLock>(&attempt)) {
        lock_ = std::move(*taken);
        reported_ = false;
        retry_.setInterval(retryMs_ / 2);
        watch();
        logger_.notice("Fichier de verrou remplacé : verrou repris sur le nouveau fichier");
        return;
    }
    // A launch holds the new file for a moment, or it cannot be made now: again shortly.
    if (!reported_) {
        reported_ = true;
        if (const auto* failed = std::get_if<platform::InstanceLock::Failed>(&attempt))
            logger_.error("Fichier de verrou remplacé, reprise impossible : %{public}s", failed->reason);
        else
            logger_.notice("Fichier de verrou remplacé et tenu par un autre processus : nouvel essai");
    }
    // Slower each time: another copy that took the new file while the bus was away keeps it.
    if (!retry_.isActive()) retry_.start(std::min(retry_.interval() * 2, std::max(5000, retryMs_)));
}

std::optional<platform::InstanceLock::Result> awaitLockHolder(const std::filesystem::path& file,
                                                             const std::function<bool()>& claimName,
                                                             const std::function<bool()>& pause) {
    for (;;) {
        {
            auto look = platform::InstanceLock::acquire(file, std::chrono::milliseconds(0));
            if (const auto* held = std::get_if<platform::InstanceLock::Held>(&look); held && held->pid) return look;
            if (std::holds_alternative<platform::InstanceLock>(look) && claimName()) return look;
            // Free, or held by a process still unnamed: a lock taken for the look is let go here,
            // before the pause, in which the running copy takes it.
        }
        if (!pause()) return std::nullopt;
    }
}

} // namespace quenlot
