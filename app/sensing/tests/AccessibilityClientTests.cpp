#include "SensingTestSupport.h"

#include "sensing/AccessibilityClient.h"

#include "platform/testing/Wait.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace quenlot {
namespace {

using namespace quenlot::testing;
using platform::WindowHandle;
using platform::fake::FakeWindow;

// The fake window system, with a record of the registrations asked of it.
class RecordingWindowSystem final : public platform::WindowSystem {
public:
    explicit RecordingWindowSystem(platform::fake::FakeWindowSystem& inner) : inner_(inner) {
        connect(&inner_, &WindowSystem::windowChanged, this, &WindowSystem::windowChanged);
    }

    std::vector<std::string> registrations() const {
        std::lock_guard lock(mutex_);
        return registrations_;
    }

    std::vector<WindowHandle> windows(std::int32_t pid) const override { return inner_.windows(pid); }
    std::optional<bool> isMinimized(WindowHandle w) const override { return inner_.isMinimized(w); }
    std::optional<std::string> title(WindowHandle w) const override { return inner_.title(w); }
    std::optional<std::string> document(WindowHandle w) const override { return inner_.document(w); }
    std::optional<platform::Point> position(WindowHandle w) const override { return inner_.position(w); }
    std::optional<platform::Size> size(WindowHandle w) const override { return inner_.size(w); }
    std::optional<WindowHandle> focusedWindow(std::int32_t pid) const override { return inner_.focusedWindow(pid); }
    std::optional<WindowHandle> mainWindow(std::int32_t pid) const override { return inner_.mainWindow(pid); }
    bool setPosition(WindowHandle w, platform::Point p) override { return inner_.setPosition(w, p); }
    bool setSize(WindowHandle w, platform::Size s) override { return inner_.setSize(w, s); }
    bool setMain(WindowHandle w) override { return inner_.setMain(w); }
    int raise(WindowHandle w) override { return inner_.raise(w); }
    bool observe(std::int32_t pid) override {
        note("observe " + std::to_string(pid));
        return inner_.observe(pid);
    }
    void stopObserving(std::int32_t pid) override {
        note("stopObserving " + std::to_string(pid));
        inner_.stopObserving(pid);
    }
    void watchTitle(std::int32_t pid, WindowHandle w) override {
        note("watchTitle " + std::to_string(w));
        inner_.watchTitle(pid, w);
    }
    void unwatchTitle(std::int32_t pid, WindowHandle w) override {
        note("unwatchTitle " + std::to_string(w));
        inner_.unwatchTitle(pid, w);
    }

private:
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        registrations_.push_back(std::move(what));
    }

    platform::fake::FakeWindowSystem& inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> registrations_;
};

platform::Task<> collect(platform::Channel<std::int32_t>& channel, std::vector<std::int32_t>& into) {
    while (auto pid = co_await channel.next()) into.push_back(*pid);
}

constexpr std::int32_t editor = 100;
constexpr std::int32_t other = 200;

struct AccessibilityClientTest : SensingTest {
    RecordingWindowSystem windowSystem{desktop.windows};
    AccessibilityClient client{windowSystem, scheduler, platform::SerialWorker::Mode::inline_,
                               logger(LogCategory::accessibility)};

    AccessibilityClientTest() {
        desktop.windows.addWindow(window(1, editor, "notes.txt", [](FakeWindow& w) {
            w.document = "file:///home/ana/notes.txt";
            w.position = platform::Point{10, 20};
            w.size = platform::Size{800, 600};
            w.focused = true;
        }));
        desktop.windows.addWindow(window(2, editor, "draft.txt", [](FakeWindow& w) {
            w.position = platform::Point{0, 0};
            w.size = platform::Size{400, 300};
            w.main = true;
        }));
        desktop.windows.addWindow(window(3, other, "Other"));
    }
};

TEST_F(AccessibilityClientTest, ObservesAProcessOnceUntilItStopsAndRetriesAFailedObservation) {
    desktop.windows.failObserving(editor, true);
    finish(scheduler, client.observe(editor));
    EXPECT_FALSE(client.isObserving(editor));
    EXPECT_EQ(logged(LogCategory::accessibility, platform::LogLevel::error),
              (std::vector<std::string>{"AXObserverCreate a échoué pour pid 100"}));

    desktop.windows.failObserving(editor, false);
    finish(scheduler, client.observe(editor));
    finish(scheduler, client.observe(editor));
    EXPECT_TRUE(client.isObserving(editor));
    finish(scheduler, client.stopObserving(editor));
    finish(scheduler, client.stopObserving(editor)); // nothing left to stop
    finish(scheduler, client.observe(editor));
    EXPECT_EQ(windowSystem.registrations(),
              (std::vector<std::string>{"observe 100", "observe 100", "stopObserving 100", "observe 100"}));
}

