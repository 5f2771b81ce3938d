#include "sensing/WorkspaceRestorer.h"

#include "WorkspaceTesting.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include <functional>

namespace quenlot {
namespace {

using platform::fake::FakeApplication;
using testing::runToEnd;
using Call = platform::fake::FakeWorkspace::Call;

constexpr auto editor = "org.gnome.TextEditor";
constexpr auto browser = "firefox-esr";

// An editor showing two documents and a browser with two tabs.
struct GoBackDesktop : testing::VirtualDesktop {
    AccessibilityClient ax{desktop.windows, scheduler, platform::SerialWorker::Mode::inline_, logger("Accessibility")};
    BrowserTabsReader browsers{desktop.browsers, scheduler, platform::SerialWorker::Mode::inline_, logger("Browsers")};
    WorkspaceRestorer::Services services{desktop.workspace, desktop.screens, scheduler, logger()};

    GoBackDesktop() {
        desktop.workspace.addApplication(FakeApplication{editor, 101, "Text Editor"});
        desktop.workspace.addApplication(FakeApplication{browser, 300, "Firefox"});
        desktop.windows.addWindow(testing::fakeWindow(1, 101, "a.txt", "file:///home/ana/a.txt",
                                                      platform::Point{0, 0}, platform::Size{10, 10}));
        desktop.windows.addWindow(testing::fakeWindow(2, 101, "b.txt", "file:///home/ana/b.txt",
                                                      platform::Point{0, 0}, platform::Size{10, 10}));
        desktop.browsers.setTabs(browser, {"https://example.com/one", "https://example.com/two"});
    }

