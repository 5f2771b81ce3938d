// The program's life at its edges: quitting while a capture runs or a focus session goes on, the
// session bus going away under it, and a copy started by an update taking over from the one it
// replaces. The real program, watched from outside.
#include "journey/Journey.h"

#include "ContextCore/Date.h"

#include "platform/testing/FakeSessionServices.h"
#include "platform/testing/PrivateBus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

const QString serviceName = QStringLiteral("com.quenlot.app");

// The program counts two minutes without keyboard or pointer input as an absence of its own: on
// a desktop that has had no input for that long (a long run of tests before this one), it would
// be away before a screen saver says a word, and stay away after the saver ends. A pointer moved
// makes the user present; an absence the program had begun is over once it says so.
::testing::AssertionResult userIsPresent(Program& program) {
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("mousemove"),
                  QStringLiteral("5"), QStringLiteral("3")}))
        return ::testing::AssertionFailure() << "the pointer did not move";
    const auto log = program.log();
    const auto began = log.lastIndexOf("Inactivité : début");
    if (began >= 0 && log.indexOf("Inactivité : fin", began) < 0 && !program.waitForLog("Inactivité : fin", 20000, began))
        return ::testing::AssertionFailure() << "input did not end the absence: " << program.log().toStdString();
    return ::testing::AssertionSuccess();
}

// A session bus of the test's own, which it may end. It starts no services on demand: the
// accessibility bus launcher it would start for the program would take the desktop's
// accessibility bus over and take it away again when this bus ends.
struct PrivateBus {
    QTemporaryDir folder;
    QProcess daemon;
    QString address;
    // A bus at `at` (an address), or at one of its own choosing.
    bool start(const QString& at = {}) {
        address = platform::testing::startPrivateBus(daemon, folder.path(), at);
        return !address.isEmpty();
    }
    std::optional<qint64> ownerPid() {
        auto bus = QDBusConnection::connectToBus(address, QStringLiteral("journey-private-bus"));
        std::optional<qint64> pid;
        if (bus.isConnected() && bus.interface()->isServiceRegistered(serviceName).value())
            pid = static_cast<qint64>(bus.interface()->servicePid(serviceName).value());
        QDBusConnection::disconnectFromBus(QStringLiteral("journey-private-bus"));
        return pid;
    }
    ~PrivateBus() {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
};

// A session bus at an address of its own, which the test ends and starts again at the same
// address, as a crashed or restarted bus comes back where the session says it is.
struct ReturningBus {
    QTemporaryDir folder;
    QString at = QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/bus");
    std::unique_ptr<PrivateBus> bus = std::make_unique<PrivateBus>();