TEST_F(AccessibilityClientTest, WatchesOneTitlePerObservedProcessAndOnlyThatOneSignals) {
    std::vector<std::int32_t> pids;
    platform::detach(collect(client.windowSignals(), pids));

    finish(scheduler, client.watchTitle(1, editor));
    EXPECT_EQ(client.watchedWindow(editor), std::nullopt) << "an unobserved process has no title watched";

    finish(scheduler, client.observe(editor));
    finish(scheduler, client.watchTitle(1, editor));
    finish(scheduler, client.watchTitle(1, editor));
    finish(scheduler, client.watchTitle(2, editor));
    EXPECT_EQ(client.watchedWindow(editor), 2u);
    EXPECT_EQ(windowSystem.registrations(),
              (std::vector<std::string>{"observe 100", "watchTitle 1", "unwatchTitle 1", "watchTitle 2"}));

    desktop.windows.changeTitle(1, "notes.txt (edited)");
    desktop.windows.changeTitle(2, "draft.txt (edited)");
    desktop.windows.notify(other); // not observed: no notification at all
    scheduler.runUntilIdle();
    EXPECT_EQ(pids, (std::vector<std::int32_t>{editor}));
    desktop.windows.notify(editor);
    scheduler.runUntilIdle();
    EXPECT_EQ(pids.size(), 2u);
}

TEST_F(AccessibilityClientTest, KeepsTheNewestEightSignalsForASlowConsumer) {
    finish(scheduler, client.observe(editor));
    for (int i = 0; i < 11; ++i) desktop.windows.notify(editor);
    EXPECT_EQ(client.windowSignals().size(), 8u);
}

TEST_F(AccessibilityClientTest, ListsWindowsThatAreNotMinimisedAndReadsTheirFacts) {
    desktop.windows.addWindow(window(4, editor, "hidden", [](FakeWindow& w) { w.minimized = true; }));
    desktop.windows.addWindow(window(5, editor, "unknown state", [](FakeWindow& w) { w.minimized = std::nullopt; }));
    EXPECT_EQ(finish(scheduler, client.windowElements(editor)), (std::vector<WindowHandle>{1, 2, 5}));

    const auto infos = finish(scheduler, client.windows(editor));
    ASSERT_TRUE(infos && infos->size() == 3);
    EXPECT_EQ((*infos)[0],
              (AXWindowInfo{"notes.txt", Url::parse("file:///home/ana/notes.txt"), platform::Rect{10, 20, 800, 600}}));
    EXPECT_EQ((*infos)[1].documentURL, std::nullopt);
    EXPECT_EQ((*infos)[2], (AXWindowInfo{"unknown state", std::nullopt, std::nullopt}));
    EXPECT_EQ(finish(scheduler, client.windows(999)), std::vector<AXWindowInfo>{});
}

TEST_F(AccessibilityClientTest, AFrameNeedsBothPositionAndSizeAndADocumentMustBeAUrl) {
    struct Case {
        std::optional<std::string> document;
        std::optional<platform::Point> position;
        std::optional<platform::Size> size;
        AXWindowInfo expected;
    };
    const std::vector<Case> cases{
        {"file:///home/ana/my notes.txt",
         platform::Point{1, 2},
         std::nullopt,
         {"w", Url::parse("file:///home/ana/my%20notes.txt"), std::nullopt}},
        {"http://host:port/", std::nullopt, platform::Size{3, 4}, {"w", std::nullopt, std::nullopt}},
        {":no scheme", platform::Point{1, 2}, platform::Size{3, 4}, {"w", std::nullopt, platform::Rect{1, 2, 3, 4}}},
        {"https://example.com/café",
         platform::Point{-5, 0},
         platform::Size{3, 4},
         {"w", Url::parse("https://example.com/caf%C3%A9"), platform::Rect{-5, 0, 3, 4}}},
    };
    for (const auto& c : cases) {
        desktop.windows.update(1, [&](FakeWindow& w) {
            w.title = "w";
            w.document = c.document;
            w.position = c.position;
            w.size = c.size;
        });
        EXPECT_EQ(finish(scheduler, client.windowInfo(1)), c.expected) << c.document.value_or("none");
    }
}

