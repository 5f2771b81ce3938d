#include "platform/SystemTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(SystemTimeZoneTests, NamesTheZoneOfALinkTarget) {
    EXPECT_EQ(SystemTimeZone::fromLinkTarget("/usr/share/zoneinfo/Europe/Paris"), "Europe/Paris");
    EXPECT_EQ(SystemTimeZone::fromLinkTarget("../usr/share/zoneinfo/posix/Asia/Tokyo"), "Asia/Tokyo");
    EXPECT_EQ(SystemTimeZone::fromLinkTarget("/usr/share/zoneinfo/right/UTC"), "UTC");
    EXPECT_EQ(SystemTimeZone::fromLinkTarget("/usr/share/zoneinfo/"), std::nullopt);
    EXPECT_EQ(SystemTimeZone::fromLinkTarget("/etc/my-zone"), std::nullopt);
}

// A folder standing for /etc, with TZ unset while the test runs.
struct SystemTimeZoneFiles : ::testing::Test {
    fs::path folder;
    std::optional<std::string> savedTZ;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("quenlot-zone-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (const char* tz = std::getenv("TZ")) savedTZ = tz;
        ::unsetenv("TZ");
    }
    void TearDown() override {
        if (savedTZ) ::setenv("TZ", savedTZ->c_str(), 1);
        fs::remove_all(folder);
    }
    void link(const std::string& target) {
        fs::remove(folder / "localtime");
        fs::create_symlink(target, folder / "localtime");
    }
};

TEST_F(SystemTimeZoneFiles, FollowsTheLinkWhenItIsRewritten) {
    link("/usr/share/zoneinfo/Europe/Paris");
    SystemTimeZone zone(folder / "localtime", folder / "timezone");
    EXPECT_EQ(zone.identifier(), "Europe/Paris");
    link("/usr/share/zoneinfo/America/New_York");
    EXPECT_EQ(zone.identifier(), "America/New_York");
}

TEST_F(SystemTimeZoneFiles, FallsBackToTheZoneFileThenToNothing) {
    SystemTimeZone zone(folder / "localtime", folder / "timezone");
    EXPECT_EQ(zone.identifier(), std::nullopt);
    std::ofstream(folder / "timezone") << "Asia/Tokyo\n";
    EXPECT_EQ(zone.identifier(), "Asia/Tokyo");
}

// The date settings write the new link beside the old one and rename it over.
TEST_F(SystemTimeZoneFiles, FollowsALinkRenamedOverTheOldOne) {
    link("/usr/share/zoneinfo/Europe/Paris");
    SystemTimeZone zone(folder / "localtime", folder / "timezone");
    EXPECT_EQ(zone.identifier(), "Europe/Paris");
    EXPECT_EQ(zone.identifier(), "Europe/Paris");
    fs::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", folder / "localtime.new");
    fs::rename(folder / "localtime.new", folder / "localtime");
    EXPECT_EQ(zone.identifier(), "Asia/Tokyo");
    std::ofstream(folder / "unrelated") << "x";
    EXPECT_EQ(zone.identifier(), "Asia/Tokyo");
    fs::remove(folder / "localtime");
    EXPECT_EQ(zone.identifier(), std::nullopt);
}

// A folder that is gone, or comes later, cannot be watched: the files' status tells instead.
TEST_F(SystemTimeZoneFiles, FollowsTheFilesOfAFolderThatCannotBeWatched) {
    const fs::path later = folder / "later";
    SystemTimeZone zone(later / "localtime", later / "timezone");
    EXPECT_EQ(zone.identifier(), std::nullopt);
    fs::create_directories(later);
    fs::create_symlink("/usr/share/zoneinfo/Europe/Paris", later / "localtime");
    EXPECT_EQ(zone.identifier(), "Europe/Paris");
}

TEST_F(SystemTimeZoneFiles, FollowsTheFilesAfterTheWatchedFolderIsReplaced) {
    const fs::path etc = folder / "etc";
    fs::create_directories(etc);
    fs::create_symlink("/usr/share/zoneinfo/Europe/Paris", etc / "localtime");
    SystemTimeZone zone(etc / "localtime", etc / "timezone");
    EXPECT_EQ(zone.identifier(), "Europe/Paris");
    fs::remove_all(etc);
    fs::create_directories(etc);
    fs::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", etc / "localtime");
    EXPECT_EQ(zone.identifier(), "Asia/Tokyo");
}

TEST_F(SystemTimeZoneFiles, TheProcessZoneStays) {
    link("/usr/share/zoneinfo/Europe/Paris");
    ::setenv("TZ", "UTC", 1);
    SystemTimeZone zone(folder / "localtime", folder / "timezone");
    EXPECT_EQ(zone.identifier(), std::nullopt);
}

} // namespace
} // namespace platform