    bool start() { return bus->start(at); }
    // Options for a program on this bus, which claims its name there in its own time.
    ProgramOptions options() const {
        ProgramOptions options;
        options.environment[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = at;
        options.waitForBusName = false;
        return options;
    }
    // The bus goes and comes back; the program says it lost the bus and, once it is back on the
    // new one, that its name and objects are there again. Only what it says after this loss
    // counts: a bus may go and come back many times.
    ::testing::AssertionResult comeBack(Program& program) {
        const auto before = program.log().size();
        if (auto lost = lose(program); !lost) return lost;
        QFile::remove(folder.path() + QStringLiteral("/bus"));
        bus = std::make_unique<PrivateBus>();
        if (!bus->start(at)) return ::testing::AssertionFailure() << "the bus did not start again";
        if (!program.waitForLog("Bus de session revenu : nom et objets de Quenlot réinscrits", 20000, before))
            return ::testing::AssertionFailure() << "the program did not come back: " << program.log().toStdString();
        return ::testing::AssertionSuccess();
    }
    // A panel that starts on the bus as it is now gets the program's tray item.
    ::testing::AssertionResult panelGetsTheItem(const Program& program, std::unique_ptr<TrayHost>& tray) {
        tray = std::make_unique<TrayHost>(at);
        if (!tray->isReady()) return ::testing::AssertionFailure() << "the panel did not start";
        const QString item = tray->waitForItem();
        if (!item.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(program.pid())))
            return ::testing::AssertionFailure() << "the panel got the item \"" << item.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }
    // The bus goes; the program says so and carries on without it.
    ::testing::AssertionResult lose(Program& program) {
        const auto before = program.log().size();
        bus.reset();
        if (!program.waitForLog("Bus de session perdu", 20000, before))
            return ::testing::AssertionFailure() << "the loss went unheard: " << program.log().toStdString();
        if (!program.isRunning()) return ::testing::AssertionFailure() << "exit status " << program.exitCode();
        return ::testing::AssertionSuccess();
    }
};

TEST(SessionBusJourney, TheProgramOutlivesItsBusAndASecondCopyThenStartsNothing) {
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    ProgramOptions options;
    options.environment[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = bus.address;
    options.waitForBusName = false;
    Program program(options);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return bus.ownerPid() == program.pid() || !program.isRunning(); }));
    ASSERT_TRUE(program.isRunning()) << program.log().toStdString();
    // Fully up (its settings watches on GIO's connection made): it answers over that bus.
    const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(answered.finished && answered.exitCode == 0) << program.report(answered);

    const auto before = program.log().size();
    bus.daemon.kill();
    ASSERT_TRUE(bus.daemon.waitForFinished(10000));
    ASSERT_TRUE(program.waitForLog("Bus de session perdu : Quenlot continue sans lui", 20000, before))
        << program.log().toStdString();
    EXPECT_TRUE(program.isRunning()) << "the bus closing ended the program";

    // The lock keeps the rule where the bus no longer can; a command is said not to be done,
    // rather than blamed on a second copy.
    const auto second = program.run(QStringList());
    ASSERT_TRUE(second.finished) << program.report(second);
    EXPECT_EQ(second.exitCode, 1) << program.report(second);
    EXPECT_NE(second.error.indexOf("already running"), -1) << program.report(second);
    const auto pid = QString::number(program.pid());
    const auto park = program.run({QStringLiteral("park"), QStringLiteral("call"), QStringLiteral("the bank")});
    ASSERT_TRUE(park.finished) << program.report(park);
    EXPECT_EQ(park.exitCode, 1) << program.report(park);
    EXPECT_EQ(QString::fromUtf8(park.error), QStringLiteral("quenlot: The thought was not parked: the running Quenlot (process ") + pid +
                              QStringLiteral(") cannot be reached without the session bus\n"))
        << program.report(park);
    const auto ask = program.run({QStringLiteral("where-was-i")});
    ASSERT_TRUE(ask.finished) << program.report(ask);
    EXPECT_EQ(ask.exitCode, 1) << program.report(ask);
    EXPECT_EQ(QString::fromUtf8(ask.error),
              QStringLiteral("quenlot: No note was asked for: the running Quenlot (process ") + pid +
                  QStringLiteral(") cannot be reached without the session bus\n"))
        << program.report(ask);
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A bus that comes back at the session's address gets the program's name and objects again:
// a second launch reaches the running copy through it.
TEST(SessionBusJourney, ABusThatComesBackGetsTheProgramsNameAgain) {
    ReturningBus returning;
    ASSERT_TRUE(returning.start());
    Program program(returning.options());
    ASSERT_TRUE(userIsPresent(program));
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return returning.bus->ownerPid() == program.pid() || !program.isRunning(); }));
    const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(answered.finished && answered.exitCode == 0) << program.report(answered);

    ASSERT_TRUE(returning.comeBack(program));
    auto& bus = returning.bus;
    EXPECT_EQ(bus->ownerPid(), program.pid());
    const auto again = program.run({QStringLiteral("focus-filter"), QStringLiteral("on")});
    EXPECT_TRUE(again.finished && again.exitCode == 0) << program.report(again);

    // A screen saver that comes to the bus after the program looked for it there is heard from
    // its first word: the user is away while it runs.
    ASSERT_TRUE(userIsPresent(program));
    const QString saverName = QStringLiteral("journey-screen-saver");
    {
        auto saver = QDBusConnection::connectToBus(bus->address, saverName);
        ASSERT_TRUE(saver.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const auto saverSays = [&](bool active) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
            signal << active;
            saver.send(signal);
        };
        const auto before = program.log().size();
        saverSays(true);
        EXPECT_TRUE(program.waitForLog("Inactivité : début", 20000, before)) << program.log().toStdString();
        saverSays(false);
        EXPECT_TRUE(program.waitForLog("Inactivité : fin", 20000, before)) << program.log().toStdString();
    }
    QDBusConnection::disconnectFromBus(saverName);
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}


