#include "platform/linux/LinuxFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace platform {
namespace {

TEST(LinuxFileSystem, NetworkFileSystemsAreKnownByTheirTypeAndFuseDaemon) {
    struct Case {
        std::int64_t type;
        std::string mountType;
        bool network;
    };
    const std::vector<Case> cases{
        {0xEF53, "ext4", false},
        {0x6969, "nfs4", true},
        {0xFF534D42, "cifs", true},
        {0xFE534D42, "smb3", true},
        {0x65735546, "fuse.sshfs", true},
        {0x65735546, "fuse.rclone", true},
        {0x65735546, "fuse.gvfsd-fuse", true},
        {0x65735546, "fuse.gocryptfs", false},
        {0x65735546, "fuseblk", false},
        {0x65735546, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinuxFileSystem::isNetworkFileSystem(c.type, c.mountType), c.network) << c.mountType;
    }
}

TEST(LinuxFileSystem, TheMountTypeIsReadForTheDeviceAfterTheOptionalFields) {
    const std::string mountinfo =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "48 22 0:45 / /home/ana/remote rw,nosuid shared:30 master:2 - fuse.sshfs ana@host:/srv rw,user_id=1000\n"
        "51 22 0:46 / /mnt/nas rw - nfs4 nas:/export rw\n";
    EXPECT_EQ(LinuxFileSystem::mountTypeOf(mountinfo, 0, 45), "fuse.sshfs");
    EXPECT_EQ(LinuxFileSystem::mountTypeOf(mountinfo, 0, 46), "nfs4");
    EXPECT_EQ(LinuxFileSystem::mountTypeOf(mountinfo, 259, 2), "ext4");
    EXPECT_EQ(LinuxFileSystem::mountTypeOf(mountinfo, 0, 4), "");
}

TEST(LinuxFileSystem, ExistenceAndTheLocalTemporaryFolder) {
    LinuxFileSystem files;
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_TRUE(files.exists(folder));
    EXPECT_FALSE(files.exists(folder / "quenlot-surely-not-here" / ".git"));
    EXPECT_TRUE(files.isLocal(folder));
    EXPECT_TRUE(files.isLocal("/proc/self"));
}

TEST(LinuxFileSystem, TheHomeFolderComesFromHomeElseThePasswordEntry) {
    const char* saved = std::getenv("HOME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    LinuxFileSystem files;
    ::setenv("HOME", "/home/somebody", 1);
    EXPECT_EQ(files.homeDirectory(), "/home/somebody");
    ::setenv("HOME", "relative", 1);
    const auto fromPasswordEntry = files.homeDirectory();
    ::unsetenv("HOME");
    EXPECT_EQ(files.homeDirectory(), fromPasswordEntry);
    EXPECT_TRUE(fromPasswordEntry.is_absolute());
    if (previous) ::setenv("HOME", previous->c_str(), 1);
}

} // namespace
} // namespace platform
