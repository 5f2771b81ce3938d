// Global shortcuts on a real X server: xdotool plays the user, a second connection plays
// another application that wants the same combination.
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/testing/Wait.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

using testing::waitUntil;

void xdotool(const QStringList& arguments) { ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString(); }

struct HotKeysDesktopTests : ::testing::Test {
    SystemClock clock;
    QtScheduler scheduler{clock};
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    KeyShortcut parkKeys = *KeyShortcut::parse("Alt+Super+K");

    Logger logger() const {
        return Logger("com.quenlot.app", "Shortcuts", LogConfiguration{LogLevel::debug, true, sink});
    }
    std::unique_ptr<X11HotKeys> connect() {
        auto keys = X11HotKeys::connect(scheduler, logger());
        EXPECT_NE(keys, nullptr);
        return keys;
    }
    bool logged(const std::string& text) const {
        for (const auto& entry : sink->entries()) {
            if (entry.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(HotKeysDesktopTests, AShortcutActsOnceOnReleaseWhateverTheLocks) {
    auto keys = connect();
    int fired = 0;
    const auto binding = keys->bind(parkKeys, [&] { ++fired; });
    ASSERT_EQ(binding.outcome, HotKeys::Outcome::bound);

    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }));

    // Caps Lock, then Num Lock as well: the same combination still reaches us.
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return fired == 2; }));
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return fired == 3; }));
    xdotool({"key", "Caps_Lock", "Num_Lock"});

    // Another key with the same modifiers is not ours.
    xdotool({"key", "super+alt+j"});
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return fired == 4; }));
}

TEST_F(HotKeysDesktopTests, HoldingTheKeysActsOnce) {
    auto keys = connect();
    int fired = 0;
    ASSERT_EQ(keys->bind(parkKeys, [&] { ++fired; }).outcome, HotKeys::Outcome::bound);

    // Held well past the server's auto-repeat delay, so that it sends its release and press
    // pairs.
    xdotool({"keydown", "super+alt+k"});
    QThread::msleep(1500);
    xdotool({"keyup", "k"});
    xdotool({"keyup", "super+alt"});
    ASSERT_TRUE(waitUntil([&] { return fired >= 1; }));
    // Everything the hold sent has arrived before this press's release.
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return fired >= 2; }));
    EXPECT_EQ(fired, 2);
}

TEST_F(HotKeysDesktopTests, ACombinationAnotherClientHoldsIsRefusedAndLogged) {
    auto first = connect();
    auto second = connect();
    int firstFired = 0;
    int secondFired = 0;
    ASSERT_EQ(first->bind(parkKeys, [&] { ++firstFired; }).outcome, HotKeys::Outcome::bound);
    const auto refused = second->bind(parkKeys, [&] { ++secondFired; });
    EXPECT_EQ(refused.outcome, HotKeys::Outcome::heldElsewhere);
    EXPECT_EQ(refused.id, 0u);
    EXPECT_TRUE(logged("The shortcut Alt+Super+K is held by another application; it stays unbound"));

    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return firstFired == 1; }));
    EXPECT_EQ(secondFired, 0);

    // While the first is suspended (a recorder records), the combination is free for others.
    first->suspend();
    const auto taken = second->bind(parkKeys, [&] { ++secondFired; });
    EXPECT_EQ(taken.outcome, HotKeys::Outcome::bound);
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return secondFired == 1; }));
    // Back from the suspension, the first finds it taken: refused, not stolen.
    first->resume();
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(waitUntil([&] { return secondFired == 2; }));
    EXPECT_EQ(firstFired, 1);

    // Given back by the other, it is free again.
    second->unbind(taken.id);
    auto retry = first->bind(parkKeys, [&] { ++firstFired; });
    EXPECT_EQ(retry.outcome, HotKeys::Outcome::bound);
}

} // namespace
} // namespace platform