// Another program that takes the name while the running copy's bus is away, and answers every
// call as the copy would, gets no command: the command line knows the copy by its lock, so
// "quenlot park" says the thought went nowhere instead of "Parked for later.".
TEST(SessionBusJourney, AThoughtIsNotSentToAnotherProgramThatTookTheName) {
    ReturningBus returning;
    ASSERT_TRUE(returning.start());
    Program program(returning.options());
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return returning.bus->ownerPid() == program.pid() || !program.isRunning(); }));
    ASSERT_TRUE(returning.lose(program));

    // The bus comes back with the name taken: it starts elsewhere, the stand-in owns the name,
    // and only then does it appear at the session's address, so the copy cannot be first.
    PrivateBus back;
    const QString aside = returning.folder.path() + QStringLiteral("/aside");
    ASSERT_TRUE(back.start(QStringLiteral("unix:path=") + aside));
    const QString standInName = QStringLiteral("journey-stand-in");
    // Another program that holds the program's name and answers every call as the program would.
    platform::testing::AnsweringStandIn standIn(QStringLiteral("Parked for later."));
    {
        auto connection = QDBusConnection::connectToBus(back.address, standInName);
        ASSERT_TRUE(connection.registerService(serviceName));
        ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/com/quenlot/app/Intents"), &standIn));
    }
    // Over the socket the lost bus left there.
    std::error_code moved;
    std::filesystem::rename(aside.toStdString(), (returning.folder.path() + QStringLiteral("/bus")).toStdString(), moved);
    ASSERT_FALSE(moved) << moved.message();

    const auto park = program.run({QStringLiteral("park"), QStringLiteral("t")});
    ASSERT_TRUE(park.finished) << program.report(park);
    EXPECT_EQ(park.exitCode, 1) << program.report(park);
    EXPECT_EQ(park.output, "") << program.report(park);
    EXPECT_TRUE(park.error.startsWith("quenlot: The thought was not parked: another program (process " +
                                      QByteArray::number(QCoreApplication::applicationPid()) + ") holds com.quenlot.app"))
        << program.report(park);
    EXPECT_EQ(standIn.heard, QStringList());
    StoreReader store(program.storeFile());
    EXPECT_EQ(store.value(QStringLiteral("SELECT count(*) FROM ParkedThought")), QStringLiteral("0"))
        << store.error().toStdString();

    QDBusConnection::disconnectFromBus(standInName);
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// No Quenlot runs, and another program holds the name: a command goes to no process not known
// to be Quenlot. The launch takes the lock, cannot take the name, and gives that program
// nothing; nor, when another process holds the lock without naming itself in it, does a launch
// give its command to whoever holds the name. Each says why and fails, and nothing runs on.
TEST(SessionBusJourney, WithNoQuenlotRunningNothingIsSentToAnotherProgram) {
    const QString holderName = QStringLiteral("journey-name-holder");
    // Another program that holds the program's name and answers every call as the program would.
    platform::testing::AnsweringStandIn standIn(QStringLiteral("Parked for later."));
    auto holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, holderName);
    ASSERT_TRUE(holder.registerService(serviceName));
    ASSERT_TRUE(holder.registerVirtualObject(QStringLiteral("/com/quenlot/app/Intents"), &standIn));
    ASSERT_TRUE(holder.registerVirtualObject(QStringLiteral("/com/quenlot/app"), &standIn));
    const auto self = QString::number(QCoreApplication::applicationPid());
    const std::filesystem::path lockFile = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/com.quenlot.app.lock";
    ASSERT_FALSE(lockFile.parent_path().empty());

    Program program;
    const auto expectRefused = [&](const QStringList& arguments, const QString& error) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const auto run = program.run(arguments);
        ASSERT_TRUE(run.finished) << program.report(run);
        EXPECT_EQ(run.exitCode, 1) << program.report(run);
        EXPECT_EQ(run.output, "") << program.report(run);
        EXPECT_EQ(run.error.toStdString(), error.toStdString()) << program.report(run);
    };
    const QString taken = QStringLiteral("another program (process ") + self + QStringLiteral(") holds com.quenlot.app on the session bus");
    expectRefused({QStringLiteral("park"), QStringLiteral("secret")},
                  QStringLiteral("quenlot: The thought was not parked: ") + taken +
                      QStringLiteral(", and no Quenlot runs to take the command\n"));
    expectRefused({}, QStringLiteral("quenlot: Quenlot cannot start: ") + taken + QStringLiteral("\n"));

    {
        // The lock held, empty: no process is named in it.
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::ftruncate(fd, 0), 0);
        const QString held = QStringLiteral("lock file ") + QString::fromStdString(lockFile.string()) +
                             QStringLiteral(" is held by a process it does not name");
        expectRefused({QStringLiteral("park"), QStringLiteral("secret")},
                      QStringLiteral("quenlot: The thought was not parked: the ") + held +
                          QStringLiteral(", so no running Quenlot is known to take the command\n"));
        expectRefused({}, QStringLiteral("quenlot: Quenlot cannot start: its ") + held + QStringLiteral("\n"));
        ::close(fd);
    }
    EXPECT_EQ(standIn.heard, QStringList());
    holder.unregisterObject(QStringLiteral("/com/quenlot/app/Intents"));
    holder.unregisterObject(QStringLiteral("/com/quenlot/app"));
    QDBusConnection::disconnectFromBus(holderName);
}

