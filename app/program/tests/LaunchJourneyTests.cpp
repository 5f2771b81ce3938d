// A later launch meets the running copy at the edges of its life: starting (the lock taken, its
// id not written yet), quitting (its name given up, the lock not yet), with its lock file deleted,
// killed while it carries out the command, or unable to write its id. The real program on the
// command line; where the running copy must be held at one moment of its life, this test plays
// it, holding the lock file and the name as it does.
#include "journey/Journey.h"

#include "platform/testing/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quenlot::journey::launches {
namespace {

using platform::testing::waitUntil;

const QString serviceName = QStringLiteral("com.quenlot.app");

std::filesystem::path lockFile() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/com.quenlot.app.lock";
}

// `quenlot ARGUMENTS...` started and left to run, as a launch from a desktop action.
struct Launch {
    QProcess process;
    // What it wrote so far, as far as read().
    QByteArray output;
    QByteArray error;
    // `prepare` runs in the child before the program starts.
    Launch(const QProcessEnvironment& environment, const QStringList& arguments, std::function<void()> prepare = {}) {
        process.setProcessEnvironment(environment);
        if (prepare) process.setChildProcessModifier(std::move(prepare));
        process.start(QStringLiteral(QUENLOT_PROGRAM), arguments);
    }
    bool isRunning() { return process.state() != QProcess::NotRunning && !process.waitForFinished(10); }
    // Waits for its end, and reads what it said.
    bool end() {
        const bool ended = waitUntil([&] { return !isRunning(); }, 40000);
        read();
        return ended;
    }
    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
    void read() {
        output += process.readAllStandardOutput();
        error += process.readAllStandardError();
    }
    // What it said, for a check: its output and error, read to their end.
    std::string said() {
        read();
        return "its output:\n" + output.toStdString() + "\nits error:\n" + error.toStdString();
    }
    // The same, and the log of the running copy it was for.
    std::string said(Program& copy) { return said() + "\nthe running copy's log:\n" + copy.log().toStdString(); }
    bool says(const QByteArray& text) {
        return waitUntil([&] {
            read();
            return output.contains(text) || process.state() == QProcess::NotRunning;
        }) && output.contains(text);
    }
    ~Launch() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Events of the lock file (`mask`: opened, written) by any process, heard from its folder (the
// file may not be there yet): a launch that waits on the lock opens it again and again.
struct LockEvents {
    int watch = ::inotify_init1(IN_CLOEXEC);
    int count = 0;
    explicit LockEvents(std::uint32_t mask) { ::inotify_add_watch(watch, lockFile().parent_path().c_str(), mask); }
    ~LockEvents() { ::close(watch); }
    // Waits until `total` have come, without the event loop: a thread of the test acts on them
    // at once, as the copy it plays would.
    bool waitFor(int total) {
        alignas(inotify_event) char buffer[4096];
        while (count < total) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 40000) != 1) return false;
            const auto length = ::read(watch, buffer, sizeof buffer);
            if (length <= 0) return false;
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && lockFile().filename() == event->name) ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return true;
    }
};

// The lock as a copy holds it, taken by this test; an id written when told.
struct HeldLock {
    int fd = -1;
    // Taken now: no one else holds it.
    bool take(const std::string& content) {
        fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && write(content);
    }
    // Taken the moment the one who holds it lets it go.
    bool takeWhenFree(const std::string& content) {
        fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return fd >= 0 && ::flock(fd, LOCK_EX) == 0 && write(content);
    }
    bool write(const std::string& content) {
        return ::ftruncate(fd, 0) == 0 &&
               ::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
    }
    void release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
};

std::string self() { return std::to_string(QCoreApplication::applicationPid()) + "\n"; }