    static ContextInfo context(std::string bundleID, std::string appName, std::int32_t pid) {
        ContextInfo c;
        c.bundleID = std::move(bundleID);
        c.appName = std::move(appName);
        c.pid = pid;
        return c;
    }
    void goBack(const ContextInfo& c, bool trusted) {
        runToEnd(scheduler, [](GoBackDesktop& t, ContextInfo c, bool trusted) -> platform::Task<bool> {
            auto going = WorkspaceRestorer::goBack(t.services, std::move(c), t.ax, t.browsers, trusted);
            co_await std::move(going);
            co_return true;
        }(*this, c, trusted));
    }
};

struct GoBackTest : ::testing::Test, GoBackDesktop {};

TEST_F(GoBackTest, TheRecordedWindowIsRaisedWhenItsProgramStillRuns) {
    auto c = context(editor, "Text Editor", 101);
    c.windowTitle = "b.txt";
    c.documentURL = Url::fileUrl("/home/ana/b.txt");
    goBack(c, true);
    EXPECT_EQ(desktop.windows.log(), (std::vector<std::string>{"setMain 2", "raise 2"}));
    EXPECT_EQ(desktop.workspace.calls(), std::vector<Call>{}) << "nothing else is brought forward over it";
    EXPECT_EQ(logged(), std::vector<std::string>{"Retour vers Text Editor (fenêtre remontée : true)"});
}

TEST(GoBack, TheFallbacksWhenTheWindowCannotBeRaised) {
    struct Case {
        std::string name;
        std::function<void(GoBackDesktop&, ContextInfo&)> script;
        bool trusted;
        std::vector<std::string> windowRequests;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases{
        {"the window is gone: its document is reopened",
         [](GoBackDesktop&, ContextInfo& c) {
             c.windowTitle = "c.txt";
             c.documentURL = Url::fileUrl("/home/ana/c.txt");
             c.tabURL = Url::parse("https://example.com/one");
         },
         true, {}, {{"open", editor, {"file:///home/ana/c.txt"}, true}}},
        {"the raise fails",
         [](GoBackDesktop& t, ContextInfo& c) {
             t.desktop.windows.raiseResult = 1;
             c.windowTitle = "a.txt";
             c.documentURL = Url::fileUrl("/home/ana/a.txt");
         },
         true, {"setMain 1", "raise 1"}, {{"open", editor, {"file:///home/ana/a.txt"}, true}}},
        {"not trusted: no window is asked for, even of a running program",
         [](GoBackDesktop&, ContextInfo& c) {
             c.windowTitle = "a.txt";
             c.documentURL = Url::fileUrl("/home/ana/a.txt");
         },
         false, {}, {{"open", editor, {"file:///home/ana/a.txt"}, true}}},
        // The process id now belongs to another program: its windows are not the context's.
        {"the process id was reused",
         [](GoBackDesktop& t, ContextInfo& c) {
             t.desktop.workspace.terminate(101);
             t.desktop.workspace.addApplication(FakeApplication{"org.example.Other", 101, "Other"});
             c.windowTitle = "a.txt";
         },
         true, {}, {{"launch", editor, {}, true}}},
        {"no process of the program shows the window",
         [](GoBackDesktop&, ContextInfo& c) {
             c.pid = 4242;
             c.windowTitle = "gone.txt";
         },
         true, {}, {{"launch", editor, {}, true}}},
    };
    for (const auto& c : cases) {
        GoBackDesktop t;
        auto info = GoBackDesktop::context(editor, "Text Editor", 101);
        c.script(t, info);
        t.goBack(info, c.trusted);
        EXPECT_EQ(t.desktop.windows.log(), c.windowRequests) << c.name;
        EXPECT_EQ(t.desktop.workspace.calls(), c.calls) << c.name;
        EXPECT_EQ(t.logged(), std::vector<std::string>{"Retour vers Text Editor (fenêtre remontée : false)"}) << c.name;
    }
}

// The window is raised from whichever process runs its program now: a context read back from
// the journal has no process id, a restarted program has a new one, and some programs run a
// process per window. The recorded process is asked first; another program under its id never.
TEST(GoBack, TheWindowIsFoundInTheProcessesThatRunItsProgramNow) {
    struct Case {
        std::string name;
        std::function<void(GoBackDesktop&, ContextInfo&)> script;
        std::vector<std::string> windowRequests;
    };
    const auto secondProcess = [](GoBackDesktop& t, std::string title) {
        t.desktop.workspace.addApplication(FakeApplication{editor, 102, "Text Editor"});
        t.desktop.windows.addWindow(
            testing::fakeWindow(3, 102, std::move(title), std::nullopt, platform::Point{0, 0}, platform::Size{10, 10}));
    };
    const std::vector<Case> cases{
        {"read back from the journal", [](GoBackDesktop&, ContextInfo& c) { c.pid = 0; }, {"setMain 2", "raise 2"}},
        {"the program was restarted", [](GoBackDesktop&, ContextInfo& c) { c.pid = 4242; }, {"setMain 2", "raise 2"}},
        {"a process per window",
         [&](GoBackDesktop& t, ContextInfo& c) {
             secondProcess(t, "c.txt");
             c.pid = 0;
             c.windowTitle = "c.txt";
         },
         {"setMain 3", "raise 3"}},
        {"the recorded process first",
         [&](GoBackDesktop& t, ContextInfo& c) {
             secondProcess(t, "b.txt");
             c.pid = 102;
         },
         {"setMain 3", "raise 3"}},
        {"its process id reused by another program",
         // Its windows are still listed under the id, with the same title.
         [&](GoBackDesktop& t, ContextInfo&) {
             t.desktop.workspace.terminate(101);
             t.desktop.workspace.addApplication(FakeApplication{"org.example.Other", 101, "Other"});
             secondProcess(t, "b.txt");
         },
         {"setMain 3", "raise 3"}},
    };
    for (const auto& c : cases) {
        GoBackDesktop t;
        auto info = GoBackDesktop::context(editor, "Text Editor", 101);
        info.windowTitle = "b.txt";
        c.script(t, info);
        t.goBack(info, true);
        EXPECT_EQ(t.desktop.windows.log(), c.windowRequests) << c.name;
        EXPECT_EQ(t.desktop.workspace.calls(), std::vector<Call>{}) << c.name;
        EXPECT_EQ(t.logged(), std::vector<std::string>{"Retour vers Text Editor (fenêtre remontée : true)"}) << c.name;
    }
}

TEST_F(GoBackTest, ATabIsBroughtForwardElseReopenedInItsBrowser) {
    auto c = context(browser, "Firefox", 300);
    c.windowTitle = "Somewhere else";
    c.tabURL = Url::parse("https://example.com/two");
    goBack(c, true);
    c.tabURL = Url::parse("https://example.com/three");
    goBack(c, true);
    EXPECT_EQ(desktop.workspace.calls(), (std::vector<Call>{{"launch", browser, {}, true},
                                                            {"open", browser, {"https://example.com/three"}, true}}));
}

// The browser has two windows: the one that holds the tab comes forward, not the browser's last
// active one (which launching it would bring). Launching stays the way when that window cannot
// be raised, or must not be asked for.
// A browser's page is its window's document too: the tab is selected, not opened again.
TEST(GoBack, ASelectedTabsOwnWindowIsRaised) {
    struct Case {
        std::string name;
        bool trusted;
        int raiseResult;
        bool pageIsDocument;
        std::vector<std::string> windowRequests;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases{
        {"trusted", true, 0, false, {"setMain 9", "raise 9"}, {}},
        {"the page is the document", true, 0, true, {"setMain 9", "raise 9"}, {}},
        {"the raise fails", true, 1, false, {"setMain 9", "raise 9"}, {{"launch", browser, {}, true}}},
        {"not trusted", false, 0, true, {}, {{"launch", browser, {}, true}}},
    };
    for (const auto& c : cases) {
        GoBackDesktop t;
        t.desktop.windows.addWindow(testing::fakeWindow(8, 300, "One — Firefox", std::nullopt, platform::Point{0, 0},
                                                        platform::Size{10, 10}));
        t.desktop.windows.addWindow(testing::fakeWindow(9, 300, "Two — Firefox", std::nullopt, platform::Point{0, 0},
                                                        platform::Size{10, 10}));
        t.desktop.browsers.setWindow(browser, 9);
        t.desktop.windows.raiseResult = c.raiseResult;
        auto info = GoBackDesktop::context(browser, "Firefox", 300);
        info.windowTitle = "Somewhere else";
        info.tabURL = Url::parse("https://example.com/two");
        if (c.pageIsDocument) info.documentURL = info.tabURL;
        t.goBack(info, c.trusted);
        EXPECT_EQ(t.desktop.windows.log(), c.windowRequests) << c.name;
        EXPECT_EQ(t.desktop.workspace.calls(), c.calls) << c.name;
        EXPECT_EQ(t.logged(), std::vector<std::string>{"Retour vers Firefox (fenêtre remontée : false)"}) << c.name;
    }
}

} // namespace
} // namespace quenlot
