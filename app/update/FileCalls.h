#pragma once

// The small POSIX file calls that the extractor and the installer share.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quenlot::update::files {

inline std::string systemError(int error) { return std::generic_category().message(error); }

// Makes a folder's entries (a rename into it, a new file) durable.
inline bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace quenlot::update::files
