#include "shell/LockFileKeeper.h"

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
    // The folder, not the file: its entries' removal, renaming and making are heard, and the
    // watch outlives the file.
    watcher_.addPath(QString::fromStdString(file_.parent_path().string()));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LockFileKeeper::check);
}

void LockFileKeeper::check() {
    if (lock_->isInPlace()) return;
    auto attempt = platform::InstanceLock::acquire(file_, std::chrono::milliseconds(0));
    if (auto* taken = std::get_if<platform::InstanceLock>(&attempt)) {
        lock_ = std::move(*taken);
        reported_ = false;
        retry_.setInterval(retryMs_ / 2);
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
    if (!retry_.isActive()) retry_.start(std::min(retry_.interval() * 2, 5000));
}

} // namespace quenlot
