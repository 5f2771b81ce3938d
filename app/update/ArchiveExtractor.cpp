#include "update/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace quenlot::update {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto at = text.find('/', from);
        const auto end = at == std::string_view::npos ? text.size() : at;
        parts.push_back(text.substr(from, end - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return parts;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::string systemError(int error) { return std::generic_category().message(error); }

} // namespace

std::optional<fs::path> safeEntryPath(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    auto parts = components(name);
    // A folder's name may end in "/"; archivers often write "./bin/quenlot".
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    const auto first = std::ranges::find_if(parts, [](std::string_view part) { return part != "."; });
    fs::path path;
    for (auto it = first; it < parts.end(); ++it) {
        if (it->empty() || *it == "." || *it == "..") return std::nullopt;
        path /= fs::path(std::string(*it));
    }
    return path;
}

bool isSafeLinkTarget(std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    return std::ranges::none_of(components(target), [](std::string_view part) { return part.empty() || part == ".."; });
}

ArchiveExtractor::ArchiveExtractor(fs::path archive, fs::path destination)
    : archivePath_(std::move(archive)), destination_(std::move(destination)) {}

ArchiveExtractor::ArchiveExtractor(int archive, std::filesystem::path destination)
    : destination_(std::move(destination)), archiveFd_(archive) {}

ArchiveExtractor::~ArchiveExtractor() {
    if (file_ >= 0) ::close(file_);
    if (archiveFd_ >= 0) ::close(archiveFd_);
    if (reader_ != nullptr) archive_read_free(reader_);
}

ArchiveExtractor::Status ArchiveExtractor::fail(Failure failure, std::string detail) {
    failure_ = failure;
    detail_ = std::move(detail);
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    return Status::failed;
}

double ArchiveExtractor::progress() const {
    if (done_) return 1.0;
    if (reader_ == nullptr || archiveSize_ == 0) return 0.0;
    const auto read = static_cast<double>(archive_filter_bytes(reader_, -1));
    return std::clamp(read / static_cast<double>(archiveSize_), 0.0, 1.0);
}

ArchiveExtractor::Status ArchiveExtractor::step(std::uint64_t budget) {
    if (done_) return Status::done;
    if (failure_ != Failure::none) return Status::failed;
    if (reader_ == nullptr) {
        if (archiveFd_ >= 0) {
            struct stat info {};
            if (::fstat(archiveFd_, &info) != 0 || !S_ISREG(info.st_mode) || ::lseek(archiveFd_, 0, SEEK_SET) != 0)
                return fail(Failure::unreadable, systemError(errno));
            archiveSize_ = static_cast<std::uint64_t>(info.st_size);
        } else {
            std::error_code error;
            archiveSize_ = fs::file_size(archivePath_, error);
            if (error) return fail(Failure::unreadable, error.message());
        }
        reader_ = archive_read_new();
        if (reader_ == nullptr) return fail(Failure::io, "out of memory");
        archive_read_support_format_tar(reader_);
        archive_read_support_filter_gzip(reader_);
        archive_read_support_filter_xz(reader_);
        const int opened = archiveFd_ >= 0 ? archive_read_open_fd(reader_, archiveFd_, 64 * 1024)
                                           : archive_read_open_filename(reader_, archivePath_.c_str(), 64 * 1024);
        if (opened != ARCHIVE_OK) {
            return fail(Failure::unreadable, archive_error_string(reader_) ? archive_error_string(reader_) : "");
        }
    }
    // An entry without contents still costs something, so a step never makes endless folders.
    constexpr std::uint64_t entryCost = 4096;
    std::uint64_t spent = 0;
    while (spent < budget) {
        if (file_ >= 0) {
            const auto status = copyData(budget - spent);
            if (status != Status::more) return status;
            spent = budget;  // copyData used its share or finished the file; either ends the step
        } else {
            const auto status = beginEntry();
            if (status != Status::more) return status;
            spent += entryCost;
        }
    }
    return Status::more;
}

ArchiveExtractor::Status ArchiveExtractor::beginEntry() {
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(reader_, &entry);
    if (result == ARCHIVE_EOF) return finish();
    if (result < ARCHIVE_WARN) {
        const char* message = archive_error_string(reader_);
        return fail(Failure::unreadable, message ? message : "unreadable header");
    }
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) return fail(Failure::unsafeEntry, "an entry without a readable name");
    if (++entries_ > archiveSize_ / bytesPerEntry + entryAllowance)
        return fail(Failure::unsafeEntry, std::string(name) + ": more entries than an archive of this size holds");
    const auto path = safeEntryPath(name);
    if (!path) return fail(Failure::unsafeEntry, std::string(name) + ": path leaves the folder");
    if (archive_entry_hardlink(entry) != nullptr) return fail(Failure::unsafeEntry, std::string(name) + ": hard link");
    const auto type = archive_entry_filetype(entry);
    if (path->empty()) {
        // The archive's own top folder ("./").
        return type == AE_IFDIR ? Status::more : fail(Failure::unsafeEntry, std::string(name) + ": not a folder");
    }
    if (throughLink(*path)) return fail(Failure::unsafeEntry, std::string(name) + ": written through a link");
    if (const auto failure = ensureParents(*path)) {
        return fail(*failure, std::string(name) + (*failure == Failure::io ? ": cannot make its folder"
                                                                           : ": a parent is not a folder"));
    }

    const auto full = destination_ / *path;
    switch (type) {
    case AE_IFDIR: {
        if (::mkdir(full.c_str(), 0755) == 0) {
            folders_.push_back(full);
            return Status::more;
        }
        const int error = errno;
        struct stat existing{};
        if (error == EEXIST && ::lstat(full.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return Status::more;
        if (error == EEXIST) return fail(Failure::unsafeEntry, std::string(name) + ": replaces an earlier entry");
        return fail(Failure::io, std::string(name) + ": " + systemError(error));
    }
    case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (target == nullptr || !isSafeLinkTarget(target)) {
            return fail(Failure::unsafeEntry, std::string(name) + ": link leads out of its folder");
        }
        if (::symlink(target, full.c_str()) != 0) {
            const int error = errno;
            if (error == EEXIST) return fail(Failure::unsafeEntry, std::string(name) + ": replaces an earlier entry");
            return fail(Failure::io, std::string(name) + ": " + systemError(error));
        }
        links_.push_back(*path);
        return Status::more;
    }
    case AE_IFREG: {
        file_ = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file_ < 0) {
            const int error = errno;
            if (error == EEXIST) return fail(Failure::unsafeEntry, std::string(name) + ": replaces an earlier entry");
            return fail(Failure::io, std::string(name) + ": " + systemError(error));
        }
        fileName_ = name;
        fileMode_ = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
        return Status::more;
    }
    default:
        return fail(Failure::unsafeEntry, std::string(name) + ": special file");
    }
}