// The tray item and its menu belong to the connection that went with the bus: a panel that
// starts on the bus that came back gets them, and its clicks reach the program.
TEST(SessionBusJourney, APanelOnABusThatCameBackGetsTheTrayItemAndItsMenu) {
    ReturningBus returning;
    ASSERT_TRUE(returning.start());
    Program program(returning.options());
    auto tray = std::make_unique<TrayHost>(returning.at);
    ASSERT_FALSE(startBesideTray(program, *tray, QStringLiteral("Pause for 1 Hour")).empty())
        << program.log().toStdString();

    // The panel goes with the bus; both come back, the panel once the program is back on the bus.
    tray.reset();
    ASSERT_TRUE(returning.comeBack(program));
    ASSERT_TRUE(returning.panelGetsTheItem(program, tray)) << program.log().toStdString();
    EXPECT_TRUE(tray->choose(QStringLiteral("Pause for 1 Hour"), QStringLiteral("Resume Now")))
        << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A bus goes and comes back again and again, a few seconds apart, as a session bus restarted by
// hand or by a crashing daemon does: the program outlives every loss (GIO's connections made
// anew after a return must not end it either), and after each return it owns its name, its tray
// item reaches a panel on the new bus, and a thought parked from the command line is taken.
TEST(SessionBusJourney, TheBusLostAndBackFiveTimesLeavesTheProgramWholeEachTime) {
    ReturningBus returning;
    ASSERT_TRUE(returning.start());
    Program program(returning.options());
    auto tray = std::make_unique<TrayHost>(returning.at);
    ASSERT_FALSE(startBesideTray(program, *tray, QStringLiteral("Pause for 1 Hour")).empty())
        << program.log().toStdString();

    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(::testing::Message() << "return " << round);
        tray.reset();
        ASSERT_TRUE(returning.comeBack(program));
        ASSERT_TRUE(program.isRunning()) << "exit status " << program.exitCode() << ": " << program.log().toStdString();
        EXPECT_EQ(returning.bus->ownerPid(), program.pid());

        EXPECT_TRUE(returning.panelGetsTheItem(program, tray)) << program.log().toStdString();

        const auto parked = program.run({QStringLiteral("park"), QStringLiteral("after return %1").arg(round)});
        ASSERT_TRUE(parked.finished) << program.report(parked);
        EXPECT_EQ(parked.exitCode, 0) << program.report(parked);
        EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    }
    // The last return is lost too: the program carries on without the bus, as after the first.
    tray.reset();
    EXPECT_TRUE(returning.lose(program));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A program started with no bus at all takes the first bus that comes, and outlives its loss.
TEST(SessionBusJourney, AProgramStartedWithoutABusOutlivesTheLossOfTheFirstOneThatCame) {
    ReturningBus returning;
    Program program(returning.options());
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    // Its shell up (it says where its menu went) before any bus is there.
    ASSERT_TRUE(program.waitForLog("Pas de zone de notification")) << program.log().toStdString();

    ASSERT_TRUE(returning.start());
    ASSERT_TRUE(program.waitForLog("Bus de session revenu : nom et objets de Quenlot réinscrits"))
        << program.log().toStdString();
    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("on the first bus")});
    EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);

    EXPECT_TRUE(returning.lose(program));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// An update starts the new copy before the old one has gone: the new one waits, then owns the
