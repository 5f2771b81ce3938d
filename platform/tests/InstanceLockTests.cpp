#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct InstanceLockTests : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("quenlot-lock-" + std::to_string(::getpid()));
    fs::path file = folder / "com.quenlot.app.lock";
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Another process that has taken the lock (this one, through a file description of its own)
    // with `content` in the file.
    int holdLock(const std::string& content) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(::ftruncate(fd, 0), 0);
        EXPECT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
        return fd;
    }
};

// The id of a process that has ended.
std::int64_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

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

// A copy is seen between taking the lock and writing its id: the file is empty, or still holds
// the id of the copy before it, which has ended. A launch then waits, and learns the id, or
// takes the lock when that copy ends before writing it.
TEST_F(InstanceLockTests, ALaunchWaitsForTheIdOfAHolderThatHasJustTakenTheLock) {
    const auto ended = std::to_string(endedProcess()) + "\n";
    struct Case {
        const char* name;
        std::string before;
        bool letsGo;
    };
    const Case cases[] = {{"empty, then named", "", false},
                          {"the last copy's id, then named", ended, false},
                          {"empty, then let go", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int holder = holdLock(c.before);
        // The launch's looks at the file, seen from outside.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
        auto launch = std::async(std::launch::async, [&] { return InstanceLock::acquire(file, 60s); });
        pollfd looked{watch, POLLIN, 0};
        EXPECT_EQ(::poll(&looked, 1, 60000), 1);
        ::close(watch);

        if (c.letsGo) {
            ::close(holder);
            EXPECT_TRUE(std::holds_alternative<InstanceLock>(launch.get()));
            continue;
        }
        const auto self = std::to_string(::getpid()) + "\n";
        ASSERT_EQ(::pwrite(holder, self.data(), self.size(), 0), static_cast<ssize_t>(self.size()));
        const auto result = launch.get();
        ASSERT_TRUE(std::holds_alternative<InstanceLock::Held>(result));
        EXPECT_EQ(std::get<InstanceLock::Held>(result).pid, ::getpid());
        ::close(holder);
    }
}

TEST_F(InstanceLockTests, AHolderThatNamesNoLiveProcessInTimeIsHeldByNoOneKnown) {
    for (const auto& content : {std::string(), std::to_string(endedProcess()), std::string("not an id")}) {
        SCOPED_TRACE(content);
        const int holder = holdLock(content);
        const auto result = InstanceLock::acquire(file, 50ms);
        ASSERT_TRUE(std::holds_alternative<InstanceLock::Held>(result));
        EXPECT_EQ(std::get<InstanceLock::Held>(result).pid, std::nullopt);
        ::close(holder);
    }
}

// A copy that cannot write its id (a full disk; here, no file may grow) does not keep the lock:
// it says why, and the next launch, with room to write, takes it.
TEST_F(InstanceLockTests, AnIdThatCannotBeWrittenLetsTheLockGo) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto keptHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const auto full = InstanceLock::acquire(file);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, keptHandler);

    ASSERT_TRUE(std::holds_alternative<InstanceLock::Failed>(full));
    EXPECT_EQ(std::get<InstanceLock::Failed>(full).reason, file.string() + ": File too large");
    const auto next = InstanceLock::acquire(file, 0ms);
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(next));
    const auto again = InstanceLock::acquire(file, 0ms);
    ASSERT_TRUE(std::holds_alternative<InstanceLock::Held>(again));
    EXPECT_EQ(std::get<InstanceLock::Held>(again).pid, ::getpid());
}

TEST_F(InstanceLockTests, ALockKnowsWhenItsFileWasDeletedOrReplaced) {
    auto result = InstanceLock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(result));
    const auto& lock = std::get<InstanceLock>(result);
    EXPECT_TRUE(lock.isInPlace());
    fs::remove(file);
    EXPECT_FALSE(lock.isInPlace());
    { std::ofstream(file) << "1\n"; }
    EXPECT_FALSE(lock.isInPlace());
}

TEST_F(InstanceLockTests, ALinkInPlaceOfTheFileIsRefused) {
    fs::create_symlink(folder / "elsewhere", file);
    const auto result = InstanceLock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<InstanceLock::Failed>(result));
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// A copy is known by the executable it runs: another process of this one's is, one running
// another program is not, nor a process that has ended.
TEST_F(InstanceLockTests, ACopyOfThisProgramIsKnownByItsExecutable) {
    // A child that runs this executable, or (`exec`) sleep; as nobody (`drop`) when the test is
    // root, for whom another user's process can be looked at.
    const auto child = [](bool exec, bool drop = false) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (drop && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            if (exec) ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::pause();
            ::_exit(0);
        }
        return pid;
    };
    const pid_t copy = child(false);
    const pid_t other = child(true);
    const pid_t othersCopy = ::geteuid() == 0 ? child(false, true) : 0;
    ASSERT_GT(copy, 0);
    ASSERT_GT(other, 0);
    EXPECT_TRUE(InstanceLock::runsThisProgram(copy));
    // The exec has happened once the child's command line is sleep's; a child that could not
    // exec has ended.
    for (std::string line; !line.starts_with("sleep");) {
        ASSERT_EQ(::waitpid(other, nullptr, WNOHANG), 0) << "sleep did not start";
        std::ifstream cmdline("/proc/" + std::to_string(other) + "/cmdline");
        line.assign(std::istreambuf_iterator<char>(cmdline), {});
        if (!line.starts_with("sleep")) ::sched_yield();
    }
    EXPECT_FALSE(InstanceLock::runsThisProgram(other));
    if (othersCopy > 0) {
        // Its user is in place once the child's process folder is nobody's; a child that could
        // not become nobody has ended.
        struct stat process {};
        while (::stat(("/proc/" + std::to_string(othersCopy)).c_str(), &process) == 0 && process.st_uid != 65534) {
            ASSERT_EQ(::waitpid(othersCopy, nullptr, WNOHANG), 0) << "the child did not become nobody";
            ::sched_yield();
        }
        EXPECT_FALSE(InstanceLock::runsThisProgram(othersCopy)) << "another user's process";
        ::kill(othersCopy, SIGKILL);
        ::waitpid(othersCopy, nullptr, 0);
    }
    for (const pid_t pid : {copy, other}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_FALSE(InstanceLock::runsThisProgram(copy));
    EXPECT_FALSE(InstanceLock::runsThisProgram(0));
}

} // namespace
} // namespace platform
