// The Linux idle session against a real X server and a login manager and screen savers that
// stand in for the real ones on the private buses of the headless desktop.
#include "platform/linux/LinuxIdleSession.h"

#include "platform/testing/FakeSessionServices.h"
#include "platform/testing/PrivateBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <span>

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::waitUntil;

Logger testLogger(const std::shared_ptr<RecordingLogSink>& sink) {
    return Logger("test", "Engine", LogConfiguration{LogLevel::debug, false, sink});
}

// The stand-in services, driven line by line.
struct FakeServices : testing::FakeSessionServices {
    FakeServices() : FakeSessionServices(QStringLiteral(QUENLOT_FAKE_SESSION)) {}
};

struct Recorder {
    std::vector<std::string> heard;
    // Goes before `heard`, and with it the connections: the session outlives the recorder.
    QObject alive;
    explicit Recorder(IdleSession& session) {
        auto note = [this](const char* what) { return [this, what] { heard.emplace_back(what); }; };
        QObject::connect(&session, &IdleSession::screenLocked, &alive, note("locked"));
        QObject::connect(&session, &IdleSession::screenUnlocked, &alive, note("unlocked"));
        QObject::connect(&session, &IdleSession::willSleep, &alive, note("sleep"));
        QObject::connect(&session, &IdleSession::didWake, &alive, note("wake"));
        QObject::connect(&session, &IdleSession::sessionResignedActive, &alive, note("away"));
        QObject::connect(&session, &IdleSession::sessionBecameActive, &alive, note("back"));
    }
};

// A command to the stand-in services and what the session says of it, nothing when empty.
struct Step {
    std::string command;
    std::string heard;
};

// Each step's signals have reached the session before it is checked (see send()): a step that
// wrongly says something is caught at that step, and signals on the two buses cannot overtake
// one another between steps.
void runSteps(FakeServices& services, Recorder& recorder, std::span<const Step> steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(services.send(step.command));
        if (!step.heard.empty()) {
            EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        }
        QCoreApplication::processEvents();
        if (step.heard.empty()) EXPECT_THAT(recorder.heard, ::testing::IsEmpty());
        else EXPECT_THAT(recorder.heard, ElementsAre(step.heard));
        recorder.heard.clear();
    }
}

TEST(LinuxIdleSession, InputResetsTheIdleTimeReadFromTheXServer) {
    auto sink = std::make_shared<RecordingLogSink>();
    FakeServices services;  // so that nothing is logged as missing
    ASSERT_TRUE(services.isReady());
    LinuxIdleSession session(testLogger(sink));
    ASSERT_TRUE(waitUntil([&] { return session.secondsSinceLastInput().value_or(0) >= 0.5; }));
    const double before = *session.secondsSinceLastInput();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("17"), QStringLiteral("23")}), 0);
    EXPECT_TRUE(waitUntil([&] { return session.secondsSinceLastInput().value_or(before) < before; }));
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
    EXPECT_TRUE(sink->entries().empty());
}

TEST(LinuxIdleSession, FollowsTheLoginManagerAndTheScreenSavers) {
    auto sink = std::make_shared<RecordingLogSink>();
    FakeServices services;
    ASSERT_TRUE(services.isReady());
    {
        // A session unlocked and in front at start is no news: no "unlocked", no "back".
        LinuxIdleSession quiet(testLogger(sink));
        Recorder heard(quiet);
        ASSERT_TRUE(waitUntil([&] { return quiet.hasSettled(); }));
        EXPECT_THAT(heard.heard, ::testing::IsEmpty());
    }
    // A session that is already locked and in the background says so at once.
    ASSERT_TRUE(services.send("locked-hint 1"));
    ASSERT_TRUE(services.send("active 0"));
    LinuxIdleSession session(testLogger(sink));
    Recorder recorder(session);
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
    EXPECT_THAT(recorder.heard, ElementsAre("locked", "away"));
    EXPECT_TRUE(sink->entries().empty());
    recorder.heard.clear();

    const Step steps[] = {
        {"locked-hint 0", "unlocked"},
        {"active 1", "back"},
        // A Lock that no screen locker answers leaves LockedHint false: still here.
        {"lock", ""},
        {"unlock", ""},
        {"wake", "wake"},
        {"locked-hint 1", "locked"},
        {"locked-hint 0", "unlocked"},
        {"screensaver 1", "locked"},
        {"screensaver 0", "unlocked"},
        {"gnome-screensaver 1", "locked"},
        {"gnome-screensaver 0", "unlocked"},
        // Two sources at once: locked until both have let go.
        {"screensaver 1", "locked"},
        {"locked-hint 1", ""},
        {"screensaver 0", ""},
        {"locked-hint 0", "unlocked"},
        {"sleep", "sleep"},
        {"wake", "wake"},
        {"active 0", "away"},
        {"active 1", "back"},
    };
    runSteps(services, recorder, steps);
}

// A saver that says it runs and is killed before it says it stopped.
TEST(LinuxIdleSession, AScreenSaverKilledWhileActiveEndsTheAwayItStarted) {
    FakeServices services;
    ASSERT_TRUE(services.isReady());
    LinuxIdleSession session(testLogger(std::make_shared<RecordingLogSink>()));
    Recorder recorder(session);
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
    ASSERT_TRUE(services.send("screensaver 1"));
    ASSERT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
    recorder.heard.clear();

    services.kill();
    EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
    EXPECT_THAT(recorder.heard, ElementsAre("unlocked"));
}

