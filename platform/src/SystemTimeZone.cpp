#include "platform/SystemTimeZone.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <fstream>

#include <cerrno>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {
// What replaces, rewrites or removes a file in a folder; the date settings replace the link.
constexpr std::uint32_t fileChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
// After these the watch no longer tells about every change.
constexpr std::uint32_t watchLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
} // namespace

SystemTimeZone::SystemTimeZone(fs::path localtime, fs::path timezoneFile)
    : localtime_(std::move(localtime)), timezoneFile_(std::move(timezoneFile)) {
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) return;
    for (const auto* file : {&localtime_, &timezoneFile_}) {
        const fs::path folder = file->has_parent_path() ? file->parent_path() : fs::path(".");
        if (::inotify_add_watch(watch_, folder.c_str(), fileChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
            stopWatching();
            return;
        }
    }
}

SystemTimeZone::~SystemTimeZone() { stopWatching(); }

void SystemTimeZone::stopWatching() {
    if (watch_ >= 0) ::close(watch_);
    watch_ = -1;
}

bool SystemTimeZone::watchSawChange() {
    const auto localtimeName = localtime_.filename().string();
    const auto timezoneName = timezoneFile_.filename().string();
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(watch_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length < 0 && errno == EAGAIN) return changed;
        if (length <= 0) {
            stopWatching();
            return true;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & watchLost) {
                stopWatching();
                return true;
            }
            const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
            if (name == localtimeName || name == timezoneName) changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::optional<std::string> SystemTimeZone::fromLinkTarget(std::string_view target) {
    constexpr std::string_view marker = "zoneinfo/";
    const auto at = target.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    auto zone = target.substr(at + marker.size());
    for (std::string_view prefix : {"posix/", "right/"}) {
        if (zone.starts_with(prefix)) zone.remove_prefix(prefix.size());
    }
    if (zone.empty()) return std::nullopt;
    return std::string(zone);
}

SystemTimeZone::Status SystemTimeZone::statusOf(const fs::path& path) {
    struct stat st {};
    // The link itself: rewriting it is the change to notice.
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {true,
            static_cast<long long>(st.st_dev),
            static_cast<long long>(st.st_ino),
            static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::optional<std::string> SystemTimeZone::read() const {
    std::error_code error;
    const auto target = fs::read_symlink(localtime_, error);
    if (!error) {
        if (auto zone = fromLinkTarget(target.string())) return zone;
    }
    std::ifstream file(timezoneFile_);
    std::string line;
    if (file && std::getline(file, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

std::optional<std::string> SystemTimeZone::identifier() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (watch_ >= 0) {
        const bool changed = watchSawChange();
        if (watch_ >= 0) {
            if (!known_ || changed) {
                known_ = true;
                identifier_ = read();
            }
            return identifier_;
        }
        known_ = false;  // the watch was given up: compare the status from now on
    }
    const auto localtime = statusOf(localtime_);
    const auto timezone = statusOf(timezoneFile_);
    if (!known_ || localtime != localtimeStatus_ || timezone != timezoneStatus_) {
        known_ = true;
        localtimeStatus_ = localtime;
        timezoneStatus_ = timezone;
        identifier_ = read();
    }
    return identifier_;
}

} // namespace platform
