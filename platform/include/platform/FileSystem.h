#pragma once

// What the program asks of the file system about other people's paths. Calls may block (a
// dead network mount), so callers run them on a worker with a deadline.
#include <filesystem>

namespace platform {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Whether an entry of that name exists (file, folder or anything else).
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // False for network file systems (NFS, SMB, SSHFS and other FUSE mounts).
    virtual bool isLocal(const std::filesystem::path& path) const = 0;
    virtual std::filesystem::path homeDirectory() const = 0;
};

} // namespace platform