// A saver that quits ends only the away it started: another saver or the login manager that
// still says locked keeps the user away, and a saver that said nothing ends nothing.
TEST(LinuxIdleSession, AScreenSaverThatQuitsEndsOnlyItsOwnAway) {
    FakeServices services;
    ASSERT_TRUE(services.isReady());
    LinuxIdleSession session(testLogger(std::make_shared<RecordingLogSink>()));
    Recorder recorder(session);
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
    const Step steps[] = {
        {"screensaver 1", "locked"},
        {"release org.freedesktop.ScreenSaver", "unlocked"},
        {"gnome-screensaver 1", "locked"},
        {"locked-hint 1", ""},
        {"release org.gnome.ScreenSaver", ""},
        {"locked-hint 0", "unlocked"},
    };
    runSteps(services, recorder, steps);
}

TEST(LinuxIdleSession, AMissingServiceIsLoggedOnceAndItsSignalsStillCountOnceItComes) {
    auto sink = std::make_shared<RecordingLogSink>();
    LinuxIdleSession session(testLogger(sink));
    Recorder recorder(session);
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
    std::vector<std::string> lines;
    for (const auto& e : sink->entries()) lines.push_back(e.message);
    EXPECT_THAT(lines, ::testing::UnorderedElementsAre(
                           "Service org.freedesktop.login1 absent : ses signaux ne sont pas suivis",
                           "Service org.freedesktop.ScreenSaver absent : ses signaux ne sont pas suivis",
                           "Service org.gnome.ScreenSaver absent : ses signaux ne sont pas suivis"));

    FakeServices services;
    ASSERT_TRUE(services.isReady());
    ASSERT_TRUE(services.send("screensaver 1"));
    EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
    EXPECT_THAT(recorder.heard, ElementsAre("locked"));
}

// The session bus came back as another daemon: the screen savers there are heard, those of the
// lost connection no longer, and a saver that was active on it does not lock the user out.
TEST(LinuxIdleSession, FollowsTheScreenSaversOnTheSessionBusThatCameBack) {
    FakeServices services;
    ASSERT_TRUE(services.isReady());
    testing::PrivateBus bus;
    {
        auto fresh = bus.connect();
        auto saver = bus.connect();
        ASSERT_TRUE(fresh.isConnected() && saver.isConnected());
        ASSERT_TRUE(saver.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const auto saverSays = [&](bool active) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
            signal << active;
            return saver.send(signal);
        };

        auto sink = std::make_shared<RecordingLogSink>();
        LinuxIdleSession session(testLogger(sink));
        Recorder recorder(session);
        ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
        ASSERT_TRUE(services.send("screensaver 1"));
        ASSERT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        recorder.heard.clear();

        session.followSessionBus(fresh);
        EXPECT_THAT(recorder.heard, ElementsAre("unlocked"));
        ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));
        recorder.heard.clear();
        ASSERT_TRUE(saverSays(true));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("locked"));
        recorder.heard.clear();

        // The old bus's saver lets go: not heard. A call on that bus answered after the signal
        // went out means the signal would have come by now.
        ASSERT_TRUE(services.send("screensaver 0"));
        ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")));
        QCoreApplication::processEvents();
        EXPECT_THAT(recorder.heard, ::testing::IsEmpty());
        ASSERT_TRUE(saverSays(false));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("unlocked"));
        recorder.heard.clear();
        // What is missing is looked for again on the new bus.
        std::vector<std::string> lines;
        for (const auto& e : sink->entries()) lines.push_back(e.message);
        EXPECT_THAT(lines, ElementsAre("Service org.gnome.ScreenSaver absent : ses signaux ne sont pas suivis"));
        // A saver that was missing at that look and comes later is heard from its first word.
        ASSERT_TRUE(saver.registerService(QStringLiteral("org.gnome.ScreenSaver")));
        auto gnomeSays = QDBusMessage::createSignal(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
                                                    QStringLiteral("ActiveChanged"));
        gnomeSays << true;
        ASSERT_TRUE(saver.send(gnomeSays));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("locked"));
        recorder.heard.clear();
        gnomeSays.setArguments({false});
        ASSERT_TRUE(saver.send(gnomeSays));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("unlocked"));
        recorder.heard.clear();

        // Who owns the savers' names is watched on the new bus too, and only there: the old
        // bus's saver quitting is not heard, the new bus's saver going away while active is.
        ASSERT_TRUE(saverSays(true));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("locked"));
        recorder.heard.clear();
        ASSERT_TRUE(services.send("release org.freedesktop.ScreenSaver"));
        QCoreApplication::processEvents();
        EXPECT_THAT(recorder.heard, ::testing::IsEmpty());
        ASSERT_TRUE(saver.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
        EXPECT_TRUE(waitUntil([&] { return !recorder.heard.empty(); }));
        EXPECT_THAT(recorder.heard, ElementsAre("unlocked"));
    }
}

} // namespace
} // namespace platform
