// Real windows switched, renamed, moved and raised.
#include "ActivityDesktopFixture.h"

#include <algorithm>

namespace quenlot::testing {
namespace {

TEST_F(ActivityDesktop, SwitchingBetweenTwoWindowsYieldsAnEventForEach) {
    auto* a = xterm(QStringLiteral("Sensing A"));
    auto* b = xterm(QStringLiteral("Sensing B"));
    ASSERT_TRUE(a && b);
    const auto windowA = windowOf(a);
    const auto windowB = windowOf(b);
    ASSERT_TRUE(waitForEntries());
    startMonitor();

    activate(windowA);
    ASSERT_TRUE(eventFor(a, "Sensing A"));
    const auto before = events_.size();
    activate(windowB);
    ASSERT_TRUE(eventFor(b, "Sensing B"));
    activate(windowA);
    ASSERT_TRUE(eventFor(a, "Sensing A"));
    ASSERT_EQ(events_.size(), before + 2) << "one event per switch, none for the way the manager goes through none";
    for (const auto& event : events_) {
        EXPECT_EQ(event.bundleID, "debian-xterm");
        EXPECT_EQ(event.appName, "XTerm");
    }
}

// Started before the desktop's entries are read, the monitor tells the terminal in front by its
// entry from the first event on. Named first by its class ("xterm") and then by its entry, one
// window was two applications, and one the user ignores by its entry's id was stored.
TEST_F(ActivityDesktop, TheApplicationInFrontIsToldByItsEntryFromTheFirstEvent) {
    auto* terminal = xterm(QStringLiteral("Sensing First"));
    ASSERT_TRUE(terminal);
    activate(windowOf(terminal));
    renewWorkspace();
    startMonitor();
    ASSERT_TRUE(waitForEntries());
    const auto pid = static_cast<std::int32_t>(terminal->processId());
    ASSERT_TRUE(waitUntil([&] {
        return !events_.empty() && events_.back().pid == pid && events_.back().bundleID == "debian-xterm";
    }));
    for (const auto& event : events_) EXPECT_EQ(event.bundleID, "debian-xterm") << event.appName;
    EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [&](const auto& event) { return event.pid == pid; }), 1);
}

TEST_F(ActivityDesktop, AMoveBetweenTwoWindowsOfOneProcessYieldsAnEventForEach) {
    auto* program =
        programs_.start(QStringLiteral(QUENLOT_TEST_WINDOW), {QStringLiteral("--title"), QStringLiteral("First")});
    ASSERT_TRUE(program);
    const auto first = windowOf(program);
    const auto pid = static_cast<std::int32_t>(program->processId());
    program->write("window Second\n");
    ASSERT_TRUE(waitUntil([&] { return windows_->windows(pid).size() == 2; }));
    const auto windows = windows_->windows(pid);
    const auto second = windows[0] == first ? windows[1] : windows[0];
    startMonitor();
    activate(first);
    ASSERT_TRUE(eventFor(program, "First"));
    activate(second);
    ASSERT_TRUE(eventFor(program, "Second"));
    activate(first);
    ASSERT_TRUE(eventFor(program, "First"));
}

TEST_F(ActivityDesktop, ARenamedWatchedWindowYieldsAnEventWithItsNewTitle) {
    auto* window =
        programs_.start(QStringLiteral(QUENLOT_TEST_WINDOW), {QStringLiteral("--title"), QStringLiteral("Before")});
    ASSERT_TRUE(window);
    const auto handle = windowOf(window);
    startMonitor();
    activate(handle);
    ASSERT_TRUE(eventFor(window, "Before"));
    window->write("title After — café\n");
    ASSERT_TRUE(eventFor(window, "After — café"));
}

TEST_F(ActivityDesktop, RestoredFramesReadBackAndARaisedWindowComesToTheFront) {
    auto* moved = xterm(QStringLiteral("Sensing Moved"));
    auto* other = xterm(QStringLiteral("Sensing Other"));
    ASSERT_TRUE(moved && other);
    const auto handle = windowOf(moved);
    const auto otherHandle = windowOf(other);
    const auto pid = static_cast<std::int32_t>(moved->processId());

    const WindowSnapshot saved{"debian-xterm",     "XTerm",     "Sensing Moved", std::nullopt,
                               {50, 60, 500, 300}, std::nullopt};
    EXPECT_EQ(finish(ax_->restoreFrames(pid, {saved}, {0})), (std::set<std::size_t>{0}));
    std::optional<AXWindowInfo> info;
    // xterm keeps whole character cells: the size may come out a cell smaller.
    EXPECT_TRUE(waitUntil([&] {
        info = finish(ax_->windowInfo(handle));
        return info && info->frame && info->frame->x == 50 && info->frame->y == 60;
    })) << "frame "
        << (info && info->frame ? info->frame->x : -1) << "," << (info && info->frame ? info->frame->y : -1);
    ASSERT_TRUE(info && info->frame);
    EXPECT_NEAR(info->frame->width, 500, 20);
    EXPECT_NEAR(info->frame->height, 300, 30);

    activate(otherHandle);
    EXPECT_EQ(finish(ax_->raise(handle)), true);
    EXPECT_TRUE(waitUntil([&] {
        const auto front = workspace_->frontmostApplication();
        return front && front->pid == pid;
    }));
}

} // namespace
} // namespace quenlot::testing
