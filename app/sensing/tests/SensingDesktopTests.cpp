// The monitors over the real Linux services of the headless desktop: what the application
// will see, end to end.
#include "sensing/IdleMonitor.h"
#include "sensing/MicrophoneMonitor.h"

#include "platform/linux/LinuxIdleSession.h"
#include "platform/linux/PulseAudioInput.h"
#include "platform/testing/FakeSessionServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using platform::testing::waitUntil;

template <class T>
platform::Task<> collect(platform::Channel<T>& channel, std::vector<T>& out) {
    while (auto value = co_await channel.next()) out.push_back(std::move(*value));
}

struct SensingDesktopTests : ::testing::Test {
    platform::SystemClock clock;
    platform::QtScheduler scheduler{clock};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger() const {
        return platform::Logger("test", "Engine", platform::LogConfiguration{platform::LogLevel::debug, false, sink});
    }
};

TEST_F(SensingDesktopTests, TheLockedStateOfTheLoginManagerNotItsLockRequestMakesTheUserAwayAndBack) {
    platform::testing::FakeSessionServices services(QStringLiteral(QUENLOT_FAKE_SESSION));
    ASSERT_TRUE(services.isReady());
    platform::LinuxIdleSession session(logger());
    ASSERT_TRUE(waitUntil([&] { return session.hasSettled(); }));

    std::vector<IdleChange> changes;
    IdleMonitor monitor(session, scheduler, 3600, logger());  // input idleness stays out of it
    platform::detach(collect(monitor.changes(), changes));
    monitor.start();

    // A Lock request that no screen locker carries out: the session never says it is locked, and
    // the user stays here. (The sleep that follows on the same bus proves the silence.)
    ASSERT_TRUE(services.send("lock"));
    ASSERT_TRUE(services.send("sleep"));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1; }));
    ASSERT_TRUE(changes[0].asBegan());
    ASSERT_TRUE(services.send("wake"));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    ASSERT_TRUE(changes[1].isEnded());
    changes.clear();

    const Date before = clock.now();
    ASSERT_TRUE(services.send("locked-hint 1"));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1; }));
    ASSERT_TRUE(changes[0].asBegan());
    EXPECT_GE(changes[0].asBegan()->since, before);
    ASSERT_TRUE(services.send("locked-hint 0"));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_TRUE(changes[1].isEnded());
}

TEST_F(SensingDesktopTests, ARecordingOnTheDefaultMicrophoneIsPublishedAsInUseThenFree) {
    platform::PulseAudioInput audio(scheduler, logger());
    std::vector<bool> readings;
    MicrophoneMonitor monitor(audio, scheduler, logger());
    platform::detach(collect(monitor.changes(), readings));
    monitor.start();
    // Bound once the server has told its default source.
    ASSERT_TRUE(waitUntil([&] { return monitor.device() != 0; }));
    ASSERT_TRUE(waitUntil([&] { return !readings.empty(); }));
    EXPECT_FALSE(readings.back());

    QProcess recording;
    recording.start(QStringLiteral("parecord"), {QStringLiteral("--raw"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(recording.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return readings.back(); }));
    recording.terminate();
    ASSERT_TRUE(recording.waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return !readings.back(); }));
}

} // namespace
} // namespace quenlot
