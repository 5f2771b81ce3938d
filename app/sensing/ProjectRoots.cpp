#include "sensing/ProjectRoots.h"

#include "ContextCore/ProjectResolver.h"

#include <functional>
#include <iterator>
#include <mutex>
#include <set>

namespace quenlot {

namespace {

namespace fs = std::filesystem;

// A plain path without dot segments or a trailing separator ("/" stays "/").
fs::path plain(fs::path path) {
    auto text = path.lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

} // namespace

// Walks whose thread is still running after its caller gave up. Another walk of the same folder
// would only hang beside it, so the folder is a miss until the first one ends.
struct ProjectRoots::Walks {
    std::mutex mutex;
    std::set<std::string> running;
    std::set<std::string> stuck;
};

ProjectRoots::ProjectRoots(const platform::FileSystem& files, platform::Scheduler& scheduler,
                           platform::SerialWorker::Mode mode, platform::Duration deadline)
    : files_(files), home_(plain(files.homeDirectory())), deadline_(deadline), walks_(std::make_shared<Walks>()),
      worker_("ProjectRoots", scheduler, mode) {}

ProjectRoots::~ProjectRoots() = default;

std::optional<fs::path> ProjectRoots::walk(const platform::FileSystem& files, fs::path folder, const fs::path& home) {
    std::optional<fs::path> root;
    for (; folder != "/"; folder = folder.parent_path()) {
        if (folder == home) break;
        // "/" counts as a component, so "/home" has two and is never examined.
        if (std::distance(folder.begin(), folder.end()) < 3) break;
        // Network folders are walked like any other: a home folder on NFS or SMB holds projects
        // too, and a mount that never answers only costs this worker its deadline.
        if (files.exists(folder / markers[0])) {
            root = folder;
            break;
        }
        if (!root) {
            for (auto manifest = markers.begin() + 1; manifest != markers.end(); ++manifest) {
                if (files.exists(folder / *manifest)) {
                    root = folder;  // provisional: a checkout higher up still wins
                    break;
                }
            }
        }
    }
    return root;
}

platform::Task<std::optional<Url>> ProjectRoots::root(Url document) {
    if (!document.isFileUrl()) co_return std::nullopt;
    const auto path = plain(document.standardizedFileUrl().filePath());
    if (!path.is_absolute()) co_return std::nullopt;
    const auto folder = path == "/" ? path : path.parent_path();
    const auto key = folder.string();
    // A copy: QCoro's co_return moves from an lvalue it is given, which would empty the cache.
    if (auto cached = cache_.find(key); cached != cache_.end()) co_return std::optional<Url>(cached->second);
    {
        std::lock_guard lock(walks_->mutex);
        if (walks_->stuck.contains(key)) co_return std::nullopt;
    }

    // Named before it is awaited: g++ 12 destroys a capturing lambda that is a temporary of a
    // co_await expression twice.
    std::function<std::optional<fs::path>()> job = [&files = files_, walks = walks_, folder, home = home_, key] {
        {
            std::lock_guard lock(walks->mutex);
            walks->running.insert(key);
        }
        auto found = walk(files, folder, home);
        std::lock_guard lock(walks->mutex);
        walks->running.erase(key);
        walks->stuck.erase(key);
        return found;
    };
    auto answer = co_await worker_.call<std::optional<fs::path>>(deadline_, std::move(job));
    if (!answer) {
        std::lock_guard lock(walks_->mutex);
        if (walks_->running.contains(key)) walks_->stuck.insert(key);
        co_return std::nullopt;
    }
    std::optional<Url> found;
    if (*answer) found = Url::fileUrl((*answer)->string());
    cache_.emplace(key, found);
    co_return found;
}

platform::Task<std::optional<std::string>> ProjectRoots::project(ContextInfo context,
                                                                 std::unordered_set<std::string> userFolderNames) {
    std::optional<Url> found;
    if (context.documentURL && context.documentURL->isFileUrl()) found = co_await root(*context.documentURL);
    co_return ProjectResolver::resolve(context, [&found](const Url&) { return found; }, userFolderNames);
}

} // namespace quenlot
