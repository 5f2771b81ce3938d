#include "sensing/WorkspaceRestorer.h"

#include "WorkspaceTesting.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

namespace quenlot {
namespace {

using platform::fake::FakeApplication;
using testing::runToEnd;

struct CaptureTest : testing::DesktopOnVirtualTime {
    AccessibilityClient ax{desktop.windows, scheduler, platform::SerialWorker::Mode::inline_, logger("Accessibility")};
    BrowserTabsReader browsers{desktop.browsers, scheduler, platform::SerialWorker::Mode::inline_, logger("Browsers")};
    WorkspaceRestorer::Services services{desktop.workspace, desktop.screens, scheduler, logger()};

    void SetUp() override {
        desktop.screens.setScreens(
            {platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external()});
        // In the desktop's order: a browser listed before another, an editor with two windows on
        // two screens, a minimised one and one without a size, and programs never captured.
        desktop.workspace.addApplication(FakeApplication{"google-chrome", 200, "Chrome"});
        desktop.workspace.addApplication(FakeApplication{"firefox-esr", 300, "Firefox"});
        desktop.workspace.addApplication(FakeApplication{"org.gnome.TextEditor", 101, ""});
        desktop.workspace.addApplication(FakeApplication{"org.example.Panel", 400, "Panel", false});
        desktop.workspace.addApplication(FakeApplication{"org.example.Hidden", 500, "Hidden", true, true});
        desktop.workspace.addApplication(FakeApplication{"chromium", 600, "Chromium", true, true});
        desktop.workspace.addApplication(FakeApplication{"", 700, "No id", true, false, false});
        desktop.windows.addWindow(testing::fakeWindow(1, 101, "a.txt", "file:///home/ana/a.txt",
                                                      platform::Point{10, 10}, platform::Size{400, 300}));
        desktop.windows.addWindow(testing::fakeWindow(2, 101, std::nullopt, std::nullopt, platform::Point{1600, 100},
                                                      platform::Size{400, 300}));
        desktop.windows.addWindow(
            testing::fakeWindow(3, 101, "min", std::nullopt, platform::Point{0, 0}, platform::Size{1, 1}, true));
        desktop.windows.addWindow(
            testing::fakeWindow(4, 101, "no size", std::nullopt, platform::Point{0, 0}, std::nullopt));
        for (auto pid : {400, 500, 600, 700}) {
            desktop.windows.addWindow(testing::fakeWindow(static_cast<platform::WindowHandle>(pid), pid, "never",
                                                          std::nullopt, platform::Point{0, 0}, platform::Size{1, 1}));
        }
        desktop.browsers.setTabs("google-chrome", {"https://example.com/c1", "https://example.com/c2"});
        desktop.browsers.setTabs("firefox-esr", {"https://example.com/f"});
        desktop.browsers.setTabs("chromium", {"https://example.com/hidden"});
    }

    WorkspaceSnapshot capture(bool includeWindows, std::set<std::string> excluded = {}) {
        return runToEnd(scheduler, WorkspaceRestorer::capture(services, Date(99), ax, browsers, includeWindows,
                                                              std::move(excluded)))
            .value();
    }
};

TEST_F(CaptureTest, VisibleRegularProgramsWindowsWithFramesAndTheirScreensThenTabsInIdentifierOrder) {
    const auto snapshot = capture(true);
    const WorkspaceSnapshot expected{
        Date(99),
        {{"org.gnome.TextEditor", "org.gnome.TextEditor", "a.txt", Url::fileUrl("/home/ana/a.txt"),
          {10, 10, 400, 300}, "Built-in Display"},
         {"org.gnome.TextEditor", "org.gnome.TextEditor", std::nullopt, std::nullopt, {1600, 100, 400, 300},
          "External Display"}},
        {{"firefox-esr", {*Url::parse("https://example.com/f")}},
         {"google-chrome", {*Url::parse("https://example.com/c1"), *Url::parse("https://example.com/c2")}}}};
    EXPECT_EQ(snapshot, expected);
    EXPECT_EQ(logged(), std::vector<std::string>{"Snapshot : 2 fenêtre(s), 2 navigateur(s)"});
}

TEST_F(CaptureTest, WithoutWindowsTabsAreStillReadAndExcludedOrEmptyBrowsersGiveNothing) {
    desktop.browsers.setTabs("firefox-esr", {});
    const auto snapshot = capture(false, {"google-chrome"});
    EXPECT_EQ(snapshot, (WorkspaceSnapshot{Date(99), {}, {}}));
    EXPECT_EQ(logged(), std::vector<std::string>{"Snapshot : 0 fenêtre(s), 0 navigateur(s)"});
    EXPECT_EQ(desktop.browsers.reads(), 1);  // the excluded browser is not asked
}

} // namespace
} // namespace quenlot
