// The pace of the attempts to reach a sound server that does not answer, in virtual time: the
// client library fails each attempt at once on a socket nobody listens on.
#include "platform/linux/PulseAudioInput.h"
#include "platform/VirtualScheduler.h"

#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace platform {
namespace {

using testing::waitUntil;

TEST(PulseReconnectTests, AttemptsComeAtDoublingDelaysUpToFiveMinutes) {
    QTemporaryDir folder;
    VirtualClock clock;
    VirtualScheduler scheduler(clock);
    auto sink = std::make_shared<RecordingLogSink>();
    PulseAudioInput audio(scheduler, Logger("test", "Engine", LogConfiguration{LogLevel::debug, false, sink}),
                          "unix:" + folder.filePath(QStringLiteral("native")).toStdString());
    std::vector<Duration> delays;
    for (int attempt = 0; attempt < 12; ++attempt) {
        // The loss of the last attempt arms the next one.
        ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() == 1; })) << "attempt " << attempt;
        delays.push_back(scheduler.nextDelay().value_or(-1));
        ASSERT_TRUE(scheduler.runNext());
    }
    EXPECT_EQ(delays, (std::vector<Duration>{1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300}));
    EXPECT_FALSE(audio.isConnected());
    // One line for the whole outage.
    EXPECT_EQ(sink->entries().size(), 1u);
}

} // namespace
} // namespace platform
