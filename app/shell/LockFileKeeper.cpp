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
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LockFileKeeper::check);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LockFileKeeper::check);
    watch(false);
}

// The folder, where the file's removal, renaming and making are heard, and the file, where its
// emptying in place is. A watch follows what it watched, not the path: a folder deleted is looked
// for from the folder above until it is made again, and the file is watched anew once `renewed`
// (the watch stays on the deleted file while this copy held it open).
void LockFileKeeper::watch(bool renewed) {
    // Looked at first: Qt warns of every path it is asked to watch and cannot.
    const auto exists = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    };
    const auto folder = file_.parent_path();
    const auto folderName = QString::fromStdString(folder.string());
    const auto aboveName = QString::fromStdString(folder.parent_path().string());
    if (!watcher_.directories().contains(folderName)) {
        if (exists(folder) && watcher_.addPath(folderName)) {
            if (watcher_.directories().contains(aboveName)) watcher_.removePath(aboveName);
        } else if (!watcher_.directories().contains(aboveName) && exists(folder.parent_path())) {
            watcher_.addPath(aboveName);
        }
    }
    const auto fileName = QString::fromStdString(file_.string());
    if (renewed && watcher_.files().contains(fileName)) watcher_.removePath(fileName);
    if (!watcher_.files().contains(fileName) && exists(file_)) watcher_.addPath(fileName);
}

void LockFileKeeper::check() {
    watch(false);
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
        watch(true);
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
