// The running copy's lock follows its file: deleted, or held a moment by a launch that made it
// anew, it is locked again with the copy's id, where a later launch finds it.
#include "shell/LockFileKeeper.h"

#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quenlot {
namespace {

using platform::InstanceLock;
using platform::testing::waitUntil;

// The running copy's keeper of `file`, which it has just locked; none when the lock was not free.
std::unique_ptr<LockFileKeeper> keeperOf(const std::filesystem::path& file, int retryMs = 100,
                                         std::shared_ptr<platform::RecordingLogSink> sink = nullptr) {
    auto first = InstanceLock::acquire(file);
    if (!std::holds_alternative<InstanceLock>(first)) return nullptr;
    if (!sink) sink = std::make_shared<platform::RecordingLogSink>();
    const platform::Logger logger{"com.quenlot.app", "Shell",
                                  platform::LogConfiguration{platform::LogLevel::debug, true, sink}};
    return std::make_unique<LockFileKeeper>(std::move(std::get<InstanceLock>(first)), file, logger, retryMs);
}

TEST(LockFileKeeper, ALockFileDeletedUnderTheRunningCopyIsLockedAgainWithItsId) {
    QTemporaryDir folder;
    const std::filesystem::path file = folder.path().toStdString() + "/com.quenlot.app.lock";
    const auto keeper = keeperOf(file);
    ASSERT_NE(keeper, nullptr);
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

// What the running copy meets less often: the lock's folder deleted and made again (its watch
// went with the old folder), and the file emptied in place (the lock is still held, but a launch
// would find no one named in it).
TEST(LockFileKeeper, TheIdIsWrittenAgainWhereverTheFileOrItsFolderLoseIt) {
    QTemporaryDir top;
    const std::filesystem::path folder = top.path().toStdString() + "/runtime";
    const auto file = folder / "com.quenlot.app.lock";
    std::filesystem::create_directory(folder);
    const auto keeper = keeperOf(file);
    ASSERT_NE(keeper, nullptr);
    const auto named = [&] {
        std::string id;
        std::getline(std::ifstream(file), id);
        return id == std::to_string(QCoreApplication::applicationPid());
    };

    { std::ofstream emptied(file, std::ios::trunc); }
    EXPECT_TRUE(waitUntil(named)) << "the emptied file names no one";

    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(waitUntil(named)) << "not locked again in the folder made anew";
    // And the new folder is watched: a deletion there is heard as before.
    std::filesystem::remove(file);
    EXPECT_TRUE(waitUntil(named)) << "a deletion in the folder made anew was not heard";
}

// The folder gone a long while, as when the runtime folder is deleted and made again at the next
// login: the copy locks the new file as soon as the folder is back, not at its next retry (here
// a minute away, so that only hearing the folder's making can do it).
TEST(LockFileKeeper, AFolderGoneAWhileIsHeardTheMomentItIsMadeAgain) {
    QTemporaryDir top;
    const std::filesystem::path folder = top.path().toStdString() + "/runtime";
    const auto file = folder / "com.quenlot.app.lock";
    std::filesystem::create_directory(folder);
    const auto sink = std::make_shared<platform::RecordingLogSink>();
    const auto keeper = keeperOf(file, 120000, sink);
    ASSERT_NE(keeper, nullptr);

    std::filesystem::remove_all(folder);
    // The copy has tried and failed: it waits for its retry, or for the folder.
    EXPECT_TRUE(waitUntil([&] { return !sink->entries().empty(); }));
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(waitUntil([&] {
        const auto look = InstanceLock::acquire(file, std::chrono::milliseconds(0));
        const auto* held = std::get_if<InstanceLock::Held>(&look);
        return held && held->pid == QCoreApplication::applicationPid();
    })) << "the new folder was not heard";
}

// A launch that waits for the running copy to lock the new file holds the lock only while it
// looks: the copy (played here in the launch's pauses) takes it at its first try, and the launch
// then finds it named. A free lock is the launch's once it takes the name with it.
TEST(LockFileKeeper, ALaunchWaitingForTheRunningCopyLetsTheLockGoBetweenItsLooks) {
    QTemporaryDir folder;
    const std::filesystem::path file = folder.path().toStdString() + "/com.quenlot.app.lock";
    std::optional<InstanceLock> copy;
    int pauses = 0;
    const auto held = awaitLockHolder(file, [] { return false; }, [&] {
        auto attempt = InstanceLock::acquire(file, std::chrono::milliseconds(0));
        if (auto* taken = std::get_if<InstanceLock>(&attempt)) copy.emplace(std::move(*taken));
        return ++pauses < 20;
    });
    ASSERT_TRUE(held.has_value()) << "the copy never took the lock";
    const auto* holder = std::get_if<InstanceLock::Held>(&*held);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(pauses, 1);

    copy.reset();
    const auto mine = awaitLockHolder(file, [] { return true; }, [] { return false; });
    ASSERT_TRUE(mine.has_value());
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(*mine));
}

} // namespace
} // namespace quenlot
