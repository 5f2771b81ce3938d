#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct InstanceLockTests : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("quenlot-lock-" + std::to_string(::getpid()));
    fs::path file = folder / "com.quenlot.app.lock";
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(InstanceLockTests, ASecondHolderIsToldWhoHasTheLockUntilItIsReleased) {
    std::optional<InstanceLock> first;
    {
        auto result = InstanceLock::acquire(file);
        ASSERT_TRUE(std::holds_alternative<InstanceLock>(result));
        first.emplace(std::move(std::get<InstanceLock>(result)));
    }
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const auto second = InstanceLock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<InstanceLock::Held>(second));
    EXPECT_EQ(std::get<InstanceLock::Held>(second).pid, ::getpid());

    first.reset();
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::acquire(file)));
}

TEST_F(InstanceLockTests, ALinkInPlaceOfTheFileIsRefused) {
    fs::create_symlink(folder / "elsewhere", file);
    const auto result = InstanceLock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<InstanceLock::Failed>(result));
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

} // namespace
} // namespace platform