// Options for a program on `bus`, a bus of the test's own, which the test watches itself.
ProgramOptions on(const platform::testing::PrivateBus& bus) {
    ProgramOptions options;
    options.environment[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = bus.address();
    options.waitForBusName = false;
    return options;
}

// A private bus where this test holds the program's name as the running copy does, with an
// object that parks whatever it is told to.
struct CopyOnBus {
    platform::testing::PrivateBus bus;
    QDBusConnection connection = bus.connect();
    platform::testing::AnsweringStandIn copy{QStringLiteral("Parked for later.")};
    bool takeName() {
        return connection.registerVirtualObject(QStringLiteral("/com/quenlot/app/Intents"), &copy) &&
               connection.registerService(serviceName);
    }
    ProgramOptions options() const { return on(bus); }
    ~CopyOnBus() { connection.unregisterObject(QStringLiteral("/com/quenlot/app/Intents")); }
};

// A program on `bus`, a bus of the test's own, started and up: it owns its name there and
// answers a command through its event loop.
::testing::AssertionResult startOn(platform::testing::PrivateBus& bus, Program& program) {
    if (!program.start()) return ::testing::AssertionFailure() << program.log().toStdString();
    auto connection = bus.connect();
    const bool named = waitUntil([&] {
        auto* daemon = connection.interface();
        const auto owner = daemon->servicePid(serviceName);
        return !program.isRunning() || (owner.isValid() && static_cast<qint64>(owner.value()) == program.pid());
    });
    if (!named || !program.isRunning()) return ::testing::AssertionFailure() << program.log().toStdString();
    const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    if (!answered.finished || answered.exitCode != 0) return ::testing::AssertionFailure() << program.report(answered);
    return ::testing::AssertionSuccess();
}

// A desktop action made while the copy starts, between taking its lock and writing its id in
// it: the launch waits for the id, and its thought reaches that copy.
TEST(LaunchJourney, ACommandMadeWhileTheCopyStartsWaitsForItsId) {
    CopyOnBus running;
    HeldLock lock;
    ASSERT_TRUE(lock.take(""));
    ASSERT_TRUE(running.takeName());
    Program program(running.options());
    // The copy writes its id once the launch has looked at the lock and looks again.
    LockEvents opens(IN_OPEN);
    auto named = std::async(std::launch::async, [&] { return opens.waitFor(2) && lock.write(self()); });
    Launch launch(program.environment(), {QStringLiteral("park"), QStringLiteral("buy"), QStringLiteral("milk")});
    ASSERT_TRUE(launch.end()) << launch.said();
    EXPECT_TRUE(named.get());
    EXPECT_EQ(launch.exitCode(), 0) << launch.said();
    EXPECT_EQ(launch.output, "Parked for later.\n") << launch.said();
    EXPECT_EQ(running.copy.heard, QStringList{QStringLiteral("ParkThought buy milk")});
}

// The running copy's lock file is deleted: a later command still reaches it. The copy locks the
// file at that path again; a launch that locked a new one first finds the name held, lets the
// lock go and waits for the copy's (this test plays the copy there, to be that late).
TEST(LaunchJourney, ACommandReachesTheRunningCopyAfterItsLockFileWasDeleted) {
    {
        Program program;
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        // Its start done: it follows its lock file from its event loop.
        const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
        ASSERT_TRUE(answered.finished && answered.exitCode == 0) << program.report(answered);
        std::filesystem::remove(lockFile());
        const auto parked = program.run({QStringLiteral("park"), QStringLiteral("after"), QStringLiteral("deletion")});
        ASSERT_TRUE(parked.finished) << program.report(parked);
        EXPECT_EQ(parked.exitCode, 0) << program.report(parked);
        EXPECT_EQ(parked.output, "Parked for later.\n");
        std::string named;
        std::getline(std::ifstream(lockFile()), named);
        EXPECT_EQ(named, std::to_string(program.pid()));
        EXPECT_TRUE(program.stop()) << program.log().toStdString();
    }

    CopyOnBus running;
    ASSERT_TRUE(running.takeName());
    std::filesystem::remove(lockFile());
    Program program(running.options());
    // The launch makes the file, locks it and writes its id; the copy locks it the moment the
    // launch lets it go.
    LockEvents written(IN_MODIFY);
    HeldLock lock;
    auto locked = std::async(std::launch::async, [&] { return written.waitFor(1) && lock.takeWhenFree(self()); });
    Launch launch(program.environment(), {QStringLiteral("park"), QStringLiteral("call"), QStringLiteral("mum")});
    ASSERT_TRUE(launch.end()) << launch.said();
    EXPECT_TRUE(locked.get());
    EXPECT_EQ(launch.exitCode(), 0) << launch.said();
    EXPECT_EQ(launch.output, "Parked for later.\n") << launch.said();
    EXPECT_EQ(running.copy.heard, QStringList{QStringLiteral("ParkThought call mum")});
}

// The running copy stopped a moment (a debugger, a loaded machine) while its lock file is
// deleted and a thought is parked: the launch locks a new file, finds the name held, and waits
// for the copy to lock the file, letting it go between its looks; the copy, let go on, locks it
// and the thought reaches it. Round after round, with one copy running throughout.
TEST(LaunchJourney, AParkMadeWhileTheRunningCopyIsStoppedReachesItOnceItGoesOn) {
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    // Its start done: it follows its lock file from its event loop.
    const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(answered.finished && answered.exitCode == 0) << program.report(answered);
    const auto copy = static_cast<pid_t>(program.pid());
    QStringList parked;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ::kill(copy, SIGSTOP);
        std::filesystem::remove(lockFile());
        LockEvents opens(IN_OPEN);
        const QString text = QStringLiteral("round %1").arg(round);
        Launch launch(program.environment(), {QStringLiteral("park"), text});
        // It made the file, found the name held, and looks at the lock again: it is waiting.
        const bool waiting = opens.waitFor(3);
        ::kill(copy, SIGCONT);
        ASSERT_TRUE(waiting);
        ASSERT_TRUE(launch.end()) << launch.said(program);
        EXPECT_EQ(launch.exitCode(), 0) << launch.said(program);
        EXPECT_EQ(launch.output, "Parked for later.\n") << launch.said(program);
        parked << text;
        std::string named;
        std::getline(std::ifstream(lockFile()), named);
        EXPECT_EQ(named, std::to_string(copy));
    }
    EXPECT_EQ(busNameOwnerPid(), program.pid());
    StoreReader store(program.storeFile());
    QStringList thoughts;
    for (const auto& row : store.rows(QStringLiteral("SELECT text FROM ParkedThought ORDER BY createdAt")))
        thoughts << row.value(0);
    EXPECT_EQ(thoughts, parked) << store.error().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The copy stopped for longer than a launch waits for it to lock its new file (a debugger, a
// machine swapping): the launch asks the bus which process holds the name, knows it for a copy of
// this program, and hands it the thought, which it parks once it goes on.
TEST(LaunchJourney, AThoughtReachesACopyStoppedLongerThanTheLaunchWaitsForItsLock) {
    platform::testing::PrivateBus bus;
    Program program(on(bus));
    ASSERT_TRUE(startOn(bus, program));
    platform::testing::BusMonitor monitor(bus.address(), QStringLiteral("type='method_call',member='ParkThought'"));
    ASSERT_TRUE(monitor.sees("member=NameLost")) << "dbus-monitor did not start: " << monitor.seen().toStdString();

    const auto copy = static_cast<pid_t>(program.pid());
    ::kill(copy, SIGSTOP);
    std::filesystem::remove(lockFile());
    Launch launch(program.environment(), {QStringLiteral("park"), QStringLiteral("renew the passport")});
    const bool handed = monitor.sees("member=ParkThought");
    ::kill(copy, SIGCONT);
    ASSERT_TRUE(launch.end()) << launch.said(program);
    EXPECT_TRUE(handed) << launch.said(program);
    EXPECT_EQ(launch.exitCode(), 0) << launch.said(program);
    EXPECT_EQ(launch.output, "Parked for later.\n") << launch.said(program);
    StoreReader store(program.storeFile());
    EXPECT_EQ(store.value(QStringLiteral("SELECT text FROM ParkedThought")), QStringLiteral("renew the passport"))
        << store.error().toStdString();
    // And it goes on following its lock file.
    EXPECT_TRUE(waitUntil([&] {
        std::string named;
        std::getline(std::ifstream(lockFile()), named);
        return named == std::to_string(copy);
    }));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A command made while the copy quits (its name given up, its lock not yet): the launch waits
// for it to end and starts in its place, which parks the thought.
TEST(LaunchJourney, ACommandMadeWhileTheCopyQuitsStartsTheNextCopy) {
    CopyOnBus bus;
    HeldLock quitting;
    ASSERT_TRUE(quitting.take(self()));
    Program program(bus.options());
    LockEvents opens(IN_OPEN);
    Launch launch(program.environment(), {QStringLiteral("park"), QStringLiteral("pay"), QStringLiteral("rent")});
    // It found the lock held and no name, and looks at the lock again.
    ASSERT_TRUE(opens.waitFor(2));

    quitting.release();
    EXPECT_TRUE(launch.says("Parked for later.\n")) << launch.said();
    StoreReader store(program.storeFile());
    EXPECT_EQ(store.value(QStringLiteral("SELECT text FROM ParkedThought")), QStringLiteral("pay rent"))
        << store.error().toStdString();
    ASSERT_TRUE(launch.isRunning()) << launch.said();
    ::kill(static_cast<pid_t>(launch.process.processId()), SIGINT);
    ASSERT_TRUE(launch.end()) << launch.said();
    EXPECT_EQ(launch.exitCode(), 0) << launch.said();
}

// The running copy takes the thought and is killed before it answers: the launch cannot say it
// was not parked, and says it may have been.
TEST(LaunchJourney, AThoughtWhoseAnswerWasLostMayHaveBeenParked) {
    platform::testing::PrivateBus bus;
    Program program(on(bus));
    ASSERT_TRUE(startOn(bus, program));

    // Tells when the thought has been handed to the copy.
    platform::testing::BusMonitor monitor(bus.address(), QStringLiteral("type='method_call',member='ParkThought'"));
    ASSERT_TRUE(monitor.sees("member=NameLost")) << "dbus-monitor did not start: " << monitor.seen().toStdString();

    ::kill(static_cast<pid_t>(program.pid()), SIGSTOP);
    Launch launch(program.environment(), {QStringLiteral("park"), QStringLiteral("call"), QStringLiteral("the bank")});
    EXPECT_TRUE(monitor.sees("member=ParkThought"));
    ::kill(static_cast<pid_t>(program.pid()), SIGKILL);
    ASSERT_TRUE(launch.end()) << launch.said(program);
    EXPECT_EQ(launch.exitCode(), 1) << launch.said(program);
    EXPECT_EQ(launch.output, "") << launch.said(program);
    EXPECT_EQ(launch.error.toStdString(),
              "quenlot: The thought may have been parked: the running Quenlot took the command but its answer was "
              "lost (Message recipient disconnected from message bus without replying). Look at your parked thoughts "
              "before parking it again.\n")
        << launch.said(program);
}

// The session bus stops answering (its daemon stopped, or swapped out on a loaded machine) while
// a copy runs: each command ends within its launch's 20 seconds, counted from its start (fifty
// copies of the program loading at once take seconds of them), and says the thought was not
// parked, rather than waiting on D-Bus's own 25 seconds at each step, the connection's greeting
// first.
TEST(LaunchJourney, CommandsWhoseBusStopsAnsweringEndWithinTheirDeadline) {
    CopyOnBus running;
    HeldLock lock;
    ASSERT_TRUE(lock.take(self()));
    ASSERT_TRUE(running.takeName());
    Program program(running.options());
    ASSERT_EQ(::kill(running.bus.pid(), SIGSTOP), 0);
    struct Timed {
        QElapsedTimer since;
        std::unique_ptr<Launch> launch;
        qint64 endedAfter = -1;
    };
    std::vector<Timed> launches(50);
    for (auto& timed : launches) {
        timed.since.start();
        timed.launch = std::make_unique<Launch>(
            program.environment(), QStringList{QStringLiteral("park"), QStringLiteral("buy"), QStringLiteral("milk")});
        QObject::connect(&timed.launch->process, &QProcess::finished,
                         [&timed] { timed.endedAfter = timed.since.elapsed(); });
    }
    const bool ended = waitUntil(
        [&] { return std::all_of(launches.begin(), launches.end(), [](const Timed& t) { return t.endedAfter >= 0; }); },
        60000);
    ::kill(running.bus.pid(), SIGCONT);
    EXPECT_TRUE(ended);
    for (std::size_t i = 0; i < launches.size(); ++i) {
        auto& [since, launch, endedAfter] = launches[i];
        const auto output = launch->process.readAllStandardOutput().toStdString();
        const auto error = launch->process.readAllStandardError().toStdString();
        SCOPED_TRACE("launch " + std::to_string(i) + "; its output:\n" + output + "\nits error:\n" + error);
        ASSERT_GE(endedAfter, 0) << "still running after " << since.elapsed() << " ms";
        EXPECT_LE(endedAfter, 21000);
        // The whole deadline was given, counted from its start.
        EXPECT_GE(endedAfter, 19900);
        EXPECT_EQ(launch->exitCode(), 1);
        EXPECT_EQ(output, "");
        EXPECT_EQ(error, "quenlot: The thought was not parked: the session bus did not answer within 20 seconds\n");
    }
    EXPECT_EQ(running.copy.heard, QStringList());
}

// A first launch that cannot write its id in the lock file (a full disk; here, no file may grow)
// says why and ends, rather than holding a lock that turns every later launch away: the next
// launch starts.
TEST(LaunchJourney, ACopyThatCannotWriteItsIdEndsAndTheNextOneStarts) {
    platform::testing::PrivateBus bus;
    Program program(on(bus));
    Launch full(program.environment(), {}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit none{};
        ::getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    ASSERT_TRUE(full.end()) << full.said();
    EXPECT_EQ(full.exitCode(), 1) << full.said();
    EXPECT_EQ(full.error.toStdString(),
              "quenlot: cannot take the lock file " + lockFile().string() + ": File too large\n")
        << full.said();

    ASSERT_TRUE(startOn(bus, program));
    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("later")});
    EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
} // namespace quenlot::journey::launches
