#include "update/Installer.h"
#include "update/FileCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quenlot::update {

namespace fs = std::filesystem;
using files::syncFolder;
using files::systemError;

namespace {

constexpr std::string_view updatedMarker = ".quenlot-updated";

std::string copyName(const Installation& installation) { return installation.folder.filename().string(); }

} // namespace

std::optional<Installation> Installation::ofExecutable(const fs::path& executable, std::string version) {
    std::error_code error;
    const auto program = fs::canonical(executable, error);
    if (error || program.parent_path().filename() != "bin") return std::nullopt;
    const auto folder = program.parent_path().parent_path();
    if (!fs::is_regular_file(folder / selfUpdateMarker, error)) return std::nullopt;
    return Installation{folder, fs::path("bin") / program.filename(), std::move(version)};
}

std::optional<fs::path> standardCacheFolder(std::string_view bundleIdentifier) {
    fs::path base;
    // The XDG base-directory rules: a relative XDG_CACHE_HOME is invalid and ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = fs::path(home) / ".cache";
    } else {
        return std::nullopt;
    }
    return base / std::string(bundleIdentifier) / "updates";
}

bool preparePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) return false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat existing{};
    if (::lstat(folder.c_str(), &existing) != 0 || !S_ISDIR(existing.st_mode) || existing.st_uid != ::getuid()) {
        return false;
    }
    return (existing.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

std::optional<fs::path> makeStagingFolder(const Installation& installation) {
    auto pattern = (installation.folder.parent_path() / ("." + copyName(installation) + ".update-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

fs::path previousCopyPath(const Installation& installation) {
    return installation.folder.parent_path() / ("." + copyName(installation) + ".previous");
}

void removeStaleStagingFolders(const Installation& installation) {
    const auto prefix = "." + copyName(installation) + ".update-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(installation.folder.parent_path(), error)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.is_directory(error) && !entry.is_symlink(error)) {
            fs::remove_all(entry.path(), error);
        }
    }
}

bool writeUpdateMarker(const fs::path& staging, std::string_view fromVersion) {
    const auto path = staging / updatedMarker;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string text(fromVersion);
    text += '\n';
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written && syncFolder(staging);
}

bool consumeUpdateMarker(const Installation& installation) {
    std::error_code error;
    if (!fs::remove(installation.folder / updatedMarker, error) || error) return false;
    syncFolder(installation.folder);
    // The new copy runs: the old one is no longer needed to go back.
    fs::remove_all(previousCopyPath(installation), error);
    return true;
}

std::optional<std::string> installStagedCopy(const fs::path& staging, const Installation& installation) {
    const auto& folder = installation.folder;
    const auto parent = folder.parent_path();
    const auto previous = previousCopyPath(installation);

    struct stat current{};
    if (::stat(folder.c_str(), &current) != 0) return "the installed copy is missing: " + systemError(errno);
    if (::chmod(staging.c_str(), current.st_mode & 0777) != 0) return systemError(errno);
    // An old copy kept by an earlier update whose new copy never started since.
    std::error_code error;
    fs::remove_all(previous, error);

    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
        // The staging name now holds the old copy. Should this rename fail, the old copy is
        // removed as a stale staging folder at the next start, which is all that is lost.
        ::rename(staging.c_str(), previous.c_str());
        syncFolder(parent);
        return std::nullopt;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return systemError(errno);

    // A file system without atomic exchange: two renames, undone if the second fails.
    if (::rename(folder.c_str(), previous.c_str()) != 0) return systemError(errno);
    if (::rename(staging.c_str(), folder.c_str()) != 0) {
        const int failure = errno;
        ::rename(previous.c_str(), folder.c_str());
        syncFolder(parent);
        return systemError(failure);
    }
    syncFolder(parent);
    return std::nullopt;
}

} // namespace quenlot::update
