#include "platform/linux/LinuxFileSystem.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// statfs magic numbers of kernel file systems that live on another machine.
constexpr std::array<std::int64_t, 11> networkTypes{
    0x6969,              // NFS
    0x517B,              // SMB
    0xFF534D42,          // CIFS
    0xFE534D42,          // SMB2
    0x5346414F,          // AFS
    0x6B414653,          // kAFS
    0x73757245,          // Coda
    0x564C,              // NCP
    0x00C36400,          // Ceph
    0x01021997,          // 9P
    0x47504653,          // GPFS
};
constexpr std::int64_t fuseType = 0x65735546;

// FUSE daemons that reach another machine; a local FUSE mount (an encrypted folder, a disk
// image, "fuseblk" disks) is examined like any other.
constexpr std::array<std::string_view, 16> networkFuseTypes{
    "sshfs",     "rclone",   "s3fs",       "gcsfuse",  "goofys",  "curlftpfs", "davfs",       "gvfsd-fuse",
    "smbnetfs",  "glusterfs", "ceph-fuse", "juicefs",  "afpfs",   "httpfs2",   "onedriver",   "google-drive-ocamlfuse",
};

} // namespace

bool LinuxFileSystem::exists(const std::filesystem::path& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool LinuxFileSystem::isNetworkFileSystem(std::int64_t statfsType, std::string_view mountType) {
    for (auto type : networkTypes) {
        if (statfsType == type) return true;
    }
    if (statfsType != fuseType) return false;
    constexpr std::string_view prefix = "fuse.";
    if (!mountType.starts_with(prefix)) return false;  // "fuseblk", or no name: a local disk
    const auto daemon = mountType.substr(prefix.size());
    for (auto name : networkFuseTypes) {
        if (daemon == name) return true;
    }
    return false;
}

std::string LinuxFileSystem::mountTypeOf(std::string_view mountinfo, unsigned major, unsigned minor) {
    // Each line: id parent major:minor root mount-point options [optional fields...] - type source ...
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    std::istringstream lines{std::string(mountinfo)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != device) continue;
        std::string field;
        while (fields >> field && field != "-") {}
        std::string type;
        if (fields >> type) return type;
    }
    return {};
}

bool LinuxFileSystem::isLocal(const std::filesystem::path& path) const {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return true;
    const auto type = static_cast<std::int64_t>(fs.f_type);
    std::string mountType;
    if (type == fuseType) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return true;
        std::ifstream file("/proc/self/mountinfo");
        std::stringstream text;
        text << file.rdbuf();
        mountType = mountTypeOf(text.str(), major(info.st_dev), minor(info.st_dev));
    }
    return !isNetworkFileSystem(type, mountType);
}

std::filesystem::path LinuxFileSystem::homeDirectory() const {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    const auto size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

} // namespace platform