ArchiveExtractor::Status ArchiveExtractor::copyData(std::uint64_t budget) {
    buffer_.resize(256 * 1024);
    std::uint64_t copied = 0;
    while (copied < budget) {
        const auto read = archive_read_data(reader_, buffer_.data(), buffer_.size());
        if (read < 0) {
            const char* message = archive_error_string(reader_);
            return fail(Failure::unreadable, fileName_ + ": " + (message ? message : "unreadable data"));
        }
        if (read == 0) {
            // The whole file is there: give it its mode and make it durable before going on.
            const bool ok = ::fchmod(file_, fileMode_) == 0 && ::fsync(file_) == 0;
            const int error = errno;
            ::close(file_);
            file_ = -1;
            if (!ok) return fail(Failure::io, fileName_ + ": " + systemError(error));
            return Status::more;
        }
        unpacked_ += static_cast<std::uint64_t>(read);
        if (unpacked_ > archiveSize_ * unpackedFactor + unpackedAllowance)
            return fail(Failure::unsafeEntry, fileName_ + ": unpacks far larger than its archive");
        if (!writeAll(file_, buffer_.data(), static_cast<std::size_t>(read))) {
            return fail(Failure::io, fileName_ + ": " + systemError(errno));
        }
        copied += static_cast<std::uint64_t>(read);
    }
    return Status::more;
}

bool ArchiveExtractor::throughLink(const fs::path& relative) const {
    // Only folders above the entry matter: an entry named like a link fails as a duplicate.
    fs::path prefix;
    for (const auto& part : relative.parent_path()) {
        prefix /= part;
        if (std::ranges::find(links_, prefix) != links_.end()) return true;
    }
    return false;
}

std::optional<ArchiveExtractor::Failure> ArchiveExtractor::ensureParents(const fs::path& relative) {
    auto folder = destination_;
    for (const auto& part : relative.parent_path()) {
        folder /= part;
        struct stat existing{};
        if (::lstat(folder.c_str(), &existing) == 0) {
            if (!S_ISDIR(existing.st_mode)) return Failure::unsafeEntry;
            continue;
        }
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0755) != 0) return Failure::io;
        folders_.push_back(folder);
    }
    return std::nullopt;
}

ArchiveExtractor::Status ArchiveExtractor::finish() {
    // Deepest folders first, the destination last.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
        if (!syncFolder(*it)) return fail(Failure::io, it->string() + ": " + systemError(errno));
    }
    if (!syncFolder(destination_)) return fail(Failure::io, systemError(errno));
    done_ = true;
    return Status::done;
}

} // namespace quenlot::update
