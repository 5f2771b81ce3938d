#pragma once

// One running copy of the program per user: an exclusive lock on a file of the user's own
// runtime folder, held for the life of the process and released by the system when the process
// ends, however it ends. The holder writes its process id in the file right after taking it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

class InstanceLock {
public:
    // Another process holds the lock; its process id when it wrote one.
    struct Held {
        std::optional<std::int64_t> pid;
    };
    // The lock file could not be made, locked, or given this process's id.
    struct Failed {
        std::string reason;
    };
    using Result = std::variant<InstanceLock, Held, Failed>;

    // How long a launch waits for a holder that has not written its id yet: the running copy
    // writes it right after taking the lock, so a holder still silent by then names no one.
    static constexpr std::chrono::milliseconds idWait{3000};

    // "<bundle identifier>.lock" in $XDG_RUNTIME_DIR (an absolute one only); none without it.
    static std::optional<std::filesystem::path> standardFile(std::string_view bundleIdentifier);

    // Takes the lock of `file`, made with mode 0600 when missing; a symbolic link in its place
    // is refused. On success the file holds this process's id; an id that could not be written
    // fails, with the lock let go. When another process holds the lock without a live id in the
    // file (it has just taken it), this waits up to `waitForId` for its id, or for the lock to
    // be let go.
    static Result acquire(const std::filesystem::path& file, std::chrono::milliseconds waitForId = idWait);

    // Whether process `pid` runs this process's own executable, as this user: a copy whose lock
    // file went with its folder holds the program's name still, and is known by it until it
    // locks the new file.
    static bool runsThisProgram(std::int64_t pid);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases the lock.
    ~InstanceLock();

    // Whether the file at the lock's path is still the one locked: false once it was deleted or
    // replaced, when a later launch would lock a new file there and not see this holder.
    bool isInPlace() const;
    // Writes this process's id in the file again where it no longer names it (emptied or written
    // over in place, when later launches would find no one named); false when it cannot.
    bool keepId();

private:
    InstanceLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
    int fd_ = -1;
    std::filesystem::path file_;
};

} // namespace platform
