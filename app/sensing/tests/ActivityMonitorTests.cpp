#include "SensingTestSupport.h"

#include "sensing/ActivityMonitor.h"

#include "platform/testing/Wait.h"

#include <QThread>

namespace quenlot {
namespace {

using namespace quenlot::testing;
using platform::fake::FakeWindow;

platform::Task<> collect(platform::Channel<ActivityEvent>& channel, std::vector<ActivityEvent>& into) {
    while (auto event = co_await channel.next()) into.push_back(std::move(*event));
}

constexpr std::int32_t editorPid = 100;
constexpr std::int32_t browserPid = 200;
constexpr std::int32_t terminal = 300;

// A text editor, Firefox and a terminal, each with a focused window; trusted.
struct ActivityMonitorTest : SensingTest {
    platform::VirtualClock wall{Date(700'000'000)};
    Permissions permissions{desktop.trust, scheduler, logger(LogCategory::permissions)};
    AccessibilityClient ax{desktop.windows, scheduler, platform::SerialWorker::Mode::inline_,
                           logger(LogCategory::accessibility)};
    std::unique_ptr<BrowserTabsReader> browsers = std::make_unique<BrowserTabsReader>(
        desktop.browsers, scheduler, platform::SerialWorker::Mode::inline_, logger(LogCategory::browsers));
    std::unique_ptr<ActivityMonitor> monitor;
    std::vector<ActivityEvent> events;
    std::vector<std::optional<platform::Rect>> frames;

    ActivityMonitorTest() {
        desktop.workspace.addApplication({"org.gnome.gedit", editorPid, "Text Editor"});
        desktop.workspace.addApplication({"firefox-esr", browserPid, "Firefox"});
        desktop.workspace.addApplication({"org.example.Terminal", terminal, ""});
        desktop.windows.addWindow(window(1, editorPid, "notes.txt", [](FakeWindow& w) {
            w.position = platform::Point{0, 0};
            w.size = platform::Size{800, 600};
            w.focused = true;
        }));
        desktop.windows.addWindow(window(2, browserPid, "Front — Firefox", [](FakeWindow& w) { w.focused = true; }));
        desktop.windows.addWindow(window(3, terminal, "~", [](FakeWindow& w) { w.focused = true; }));
        desktop.browsers.setSupported({"firefox-esr"});
        desktop.browsers.setTabs("firefox-esr", {"https://example.com/front", "https://example.com/other"});
        desktop.workspace.setFrontmost(editorPid);
    }

    void start() {
        monitor = std::make_unique<ActivityMonitor>(permissions, ax, *browsers, desktop.workspace, scheduler, wall,
                                                    logger(LogCategory::activity));
        monitor->onFocusedWindowFrame = [this](std::optional<platform::Rect> frame) { frames.push_back(frame); };
        monitor->start();
        platform::detach(collect(monitor->events(), events));
        scheduler.runUntilIdle();
    }

    void activate(std::int32_t pid) {
        desktop.workspace.activate(pid);
        scheduler.runUntilIdle();
    }

    std::vector<std::string> apps() const {
        std::vector<std::string> ids;
        for (const auto& e : events) ids.push_back(e.bundleID + (e.windowTitle ? " " + *e.windowTitle : ""));
        return ids;
    }
};

TEST_F(ActivityMonitorTest, EachSwitchIsOneEventAndARepeatIsNone) {
    start();
    activate(browserPid);
    activate(editorPid);
    activate(editorPid);
    EXPECT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt", "firefox-esr Front — Firefox",
                                                "org.gnome.gedit notes.txt"}));
    EXPECT_EQ(events[0].appName, "Text Editor");
    EXPECT_EQ(events[0].pid, editorPid);
    EXPECT_EQ(events[0].timestamp, Date(700'000'000));
    EXPECT_EQ(events[1].tabURL, Url::parse("https://example.com/front"));
    EXPECT_EQ(events[0].tabURL, std::nullopt);
    EXPECT_NE(events[0].id, events[2].id);
    EXPECT_EQ(frames.front(), (platform::Rect{0, 0, 800, 600}));
    EXPECT_EQ(frames.size(), 4u) << "told at every trusted sample, the dropped repeat included";

    desktop.workspace.activate(terminal);
    scheduler.runUntilIdle();
    EXPECT_EQ(events.back().appName, "org.example.Terminal") << "no name: the identifier stands in";
    EXPECT_EQ(logged(LogCategory::activity, platform::LogLevel::debug),
              (std::vector<std::string>{"Text Editor: notes.txt", "Firefox: Front — Firefox", "Text Editor: notes.txt",
                                        "org.example.Terminal: ~"}));
}

// The workspace names the application in front otherwise once the desktop entries are read (at
// start, or after an installation): the front is sampled again, without an activation.
TEST_F(ActivityMonitorTest, AChangeOfTheInstalledApplicationsSamplesTheFrontAgain) {
    start();
    desktop.workspace.setFrontmost(terminal);
    scheduler.runUntilIdle();
    ASSERT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt"}));
    Q_EMIT desktop.workspace.applicationsChanged();
    scheduler.runUntilIdle();
    EXPECT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt", "org.example.Terminal ~"}));
    // Nothing else changed: no event.
    Q_EMIT desktop.workspace.applicationsChanged();
    scheduler.runUntilIdle();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ActivityMonitorTest, TheFrontWindowsTitleChangeIsAnEventABackgroundOneIsNot) {
    start();
    desktop.windows.changeTitle(1, "notes.txt — edited");
    scheduler.runUntilIdle();
    activate(browserPid);
    desktop.windows.changeTitle(1, "notes.txt — edited twice");
    desktop.windows.notify(editorPid);
    scheduler.runUntilIdle();
    EXPECT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt", "org.gnome.gedit notes.txt — edited",
                                                "firefox-esr Front — Firefox"}));

    // With trust, a tab switch changes the watched title: a sample with the new tab.
    desktop.browsers.setTabs("firefox-esr", {"https://example.com/other", "https://example.com/front"});
    desktop.windows.changeTitle(2, "Other — Firefox");
    scheduler.runUntilIdle();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().tabURL, Url::parse("https://example.com/other"));
}