// name, rather than handing its launch to the copy that is ending.
TEST(SessionBusJourney, ACopyStartedByAnUpdateTakesOverWhenTheOldOneEnds) {
    Program old;
    ASSERT_TRUE(old.start()) << old.log().toStdString();
    // Its start done: it answers a command through its event loop.
    const auto answered = old.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(answered.finished && answered.exitCode == 0) << old.report(answered);
    QProcess fresh;
    auto environment = old.environment();
    environment.insert(QStringLiteral("QUENLOT_HANDOVER_FROM"), QString::number(old.pid()));
    fresh.setProcessEnvironment(environment);
    fresh.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(fresh.waitForStarted(20000));
    EXPECT_TRUE(old.stop()) << old.log().toStdString();

    auto* busInterface = QDBusConnection::sessionBus().interface();
    const bool owns = waitUntil([&] {
        return fresh.state() == QProcess::NotRunning ||
               (busInterface->isServiceRegistered(serviceName).value() &&
                static_cast<qint64>(busInterface->servicePid(serviceName).value()) == fresh.processId());
    });
    EXPECT_TRUE(owns && fresh.state() == QProcess::Running) << fresh.readAllStandardError().toStdString();
    // Up and answering (its signal handler in place) before it is asked to quit.
    const auto reached = old.run({QStringLiteral("focus-filter"), QStringLiteral("on")});
    EXPECT_TRUE(reached.finished && reached.exitCode == 0) << old.report(reached);
    if (fresh.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(fresh.processId()), SIGINT);
        EXPECT_TRUE(waitUntil([&] { return fresh.state() == QProcess::NotRunning || fresh.waitForFinished(10); }));
    }
    EXPECT_EQ(fresh.exitStatus(), QProcess::NormalExit) << fresh.readAllStandardError().toStdString();
    EXPECT_EQ(fresh.exitCode(), 0);
}

