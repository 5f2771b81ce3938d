#pragma once

// A folder in which no file can be made or renamed, for as long as the object lives, even by
// root, which the folder's mode does not stop: marked immutable where the file system allows
// it (ext4, tmpfs, with the right to), else made read-only by its mode, which stops any other
// user. Tests run as root and as users, so they check holds() and skip where neither works.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform::testing {

class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        immutable_ = setImmutable(true);
        std::error_code error;
        if (!immutable_) {
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, error);
        }
        const auto probe = folder_ / ".unwritable-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        holds_ = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    // Writable again, so that the test's folders can be removed.
    ~UnwritableFolder() {
        if (immutable_) {
            setImmutable(false);
        } else {
            std::error_code error;
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
        }
    }

    // False where neither way stops this process from making a file there.
    bool holds() const { return holds_; }

private:
    bool setImmutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path folder_;
    bool immutable_ = false;
    bool holds_ = false;
};

} // namespace platform::testing