TEST_F(ActivityMonitorTest, WithoutTrustEventsCarryTheApplicationAndTabButNoWindowFacts) {
    desktop.trust.setTrusted(false);
    permissions.refresh();
    start();
    activate(browserPid);
    EXPECT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit", "firefox-esr"}));
    EXPECT_EQ(events.back().tabURL, Url::parse("https://example.com/front"));
    EXPECT_TRUE(desktop.windows.observed().empty()) << "nothing is observed without trust";
    EXPECT_TRUE(frames.empty());

    // A tab switch without trust goes unseen until the next trigger: the grant itself.
    desktop.browsers.setTabs("firefox-esr", {"https://example.com/other"});
    desktop.windows.changeTitle(2, "Other — Firefox");
    scheduler.runUntilIdle();
    EXPECT_EQ(events.size(), 2u);
    desktop.trust.setTrusted(true);
    permissions.refresh();
    scheduler.runUntilIdle();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back().windowTitle, "Other — Firefox");
    EXPECT_EQ(events.back().tabURL, Url::parse("https://example.com/other"));

    // A revocation drops the window facts, which is a change of its own.
    desktop.trust.setTrusted(false);
    permissions.refresh();
    scheduler.runUntilIdle();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().windowTitle, std::nullopt);
}

TEST_F(ActivityMonitorTest, WindowlessAndUnnamedApplications) {
    desktop.workspace.addApplication({"org.example.Daemon", 400, "Daemon"});
    desktop.workspace.addApplication({"", 500, "No id", true, false, false});
    start();
    activate(400);
    activate(500);
    EXPECT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt", "org.example.Daemon"}));
    EXPECT_EQ(frames.back(), std::nullopt) << "no window, no frame";
    EXPECT_EQ(logged(LogCategory::activity).back(), "Daemon: ∅");
}

TEST_F(ActivityMonitorTest, ADocumentWindowAndAPlainWindowOfTheSameTitleDiffer) {
    start();
    desktop.windows.update(1, [](FakeWindow& w) { w.document = "file:///home/ana/notes.txt"; });
    desktop.windows.notify(editorPid);
    scheduler.runUntilIdle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].windowTitle, events[0].windowTitle);
    EXPECT_EQ(events[1].documentURL, Url::parse("file:///home/ana/notes.txt"));
}

TEST_F(ActivityMonitorTest, ASlowConsumerGetsTheNewest64) {
    monitor = std::make_unique<ActivityMonitor>(permissions, ax, *browsers, desktop.workspace, scheduler, wall,
                                                logger(LogCategory::activity));
    monitor->start();
    scheduler.runUntilIdle();
    for (int i = 0; i < 80; ++i) {
        activate(i % 2 == 0 ? terminal : editorPid);
    }
    EXPECT_EQ(monitor->events().size(), 64u);
    platform::detach(collect(monitor->events(), events));
    scheduler.runUntilIdle();
    ASSERT_EQ(events.size(), 64u);
    EXPECT_EQ(events.front().bundleID, "org.example.Terminal") << "the oldest 17 were dropped";
    EXPECT_EQ(events.back().bundleID, "org.gnome.gedit");
}

TEST_F(ActivityMonitorTest, ATerminatedApplicationIsNoLongerObserved) {
    start();
    activate(browserPid);
    EXPECT_EQ(desktop.windows.observed(), (std::set<std::int32_t>{editorPid, browserPid}));
    desktop.workspace.terminate(editorPid);
    scheduler.runUntilIdle();
    EXPECT_EQ(desktop.windows.observed(), (std::set<std::int32_t>{browserPid}));
    EXPECT_FALSE(ax.isObserving(editorPid));
    EXPECT_EQ(events.size(), 2u) << "a termination is no trigger";
}

TEST_F(ActivityMonitorTest, AHungTabReadEndsAtItsDeadlineAndTheNextSampleGoesOn) {
    browsers = std::make_unique<BrowserTabsReader>(desktop.browsers, scheduler, platform::SerialWorker::Mode::thread,
                                                   logger(LogCategory::browsers));
    start();
    desktop.browsers.hangs.hang();
    activate(browserPid);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return desktop.browsers.hangs.waiting() == 1; }));
    desktop.workspace.activate(terminal); // arrives while the browser's sample waits
    scheduler.advance(1.99);
    EXPECT_EQ(events.size(), 1u);
    scheduler.advance(0.01);
    scheduler.runUntilIdle();
    ASSERT_EQ(apps(), (std::vector<std::string>{"org.gnome.gedit notes.txt", "firefox-esr Front — Firefox",
                                                "org.example.Terminal ~"}));
    EXPECT_EQ(events[1].tabURL, std::nullopt);
    desktop.browsers.hangs.release();
    QThread::msleep(50); // the hung read's thread ends on its own
}

} // namespace
} // namespace quenlot
