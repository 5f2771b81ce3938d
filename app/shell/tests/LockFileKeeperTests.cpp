// The running copy's lock follows its file: deleted, or held a moment by a launch that made it
// anew, it is locked again with the copy's id, where a later launch finds it.
#include "shell/LockFileKeeper.h"

#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quenlot {
namespace {

using platform::InstanceLock;
using platform::testing::waitUntil;

TEST(LockFileKeeper, ALockFileDeletedUnderTheRunningCopyIsLockedAgainWithItsId) {
    QTemporaryDir folder;
    const std::filesystem::path file = folder.path().toStdString() + "/com.quenlot.app.lock";
    auto first = InstanceLock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
    auto sink = std::make_shared<platform::RecordingLogSink>();
    const platform::Logger logger{"com.quenlot.app", "Shell", platform::LogConfiguration{platform::LogLevel::debug, true, sink}};
    LockFileKeeper keeper(std::move(std::get<InstanceLock>(first)), file, logger);
    const auto heldByThisCopy = [&] {
        const auto look = InstanceLock::acquire(file, std::chrono::milliseconds(0));
        const auto* held = std::get_if<InstanceLock::Held>(&look);
        return held && held->pid == QCoreApplication::applicationPid();
    };

    std::filesystem::remove(file);
    EXPECT_TRUE(waitUntil(heldByThisCopy));

    // A launch deletes it and locks a file of its own there first; the copy tries, and takes it
    // once the launch lets it go.
    std::filesystem::remove(file);
    const int launch = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(launch, 0);
    ASSERT_EQ(::flock(launch, LOCK_EX | LOCK_NB), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
    EXPECT_TRUE(waitUntil([&] {
        pollfd looked{watch, POLLIN, 0};
        return ::poll(&looked, 1, 0) == 1;
    }));
    ::close(watch);
    ::close(launch);
    EXPECT_TRUE(waitUntil(heldByThisCopy));
}

} // namespace
} // namespace quenlot
