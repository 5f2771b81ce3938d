#include "platform/InstanceLock.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<std::int64_t> readPid(int fd) {
    char buffer[32] = {};
    const auto count = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (count <= 0) return std::nullopt;
    std::int64_t pid = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + count, pid);
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

bool isAlive(std::int64_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Writes this process's id over the last holder's and cuts what is left of a longer one: a
// reader sees one id or the other, never an empty file. No fsync: the file is read through the
// page cache by the processes of this boot only. The error number when it could not be written.
std::optional<int> writePid(int fd) {
    const auto text = std::to_string(::getpid()) + "\n";
    const auto written = ::pwrite(fd, text.data(), text.size(), 0);
    if (written < 0) return errno;
    if (static_cast<std::size_t>(written) != text.size()) return ENOSPC;
    if (::ftruncate(fd, written) != 0) return errno;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> InstanceLock::standardFile(std::string_view bundleIdentifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return std::nullopt;
    return std::filesystem::path(runtime) / (std::string(bundleIdentifier) + ".lock");
}

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& file, std::chrono::milliseconds waitForId) {
    const auto deadline = std::chrono::steady_clock::now() + waitForId;
    for (;;) {
        // Opened anew each time: the holder may have let go of a file that was replaced since.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Failed{file.string() + ": " + std::strerror(errno)};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Held without an id, the lock would turn every later launch away: it is let go.
            if (const auto error = writePid(fd)) {
                ::close(fd);
                return Failed{file.string() + ": " + std::strerror(*error)};
            }
            return InstanceLock(fd, file);
        }
        const int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return Failed{file.string() + ": " + std::strerror(error)};
        }
        auto pid = readPid(fd);
        ::close(fd);
        // The id of a process that has ended was left by the last holder: the one that holds the
        // lock now has not written its own yet.
        if (pid && !isAlive(*pid)) pid.reset();
        if (pid || std::chrono::steady_clock::now() >= deadline) return Held{pid};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        file_ = std::move(other.file_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::runsThisProgram(std::int64_t pid) {
    if (pid <= 0) return false;
    const std::string process = "/proc/" + std::to_string(pid);
    // The executable's file itself, also where it was deleted or replaced since it started; the
    // system shows it only to its owner.
    struct stat owner {}, theirs {}, mine {};
    return ::stat(process.c_str(), &owner) == 0 && owner.st_uid == ::getuid() &&
           ::stat((process + "/exe").c_str(), &theirs) == 0 && ::stat("/proc/self/exe", &mine) == 0 &&
           theirs.st_dev == mine.st_dev && theirs.st_ino == mine.st_ino;
}

bool InstanceLock::isInPlace() const {
    struct stat held {}, there {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::lstat(file_.c_str(), &there) != 0) return false;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

bool InstanceLock::keepId() {
    if (fd_ < 0) return false;
    return readPid(fd_) == ::getpid() || !writePid(fd_);
}

} // namespace platform
