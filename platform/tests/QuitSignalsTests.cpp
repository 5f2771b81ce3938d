#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
namespace QuitSignals = platform::QuitSignals;

namespace {

struct Ending {
    bool ended = false;
    int status = 0;
};

// Runs `body` in a child process that reports when it is ready; `afterReady` then runs here.
// How the child ended, within a generous deadline (it is killed after it).
Ending inChild(const std::function<void(int ready)>& body, const std::function<void(pid_t)>& afterReady = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        body(ready[1]);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool wasReady = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (wasReady && afterReady) afterReady(child);
    Ending ending;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        if (::waitpid(child, &ending.status, WNOHANG) == child) {
            ending.ended = true;
            return ending;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &ending.status, 0);
    return ending;
}

void sayReady(int ready) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(ready, &byte, 1);
}

// What is left of the deadline a signal armed, to the microsecond; zero when none runs.
std::chrono::microseconds deadlineLeft() {
    itimerval running{};
    if (::getitimer(ITIMER_REAL, &running) != 0) return {};
    return std::chrono::seconds(running.it_value.tv_sec) + std::chrono::microseconds(running.it_value.tv_usec);
}

bool readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1;
}

} // namespace

// A step of the start that waits on outside input forever (here a read of a pipe nobody writes)
// does not keep SIGTERM from ending the program.
TEST(QuitSignals, EndTheProgramWhenTheStartIsStuck) {
    const auto ending = inChild(
        [](int ready) {
            if (!QuitSignals::install(1s)) ::_exit(3);
            int stuck[2];
            if (::pipe(stuck) != 0) ::_exit(4);
            sayReady(ready);
            char byte = 0;
            [[maybe_unused]] auto n = ::read(stuck[0], &byte, 1);
            ::_exit(5);
        },
        [](pid_t child) { ::kill(child, SIGTERM); });
    ASSERT_TRUE(ending.ended) << "the program is still starting";
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << "exit status " << WEXITSTATUS(ending.status);
    EXPECT_EQ(WTERMSIG(ending.status), SIGTERM);
}

// A signal before the loop: the start finishes, the loop is not started, the watched descriptor
// says so too. Once the loop runs, a signal only quits it: no deadline is set.
TEST(QuitSignals, BeforeTheLoopKeepItFromStartingAndInItOnlyQuitIt) {
    for (const bool loopFirst : {false, true}) {
        const auto ending = inChild([loopFirst](int ready) {
            const auto fd = QuitSignals::install(30s);
            if (!fd || QuitSignals::asked() || readable(*fd)) ::_exit(3);
            if (loopFirst && !QuitSignals::enterEventLoop()) ::_exit(4);
            ::raise(SIGINT);
            if (!QuitSignals::asked() || !readable(*fd)) ::_exit(5);
            if (!loopFirst && QuitSignals::enterEventLoop()) ::_exit(6);
            // A deadline is pending before the loop only.
            if ((::alarm(0) > 0) == loopFirst) ::_exit(7);
            sayReady(ready);
        });
        ASSERT_TRUE(ending.ended) << loopFirst;
        ASSERT_TRUE(WIFEXITED(ending.status)) << loopFirst;
        EXPECT_EQ(WEXITSTATUS(ending.status), 0) << loopFirst;
    }
}

// The terminal that started the program closes (SIGHUP): it quits the loop as SIGTERM does, rather
// than ending the program at once. A program started with SIGHUP ignored (nohup) was asked to
// outlive its terminal, and does.
TEST(QuitSignals, AClosedTerminalQuitsTheLoopUnlessTheProgramWasToOutliveIt) {
    for (const bool nohup : {false, true}) {
        const auto ending = inChild([nohup](int ready) {
            if (nohup) ::signal(SIGHUP, SIG_IGN);
            const auto fd = QuitSignals::install(30s);
            if (!fd || !QuitSignals::enterEventLoop()) ::_exit(3);
            ::raise(SIGHUP);
            if (QuitSignals::asked() == nohup || readable(*fd) == nohup) ::_exit(4);
            sayReady(ready);
        });
        ASSERT_TRUE(ending.ended) << nohup;
        ASSERT_TRUE(WIFEXITED(ending.status)) << nohup << ": ended by signal " << WTERMSIG(ending.status);
        EXPECT_EQ(WEXITSTATUS(ending.status), 0) << nohup;
    }
}

// Once a signal has set the start its deadline, nothing moves it later: neither a second signal
// (a user pressing Ctrl+C again, a service manager repeating its SIGTERM) nor the loop's start.
// Each waits until a second of the deadline has gone, so that a deadline set anew shows.
TEST(QuitSignals, TheDeadlineSetByTheFirstSignalIsNeverPushedBack) {
    struct Case {
        const char* name;
        std::function<bool()> then;  // false when it failed
    };
    const Case cases[] = {
        {"a second signal", [] { return ::raise(SIGINT) == 0 && QuitSignals::asked(); }},
        {"the loop entered", [] { return !QuitSignals::enterEventLoop(); }},
    };
    for (const auto& c : cases) {
        const auto ending = inChild([&c](int ready) {
            if (!QuitSignals::install(30s)) ::_exit(3);
            ::raise(SIGTERM);
            if (deadlineLeft() <= 0us) ::_exit(4);
            while (deadlineLeft() > 29s) std::this_thread::sleep_for(10ms);
            const auto before = deadlineLeft();
            if (!c.then()) ::_exit(5);
            const auto after = deadlineLeft();
            if (after <= 0us) ::_exit(6);  // the deadline is gone
            if (after > before) ::_exit(7);  // pushed back
            sayReady(ready);
        });
        ASSERT_TRUE(ending.ended) << c.name;
        ASSERT_TRUE(WIFEXITED(ending.status)) << c.name << ": ended by signal " << WTERMSIG(ending.status);
        EXPECT_EQ(WEXITSTATUS(ending.status), 0) << c.name;
    }
}
