#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

FileStamp stampFrom(const struct stat& info) {
    return {std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, std::uintmax_t(info.st_size),
            std::uintmax_t(info.st_ino), std::uintmax_t(info.st_dev)};
}

BoundedRead refused(BoundedRead::Refusal refusal, int error = 0) {
    BoundedRead read;
    read.refusal = refusal;
    read.error = error;
    return read;
}

BoundedRead failed(int error) {
    return refused(error == ENOENT || error == ENOTDIR ? BoundedRead::Refusal::absent : BoundedRead::Refusal::unreadable,
                   error);
}

} // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return stampFrom(info);
}

std::string BoundedRead::reason() const {
    switch (refusal) {
    case Refusal::none: return {};
    case Refusal::absent: return "absent";
    case Refusal::notRegular: return "pas un fichier ordinaire";
    case Refusal::tooLarge: return "trop volumineux";
    case Refusal::unreadable: return "illisible (" + std::system_category().message(error) + ")";
    }
    return {};
}

BoundedRead readBoundedFile(const std::filesystem::path& path, std::size_t limit) {
    // Looked at first: opening a device may do something of its own, even without blocking.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return refused(BoundedRead::Refusal::notRegular);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return refused(BoundedRead::Refusal::notRegular);
    BoundedRead read;
    read.stamp = stampFrom(info);
    if (std::uintmax_t(info.st_size) > limit) {
        read.refusal = BoundedRead::Refusal::tooLarge;
        return read;
    }
    read.bytes.reserve(std::size_t(info.st_size));
    // A file that grows while it is read is cut off one byte past the limit, and refused.
    std::array<char, 65536> buffer{};
    while (read.bytes.size() <= limit) {
        const std::size_t wanted = std::min(buffer.size(), limit + 1 - read.bytes.size());
        const ssize_t n = ::read(fd, buffer.data(), wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) return read;
        read.bytes.append(buffer.data(), std::size_t(n));
    }
    read.bytes.clear();
    read.refusal = BoundedRead::Refusal::tooLarge;
    return read;
}

} // namespace platform
