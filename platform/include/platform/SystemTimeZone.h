#pragma once

// The time zone the system is set to now. The process's TZ, when set, is the process's choice
// and stays; otherwise the zone follows /etc/localtime (the link the desktop's date settings
// rewrite), else /etc/timezone, so a change made while the program runs shows at the next
// read. Reading is cheap: their folders are watched (inotify), and the files are read again
// only after a change to one of them; where no watch can be set, their status is compared at
// each read instead.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SystemTimeZone {
public:
    explicit SystemTimeZone(std::filesystem::path localtime = "/etc/localtime",
                            std::filesystem::path timezoneFile = "/etc/timezone");
    ~SystemTimeZone();
    SystemTimeZone(const SystemTimeZone&) = delete;
    SystemTimeZone& operator=(const SystemTimeZone&) = delete;

    // The IANA identifier ("Europe/Paris"); none when TZ is set or the files name no zone.
    std::optional<std::string> identifier();

    // The zone a link target names: what follows "zoneinfo/", without a "posix/" or "right/"
    // prefix ("/usr/share/zoneinfo/Europe/Paris" is "Europe/Paris").
    static std::optional<std::string> fromLinkTarget(std::string_view target);

private:
    struct Status {
        bool exists = false;
        long long device = 0;
        long long inode = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
        bool operator==(const Status&) const = default;
    };
    static Status statusOf(const std::filesystem::path& path);
    std::optional<std::string> read() const;
    // Whether the watch saw a change to either file since the last call. Gives the watch up,
    // and answers true, when it can no longer tell (events lost, a folder gone).
    bool watchSawChange();
    void stopWatching();

    std::filesystem::path localtime_;
    std::filesystem::path timezoneFile_;
    std::mutex mutex_;
    bool known_ = false;
    Status localtimeStatus_;
    Status timezoneStatus_;
    std::optional<std::string> identifier_;
    int watch_ = -1;  // the inotify descriptor; -1 compares the files' status at each read
};

} // namespace platform
