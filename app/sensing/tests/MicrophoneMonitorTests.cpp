#include "MonitorTesting.h"

#include "sensing/MicrophoneMonitor.h"

#include "platform/fake/FakeDesktop.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Devices = std::set<platform::AudioDevice>;

struct MicrophoneMonitorTests : testing::VirtualTime {
    std::vector<bool> received;
    platform::fake::FakeAudioInput audio;
    MicrophoneMonitor monitor{audio, scheduler, logger()};

    void start() {
        platform::detach(testing::collect(monitor.changes(), received));
        monitor.start();
        scheduler.runUntilIdle();
    }
    std::vector<bool> published() {
        scheduler.runUntilIdle();
        return testing::take(received);
    }
};

TEST_F(MicrophoneMonitorTests, WithoutAnInputDeviceItPublishesFalseOnceAndListensToNothing) {
    audio.setDefaultInput({0, 0});
    start();
    EXPECT_THAT(published(), ElementsAre(false));
    EXPECT_EQ(monitor.device(), 0u);
    EXPECT_THAT(audio.watchedDevices(), IsEmpty());
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(MicrophoneMonitorTests, AnUnreadableDefaultDeviceIsLoggedAndReadsAsNone) {
    audio.setDefaultInput({-6, 0});
    start();
    EXPECT_THAT(published(), ElementsAre(false));
    EXPECT_THAT(logLines(), ElementsAre("default Micro par défaut illisible (-6)"));

    audio.setDefaultInput({0, 3});  // the audio system answers again
    EXPECT_THAT(published(), ElementsAre(false));
    EXPECT_EQ(monitor.device(), 3u);
}

TEST_F(MicrophoneMonitorTests, FollowsTheRunningStateOfTheBoundDeviceAndRebindsWhenTheDefaultChanges) {
    audio.setDefaultInput({0, 7});
    audio.setRunning(7, false);
    audio.setRunning(9, true);
    start();
    EXPECT_THAT(published(), ElementsAre(false));
    EXPECT_EQ(audio.watchedDevices(), Devices{7});

    audio.setRunning(7, true);
    EXPECT_THAT(published(), ElementsAre(true));
    audio.setRunning(7, true);  // no change, still a reading
    EXPECT_THAT(published(), ElementsAre(true));

    // A call already running on the new default device shows at once.
    audio.setRunning(7, false);
    EXPECT_THAT(published(), ElementsAre(false));
    audio.setDefaultInput({0, 9});
    EXPECT_THAT(published(), ElementsAre(true));
    EXPECT_EQ(audio.watchedDevices(), Devices{9});
    EXPECT_EQ(monitor.device(), 9u);

    // Back to an idle device: false at once, and the old one is no longer heard.
    audio.setDefaultInput({0, 7});
    EXPECT_THAT(published(), ElementsAre(false));
    audio.setRunning(9, false);
    audio.setRunning(9, true);
    EXPECT_THAT(published(), IsEmpty());
    EXPECT_EQ(audio.watchedDevices(), Devices{7});

    // A failing read counts as not in use.
    audio.setRunning(7, std::nullopt);
    EXPECT_THAT(published(), ElementsAre(false));

    // The device goes away: unbound, nothing watched.
    audio.setDefaultInput({0, 0});
    EXPECT_THAT(published(), ElementsAre(false));
    EXPECT_THAT(audio.watchedDevices(), IsEmpty());
}

TEST_F(MicrophoneMonitorTests, ASlowConsumerGetsTheNewestEightReadings) {
    audio.setDefaultInput({0, 2});
    monitor.start();  // first reading: false
    for (int i = 0; i < 9; ++i) audio.setRunning(2, i % 2 == 0);
    std::vector<bool> late;
    platform::detach(testing::collect(monitor.changes(), late));
    scheduler.runUntilIdle();
    EXPECT_THAT(late, ElementsAre(false, true, false, true, false, true, false, true));
}

} // namespace
} // namespace quenlot