TEST_F(AccessibilityClientTest, TheFocusedWindowElseTheMainOneIsReadAndItsTitleWatched) {
    finish(scheduler, client.observe(editor));
    auto info = finish(scheduler, client.focusedWindowInfo(editor));
    ASSERT_TRUE(info && *info);
    EXPECT_EQ((*info)->title, "notes.txt");
    EXPECT_EQ(client.watchedWindow(editor), 1u);

    desktop.windows.update(1, [](FakeWindow& w) { w.focused = false; });
    info = finish(scheduler, client.focusedWindowInfo(editor));
    EXPECT_EQ((*info)->title, "draft.txt");
    EXPECT_EQ(client.watchedWindow(editor), 2u);
    // The watched window again, read as it is now, without registering it again.
    desktop.windows.update(2, [](FakeWindow& w) { w.title = "draft 2.txt"; });
    const auto registered = windowSystem.registrations().size();
    info = finish(scheduler, client.focusedWindowInfo(editor));
    EXPECT_EQ((*info)->title, "draft 2.txt");
    EXPECT_EQ(windowSystem.registrations().size(), registered);

    EXPECT_EQ(finish(scheduler, client.focusedWindowInfo(other)), nothing<AXWindowInfo>())
        << "a process without a focused or main window";
}

TEST_F(AccessibilityClientTest, FindsTheLiveWindowOfADocumentOrATitle) {
    EXPECT_EQ(finish(scheduler, client.findWindow(editor, Url::parse("file:///home/ana/notes.txt"), "renamed")),
              std::optional<WindowHandle>(1u));
    EXPECT_EQ(finish(scheduler, client.findWindow(editor, std::nullopt, "draft.txt")), std::optional<WindowHandle>(2u));
    EXPECT_EQ(finish(scheduler, client.findWindow(editor, std::nullopt, "nothing like it")), nothing<WindowHandle>());
}

WindowSnapshot saved(std::string title, WindowFrame frame) {
    return WindowSnapshot{"org.gnome.gedit", "Text Editor", std::move(title), std::nullopt, frame, std::nullopt};
}

TEST_F(AccessibilityClientTest, RestoresFramesSizeThenPositionThenSizeAndReportsOnlyPlacedPendingWindows) {
    desktop.windows.addWindow(window(6, editor, "stuck.txt", [](FakeWindow& w) { w.refusesMoves = true; }));
    const std::vector<WindowSnapshot> windows{saved("notes.txt", {100, 50, 640, 480}),
                                              saved("draft.txt", {5, 5, 300, 200}), saved("stuck.txt", {0, 0, 10, 10}),
                                              saved("gone.txt", {0, 0, 10, 10}),
                                              saved("draft.txt", {std::nan(""), 0, 10, 10})};

    EXPECT_EQ(finish(scheduler, client.restoreFrames(editor, windows, {})), std::set<std::size_t>{});
    EXPECT_TRUE(desktop.windows.log().empty()) << "nothing pending, nothing moved";

    const auto placed = finish(scheduler, client.restoreFrames(editor, windows, {0, 2, 3, 4}));
    EXPECT_EQ(placed, (std::set<std::size_t>{0}));
    EXPECT_EQ(desktop.windows.log(), (std::vector<std::string>{"setSize 1", "setPosition 1", "setSize 1", "setSize 6",
                                                               "setPosition 6", "setSize 6"}));
    EXPECT_EQ(desktop.windows.window(1)->position, (platform::Point{100, 50}));
    EXPECT_EQ(desktop.windows.window(1)->size, (platform::Size{640, 480}));
    EXPECT_EQ(desktop.windows.window(2)->position, (platform::Point{0, 0})) << "not pending: left alone";
}

TEST_F(AccessibilityClientTest, RaisingMakesTheWindowMainFirst) {
    EXPECT_EQ(finish(scheduler, client.raise(2)), true);
    EXPECT_EQ(desktop.windows.log(), (std::vector<std::string>{"setMain 2", "raise 2"}));
    desktop.windows.raiseResult = 3;
    EXPECT_EQ(finish(scheduler, client.raise(2)), false);
}

TEST_F(AccessibilityClientTest, AHungApplicationCostsHalfASecondAndTheNextRequestGoesOn) {
    AccessibilityClient threaded(windowSystem, scheduler, platform::SerialWorker::Mode::thread,
                                 logger(LogCategory::accessibility));
    std::optional<std::vector<WindowHandle>> hung;
    desktop.windows.hangs.hang();
    platform::detach(into(threaded.windowElements(editor), hung));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return desktop.windows.hangs.waiting() == 1; }));
    scheduler.advance(0.49);
    EXPECT_FALSE(hung.has_value());
    scheduler.advance(0.01);
    EXPECT_EQ(hung, std::vector<WindowHandle>{});

    desktop.windows.hangs.release();
    std::optional<bool> raised;
    platform::detach(into(threaded.raise(1), raised));
    ASSERT_TRUE(platform::testing::waitUntil([&] {
        scheduler.runUntilIdle();
        return raised.has_value();
    }));
    EXPECT_EQ(raised, true);
    QThread::msleep(50); // the hung request's thread ends on its own
}

} // namespace
} // namespace quenlot
