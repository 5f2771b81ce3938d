#pragma once

// The file system as the program asks about other people's paths: existence, whether a path
// lies on a network mount, and the home folder. Every call may block on a dead mount, so
// callers run them on a worker with a deadline.
#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class LinuxFileSystem final : public FileSystem {
public:
    bool exists(const std::filesystem::path& path) const override;
    // False on NFS, SMB and CIFS, AFS, Coda, Ceph and 9P, and on FUSE mounts of network
    // file systems (SSHFS, rclone, ...). A path that cannot be examined counts as local: it
    // holds nothing to find anyway.
    bool isLocal(const std::filesystem::path& path) const override;
    // $HOME when it holds an absolute path, else the password entry's.
    std::filesystem::path homeDirectory() const override;

    // The pieces, for tests: whether a file system of this statfs type (and, for FUSE, this
    // mount type such as "fuse.sshfs") is a network one; and the mount type of the device
    // "major:minor" in the text of /proc/self/mountinfo.
    static bool isNetworkFileSystem(std::int64_t statfsType, std::string_view mountType);
    static std::string mountTypeOf(std::string_view mountinfo, unsigned major, unsigned minor);
};

} // namespace platform