// A screen saver that says it runs and is then killed never says it stopped: its name losing
// its owner ends the absence it started, as its word would have.
TEST(ScreenSaverJourney, AScreenSaverKilledWhileItRunsEndsTheAbsence) {
    platform::testing::FakeSessionServices saver(QStringLiteral(QUENLOT_FAKE_SESSION));
    ASSERT_TRUE(saver.isReady());
    Program program;
    ASSERT_TRUE(userIsPresent(program));
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    // Its start done (it follows the saver from its first moments): it answers through its loop.
    const auto answered = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(answered.finished && answered.exitCode == 0) << program.report(answered);
    const auto before = program.log().size();
    ASSERT_TRUE(saver.send("screensaver 1"));
    EXPECT_TRUE(program.waitForLog("Inactivité : début", 20000, before)) << program.log().toStdString();
    const auto away = program.log().size();
    saver.kill();
    EXPECT_TRUE(program.waitForLog("Inactivité : fin", 20000, away)) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The login manager says the machine woke: the running program looks at its delays again at
// once, since those that fell due while it slept would otherwise wait for Qt's timers, which
// stood still.
TEST(SleepJourney, TheProgramRunsItsDelaysAgainWhenTheMachineWakes) {
    platform::testing::FakeSessionServices loginManager(QStringLiteral(QUENLOT_FAKE_SESSION));
    ASSERT_TRUE(loginManager.isReady());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto before = program.log().size();
    // Said again until heard: the program follows the login manager a moment after its start.
    EXPECT_TRUE(waitUntil([&] {
        return loginManager.send("wake") &&
               program.waitForLog("Réveil : les délais échus pendant la veille ont couru", 500, before);
    })) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The terminal that started Quenlot closes (SIGHUP) while a card is open: the program ends as at
// SIGTERM, in order, with status 0, its store checkpointed (no write-ahead file left behind) and
// its lock let go, so that the next start runs at once.
TEST(QuitJourney, AClosedTerminalEndsTheProgramAsSigtermDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGTERM");
        Program program;
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        const auto parked = program.run({QStringLiteral("park"), QStringLiteral("water the plants")});
        ASSERT_EQ(parked.output.toStdString(), "Parked for later.\n") << program.report(parked);
        const auto since = program.log().size();
        const auto opened = program.run({QStringLiteral("park")});
        ASSERT_TRUE(opened.finished && opened.exitCode == 0) << program.report(opened);
        ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
        // The thought is in the write-ahead file, not yet in the store's own.
        const std::filesystem::path writeAhead = program.storeFile().string() + "-wal";
        std::error_code error;
        ASSERT_GT(std::filesystem::file_size(writeAhead, error), 0u) << error.message();

        ::kill(static_cast<pid_t>(program.pid()), signal);
        ASSERT_TRUE(waitUntil([&] { return !program.isRunning(); })) << program.log().toStdString();
        EXPECT_TRUE(program.stop()) << "exit status " << program.exitCode() << ": " << program.log().toStdString();
        EXPECT_FALSE(std::filesystem::exists(writeAhead) && std::filesystem::file_size(writeAhead, error) > 0)
            << "the write-ahead file was left with " << std::filesystem::file_size(writeAhead, error) << " bytes";
        StoreReader store(program.storeFile());
        EXPECT_EQ(store.value(QStringLiteral("SELECT count(*) FROM ParkedThought")).toStdString(), "1")
            << store.error().toStdString();

        Program next;
        EXPECT_TRUE(next.start()) << next.log().toStdString();
        EXPECT_TRUE(next.stop()) << next.log().toStdString();
    }
}

// A focus session started from the command line is cut by a quit (SIGTERM, SIGHUP): it ends as
// stopping it does, with its time up to the quit rather than its last 15 s mark, and with no
// line when it lasted under a minute.
TEST(QuitJourney, AFocusSessionCutByAQuitKeepsItsTimeUpToTheQuit) {
    struct Case {
        const char* name;
        int signal;
        double seconds;
        bool kept;
    };
    // The store's dates: seconds since 2001-01-01 UTC.
    const auto now = [] {
        return quenlot::Date::fromUnix(double(QDateTime::currentMSecsSinceEpoch()) / 1000).seconds;
    };
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TestWindow window(desktop, QStringLiteral("focus-report"));
    ASSERT_TRUE(window.isShown());
    ASSERT_TRUE(window.activate());
    const Case cases[] = {{"SIGTERM after 80 s", SIGTERM, 80, true}, {"SIGHUP after 20 s", SIGHUP, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        ASSERT_TRUE(userIsPresent(program));
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        const QString started = QStringLiteral("SELECT \"date\" FROM JournalEntry WHERE kindRaw = 'focus'");
        double start = 0;
        {
            StoreReader store(program.storeFile());
            // Until the program has taken the window in front: the session's line is in the journal then.
            ASSERT_TRUE(waitUntil([&] {
                if (program.run({QStringLiteral("start-focus"), QStringLiteral("10")}).exitCode != 0) return false;
                return waitUntil([&] { return !store.value(started).isNull(); }, 1000);
            }, 60000)) << store.error().toStdString() << program.log().toStdString();
            start = store.value(started).toDouble();
        }
        // The user stays at the computer (two minutes without input would be an absence) until
        // the session has run its seconds.
        QElapsedTimer sinceInput;
        sinceInput.start();
        const QPoint rest = restingPlace(desktop);
        bool aside = false;
        ASSERT_TRUE(waitUntil([&] {
            if (sinceInput.hasExpired(10000)) {
                aside = !aside;
                desktop.movePointer(rest + QPoint(aside ? 4 : 0, 0));
                sinceInput.restart();
            }
            return now() >= start + c.seconds || !program.isRunning();
        }, int(c.seconds + 60) * 1000));
        ASSERT_TRUE(program.isRunning()) << program.log().toStdString();

        const double signalled = now();
        ::kill(static_cast<pid_t>(program.pid()), c.signal);
        ASSERT_TRUE(waitUntil([&] { return !program.isRunning(); })) << program.log().toStdString();
        const double ended = now();
        EXPECT_TRUE(program.stop()) << "exit status " << program.exitCode() << ": " << program.log().toStdString();

        StoreReader store(program.storeFile());
        const auto rows = store.rows(QStringLiteral("SELECT duration FROM JournalEntry WHERE kindRaw = 'focus'"));
        if (!c.kept) {
            EXPECT_TRUE(rows.empty()) << "a row of " << rows.front().value(0).toStdString() << " s: "
                                      << store.error().toStdString() << program.log().toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << store.error().toStdString() << program.log().toStdString();
        const double duration = rows.front().value(0).toDouble();
        EXPECT_GE(duration, signalled - start - 1) << program.log().toStdString();
        EXPECT_LE(duration, ended - start + 1) << program.log().toStdString();
    }
}

// A shell whose display is gone or was never there (a tmux session re-attached from another
// login, ssh, a cron job) parks a thought all the same: the command reaches the running copy over
// the session bus, and needs no display for that.
TEST(CommandLineJourney, AThoughtIsParkedFromAShellWithoutTheDisplay) {
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const std::pair<const char*, std::optional<QString>> shells[] = {
        {"no display", std::nullopt},
        {"a display with no server", QStringLiteral(":987")},
    };
    for (const auto& [shell, display] : shells) {
        SCOPED_TRACE(shell);
        auto environment = program.environment();
        if (display) environment.insert(QStringLiteral("DISPLAY"), *display);
        else environment.remove(QStringLiteral("DISPLAY"));
        const QString thought = QStringLiteral("call Anna from a shell with ") + QString::fromLatin1(shell);
        const auto parked = program.run({QStringLiteral("park"), thought}, environment);
        ASSERT_TRUE(parked.finished) << program.report(parked);
        // A crash (Qt's abort, a core dump) reads as -1.
        EXPECT_EQ(parked.exitCode, 0) << program.report(parked);
        EXPECT_EQ(parked.output.toStdString(), "Parked for later.\n") << program.report(parked);
        EXPECT_EQ(parked.error.toStdString(), "") << program.report(parked);
        StoreReader store(program.storeFile());
        const auto stored =
            store.value(QStringLiteral("SELECT count(*) FROM ParkedThought WHERE text = '%1'").arg(thought));
        EXPECT_EQ(stored.toStdString(), "1") << store.error().toStdString();
    }
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// "Where was I?" captures the workspace at once; quitting right after it (as a user quits from
// the menu) ends that capture with the program, cleanly, with windows of several programs open.
TEST(QuitJourney, QuittingRightAfterWhereWasIEndsCleanly) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (int i = 0; i < 6; ++i) {
        windows.push_back(std::make_unique<TestWindow>(desktop));
        ASSERT_TRUE(windows.back()->isShown());
    }
    ASSERT_TRUE(windows.back()->activate());
    for (int round = 0; round < 3; ++round) {
        Program program;
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        // Asked again until the program has taken the window in front: only then is there
        // something to capture.
        CommandResult asked;
        ASSERT_TRUE(waitUntil([&] {
            asked = program.run({QStringLiteral("where-was-i")});
            return asked.exitCode == 0;
        })) << program.report(asked);
        EXPECT_TRUE(program.stop()) << program.log().toStdString();
    }
}

} // namespace
