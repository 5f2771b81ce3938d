#pragma once

// One running copy of the program per user: an exclusive lock on a file of the user's own
// runtime folder, held for the life of the process and released by the system when the process
// ends, however it ends.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class InstanceLock {
public:
    // Another process holds the lock; its process id when it wrote one.
    struct Held {
        std::optional<std::int64_t> pid;
    };
    // The lock file could not be made or locked.
    struct Failed {
        std::string reason;
    };
    using Result = std::variant<InstanceLock, Held, Failed>;

    // "<bundle identifier>.lock" in $XDG_RUNTIME_DIR (an absolute one only); none without it.
    static std::optional<std::filesystem::path> standardFile(std::string_view bundleIdentifier);

    // Takes the lock of `file`, made with mode 0600 when missing; a symbolic link in its place
    // is refused. On success the file holds this process's id.
    static Result acquire(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases the lock.
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace platform
