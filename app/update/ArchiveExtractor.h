#pragma once

// Unpacks a verified update archive (tar; plain, gzip or xz) into an empty folder of ours, a
// bounded amount of work per step so the GUI thread keeps answering. Every entry is checked
// before anything is written for it:
//   - its path is relative, without "..", empty or "." parts (a leading "./" is allowed);
//   - it is a regular file, a folder, or a symbolic link whose target is a relative path going
//     only down from the link's own folder (no "..", not absolute);
//   - it is never written through a link, and never replaces an earlier entry;
//   - hard links, devices, FIFOs and sockets are refused.
// Files get mode 0755 when the archive marks them executable, else 0644; folders 0755; no
// set-user-ID, set-group-ID or sticky bit survives. Every file and folder is synced to disk.
// What it unpacks is bounded by the archive's own length: at most `unpackedFactor` times it in
// file contents (plus a small allowance), and at most one entry per `bytesPerEntry` of it (plus
// an allowance), so a small archive cannot fill the disk or the folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct archive;

namespace quenlot::update {

// The path an entry's name stands for inside the destination; none when it is not safe.
std::optional<std::filesystem::path> safeEntryPath(std::string_view name);
// Whether a symbolic link may point at `target`: a relative path that only goes down.
bool isSafeLinkTarget(std::string_view target);

class ArchiveExtractor {
public:
    enum class Status { more, done, failed };
    enum class Failure { none, unsafeEntry, unreadable, io };

    static constexpr std::uint64_t unpackedFactor = 16;
    static constexpr std::uint64_t unpackedAllowance = 16ULL << 20;
    static constexpr std::uint64_t bytesPerEntry = 64;
    static constexpr std::uint64_t entryAllowance = 256;

    // `destination` must be an existing, empty folder that only we write to.
    ArchiveExtractor(std::filesystem::path archive, std::filesystem::path destination);
    // Reads the archive from this descriptor (the file that was downloaded and hashed, never
    // reopened by its name), from its start; the extractor owns and closes it.
    ArchiveExtractor(int archive, std::filesystem::path destination);
    ~ArchiveExtractor();
    ArchiveExtractor(const ArchiveExtractor&) = delete;
    ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

    // Does some of the work: at most about `budget` bytes of file contents.
    Status step(std::uint64_t budget = 4ULL << 20);
    // Share of the archive read so far, 0 to 1.
    double progress() const;
    Failure failure() const { return failure_; }
    // What went wrong, for the developer's log: the entry's name and the reason.
    const std::string& failureDetail() const { return detail_; }

private:
    Status fail(Failure failure, std::string detail);
    Status beginEntry();
    Status copyData(std::uint64_t budget);
    // Makes the folders above an entry; a failure when one of them is not a folder.
    std::optional<Failure> ensureParents(const std::filesystem::path& relative);
    bool throughLink(const std::filesystem::path& relative) const;
    Status finish();

    std::filesystem::path archivePath_;
    std::filesystem::path destination_;
    std::uint64_t archiveSize_ = 0;
    int archiveFd_ = -1;
    std::uint64_t unpacked_ = 0;
    std::uint64_t entries_ = 0;
    archive* reader_ = nullptr;
    int file_ = -1;  // the regular file being written
    std::string fileName_;
    unsigned fileMode_ = 0644;
    std::vector<char> buffer_;
    std::vector<std::filesystem::path> links_;    // relative paths of the links made
    std::vector<std::filesystem::path> folders_;  // folders made, to sync at the end
    Failure failure_ = Failure::none;
    std::string detail_;
    bool done_ = false;
};

} // namespace quenlot::update
