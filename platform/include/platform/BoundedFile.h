#pragma once

// Files that other programs can put where we read (desktop entries, icons, the autostart
// folder) may be anything: a named pipe, a device, a sparse file of a gigabyte. One is read only
// when it is a regular file no larger than the caller's limit: looked at before it is opened (a
// device is never opened), opened without blocking (a pipe swapped in meanwhile does not hold
// the open), judged again on what was opened, and read no further than the limit whatever its
// size says. The path is opened once, so what is read is what was judged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// What tells one version of a file from another. A file system's clock may be coarser than two
// writes apart, and a copy may keep the old time: the size and the inode tell them apart then.
struct FileStamp {
    std::int64_t modifiedNs = 0;
    std::uintmax_t size = 0;
    std::uintmax_t inode = 0;
    std::uintmax_t device = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what the path leads to, links followed, without opening it; none when it cannot
// be looked at.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

struct BoundedRead {
    enum class Refusal { none, absent, notRegular, tooLarge, unreadable };
    Refusal refusal = Refusal::none;
    std::string bytes;  // the whole file when read
    FileStamp stamp;    // of what was opened (of what was looked at, when refused before)
    int error = 0;      // errno, when unreadable

    explicit operator bool() const { return refusal == Refusal::none; }
    // Why it was not read, for the log: "pas un fichier ordinaire", "trop volumineux"...
    std::string reason() const;
};

BoundedRead readBoundedFile(const std::filesystem::path& path, std::size_t limit);

// A desktop entry (an application's, an autostart one) is a few kilobytes: a larger one is none.
inline constexpr std::size_t largestDesktopEntry = std::size_t(1) << 20;

} // namespace platform
