#include "platform/SystemTimeZone.h"

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

SystemTimeZone::SystemTimeZone(fs::path localtime, fs::path timezoneFile)
    : localtime_(std::move(localtime)), timezoneFile_(std::move(timezoneFile)) {}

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
