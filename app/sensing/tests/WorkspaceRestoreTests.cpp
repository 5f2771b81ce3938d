#include "sensing/WorkspaceRestorer.h"

#include "WorkspaceTesting.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include <functional>

namespace quenlot {
namespace {

using platform::fake::FakeApplication;
using Call = platform::fake::FakeWorkspace::Call;

constexpr auto editorID = "org.gnome.TextEditor";
constexpr auto terminal = "org.example.Terminal";
constexpr auto broken = "org.example.Broken";
constexpr auto browserID = "firefox-esr";

WindowSnapshot window(std::string bundleID, std::string appName, std::optional<std::string> title,
                      std::optional<std::string> document = std::nullopt, WindowFrame frame = {10, 20, 600, 400}) {
    return WindowSnapshot{std::move(bundleID), std::move(appName), std::move(title),
                          document ? std::optional<Url>(Url::fileUrl(*document)) : std::nullopt, frame, std::nullopt};
}

std::vector<Url> urls(std::initializer_list<const char*> texts) {
    std::vector<Url> result;
    for (const auto* text : texts) result.push_back(*Url::parse(text));
    return result;
}

// A text editor runs with one window; a terminal and a broken program are installed but not
// running; a browser runs with two tabs open.
struct RestoreDesktop : testing::VirtualDesktop {
    AccessibilityClient ax{desktop.windows, scheduler, platform::SerialWorker::Mode::inline_, logger("Accessibility")};
    BrowserTabsReader browsers{desktop.browsers, scheduler, platform::SerialWorker::Mode::inline_, logger("Browsers")};
    WorkspaceRestorer::Services services{desktop.workspace, desktop.screens, scheduler, logger()};
    Date started;
    std::vector<platform::Timer> later;

    RestoreDesktop() {
        desktop.workspace.addApplication(FakeApplication{editorID, 101, "Text Editor"});
        desktop.workspace.addApplication(FakeApplication{browserID, 300, "Firefox"});
        desktop.workspace.install(terminal, "Terminal");
        desktop.workspace.install(broken, "Broken.app");
        desktop.workspace.failLaunches(broken, "no such program");
        desktop.workspace.failOpens(broken, "refused");
        desktop.windows.addWindow(testing::fakeWindow(1, 101, "notes.txt", "file:///home/ana/notes.txt",
                                                      platform::Point{0, 0}, platform::Size{300, 200}));
        desktop.browsers.setTabs(browserID, {"https://example.com/a", "https://example.com/b"});
    }

    // A window of a program that the restore starts (the fake gives pid 5000 to the first one)
    // appears `after` seconds into the run.
    void windowAppears(double after, platform::fake::FakeWindow w) {
        later.push_back(scheduler.after(after, [this, w] { desktop.windows.addWindow(w); }));
    }

    struct Run {
        RestoreReport report;
        double seconds = 0;  // virtual time the run took
    };
    Run run(WorkspaceSnapshot snapshot, bool trusted, platform::CancelToken cancel = {}) {
        started = clock.now();
        std::optional<Run> result;
        platform::detach([](RestoreDesktop& t, WorkspaceSnapshot s, bool trusted, platform::CancelToken cancel,
                            std::optional<Run>& into) -> platform::Task<> {
            auto restoring = WorkspaceRestorer::restore(t.services, std::move(s), Date(42), t.ax, t.browsers, trusted,
                                                        std::move(cancel));
            auto report = co_await std::move(restoring);
            into = Run{std::move(report), t.clock.now() - t.started};
        }(*this, std::move(snapshot), trusted, std::move(cancel), result));
        scheduler.advance(10);
        EXPECT_TRUE(result.has_value());
        return result.value_or(Run{});
    }
};

struct RestoreTest : ::testing::Test, RestoreDesktop {};

TEST(WorkspaceRestore, EachStepOfARestoreAndWhatItReports) {
    struct Case {
        std::string name;
        std::function<void(RestoreDesktop&)> script;
        WorkspaceSnapshot snapshot;
        bool trusted;
        int placed;
        int reopened;
        std::vector<std::string> failures;
        double seconds;
    };
    const std::vector<Case> cases{
        {"a running window moved back; nothing to launch, so one attempt", [](RestoreDesktop&) {},
         {Date(1), {window(editorID, "Text Editor", "notes.txt", "/home/ana/notes.txt")}, {}}, true, 1, 0, {}, 0},
        {"a program that fails to start, and its window",
         [](RestoreDesktop&) {},
         {Date(1), {window(broken, "Broken", "Plan")}, {}}, true, 0, 0,
         {"Couldn’t open Broken", "Couldn’t find “Plan” (Broken)"}, 2.5},
        {"a program that is not installed is named by its identifier",
         [](RestoreDesktop&) {},
         {Date(1), {window("org.example.Gone", "Gone", std::nullopt)}, {}}, true, 0, 0,
         {"Couldn’t open org.example.Gone", "Couldn’t find “Untitled” (Gone)"}, 2.5},
        {"a started program's window appears later and is placed at the next attempt",
         [](RestoreDesktop& t) {
             t.windowAppears(1.2, testing::fakeWindow(9, 5000, "~/src", std::nullopt, platform::Point{0, 0},
                                                      platform::Size{100, 100}));
         },
         {Date(1), {window(terminal, "Terminal", "~/src")}, {}}, true, 1, 0, {}, 1.5},
        {"documents reopened with their program, and a group that fails, by file name",
         [](RestoreDesktop&) {},
         {Date(1),
          {window(editorID, "Text Editor", "a b.txt", "/home/ana/a b.txt"),
           window(editorID, "Text Editor", "c.txt", "/home/ana/c.txt"),
           window(broken, "Broken", "r.txt", "/home/ana/r.txt")},
          {}},
         true, 0, 2,
         {"Couldn’t reopen r.txt", "Couldn’t find “a b.txt” (Text Editor)", "Couldn’t find “c.txt” (Text Editor)",
          "Couldn’t find “r.txt” (Broken)"},
         2.5},
        {"tabs not open are reopened, and a browserID that refuses shows each whole URL",
         [](RestoreDesktop& t) { t.desktop.workspace.addApplication(FakeApplication{broken, 400, "Broken"}); },
         {Date(1), {}, {{browserID, urls({"https://example.com/a", "https://example.com/c", "https://example.com/d"})},
                        {broken, urls({"https://example.com/x?y=1"})}}},
         true, 0, 2, {"Couldn’t reopen https://example.com/x?y=1"}, 0},
        {"without trust, open documents are reopened anyway, open tabs are not, and nothing is placed",
         [](RestoreDesktop&) {},
         {Date(1), {window(editorID, "Text Editor", "notes.txt", "/home/ana/notes.txt")},
          {{browserID, urls({"https://example.com/a"})}}},
         false, 0, 1, {"Accessibility access is needed to move windows back"}, 0},
        {"an empty snapshot", [](RestoreDesktop&) {}, {Date(1), {}, {}}, true, 0, 0, {}, 0},
        {"an unreadable snapshot, without trust", [](RestoreDesktop&) {}, WorkspaceSnapshot::empty(), false, 0, 0,
         {"Accessibility access is needed to move windows back"}, 0},
    };
    for (const auto& c : cases) {
        RestoreDesktop t;
        c.script(t);
        const auto result = t.run(c.snapshot, c.trusted);
        EXPECT_EQ(result.report, (RestoreReport{Date(42), c.placed, c.reopened, c.failures})) << c.name;
        EXPECT_DOUBLE_EQ(result.seconds, c.seconds) << c.name;
    }
}

TEST_F(RestoreTest, WindowsGoBackToTheirFramesAndTheSummaryIsLogged) {
    desktop.windows.addWindow(
        testing::fakeWindow(2, 101, "todo.txt", std::nullopt, platform::Point{5, 5}, platform::Size{50, 50}));
    const auto report = run({Date(1),
                             {window(editorID, "Text Editor", "todo.txt", std::nullopt, {100, 50, 640, 480}),
                              window(editorID, "Text Editor", "notes.txt", "/home/ana/notes.txt", {700, 50, 500, 300}),
                              window(editorID, "Text Editor", "gone.txt")},
                             {}},
                            true)
                            .report;
    EXPECT_EQ(report.placed, 2);
    EXPECT_EQ(desktop.windows.window(2)->position, (platform::Point{100, 50}));
    EXPECT_EQ(desktop.windows.window(2)->size, (platform::Size{640, 480}));
    EXPECT_EQ(desktop.windows.window(1)->position, (platform::Point{700, 50}));
    std::vector<std::string> restoreLines;
    for (const auto& entry : sink->entries()) {
        if (entry.category == "Restore") restoreLines.push_back(entry.message);
    }
    EXPECT_EQ(restoreLines, (std::vector<std::string>{"Restauration : 2 placée(s), 0 rouverte(s), 1 échec(s)",
                                                      "Non restauré : Couldn’t find “gone.txt” (Text Editor)"}));
}

TEST_F(RestoreTest, APlacedWindowStaysInTheListButLaterAttemptsOnlyAskForThePendingOnes) {
    // Two windows of a program that is started: one shows at once, the other a second later.
    windowAppears(0, testing::fakeWindow(7, 5000, "one", std::nullopt, platform::Point{0, 0}, platform::Size{10, 10}));
    windowAppears(1.0,
                  testing::fakeWindow(8, 5000, "two", std::nullopt, platform::Point{0, 0}, platform::Size{10, 10}));
    const auto result = run({Date(1),
                             {window(terminal, "Terminal", "one", std::nullopt, {1, 1, 100, 100}),
                              window(terminal, "Terminal", "two", std::nullopt, {2, 2, 200, 200})},
                             {}},
                            true);
    EXPECT_EQ(result.report, (RestoreReport{Date(42), 2, 0, {}}));
    EXPECT_DOUBLE_EQ(result.seconds, 1.0);
    // Window 7 was moved once only, though it was in every attempt's list.
    const auto log = desktop.windows.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "setPosition 7"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "setPosition 8"), 1);
    EXPECT_EQ(desktop.workspace.calls(), (std::vector<Call>{{"launch", terminal, {}, false}}));
}

// One program often runs as several processes, each with its own windows (a terminal per
// window): all of them are looked at, not only the first.
TEST_F(RestoreTest, EveryProcessOfAProgramShowsAndPlacesItsOwnWindows) {
    desktop.workspace.addApplication(FakeApplication{terminal, 201, "Terminal"});
    desktop.workspace.addApplication(FakeApplication{terminal, 202, "Terminal"});
    desktop.windows.addWindow(
        testing::fakeWindow(21, 201, "~", std::nullopt, platform::Point{0, 0}, platform::Size{10, 10}));
    desktop.windows.addWindow(testing::fakeWindow(22, 202, "log.txt", "file:///home/ana/log.txt",
                                                  platform::Point{0, 0}, platform::Size{10, 10}));
    const auto result = run({Date(1),
                             {window(terminal, "Terminal", "~", std::nullopt, {1, 1, 100, 100}),
                              window(terminal, "Terminal", "log.txt", "/home/ana/log.txt", {2, 2, 200, 200})},
                             {}},
                            true);
    EXPECT_EQ(result.report, (RestoreReport{Date(42), 2, 0, {}}));
    EXPECT_TRUE(desktop.workspace.calls().empty());  // the second process's document is open
    EXPECT_EQ(desktop.windows.window(22)->position, (platform::Point{2, 2}));
}

TEST_F(RestoreTest, AProgramWhoseDocumentsAreReopenedIsNotStartedOnItsOwn) {
    run({Date(1), {window(terminal, "Terminal", "x", "/home/ana/x.sh")}, {}}, true);
    EXPECT_EQ(desktop.workspace.calls(), (std::vector<Call>{{"open", terminal, {"file:///home/ana/x.sh"}, false}}));
}

TEST_F(RestoreTest, ACancelledRunSkipsTheWaitsButStillMakesEveryAttempt) {
    platform::CancelSource cancel;
    cancel.cancel();
    const auto result = run({Date(1), {window(broken, "Broken", "Plan")}, {}}, true, cancel.token());
    EXPECT_DOUBLE_EQ(result.seconds, 0);
    EXPECT_EQ(result.report.failures.back(), "Couldn’t find “Plan” (Broken)");
}

TEST_F(RestoreTest, AnEmptySnapshotIsRestoredWithNothingInItAndSaysSo) {
    const auto report = run({Date(1), {}, {}}, true).report;
    EXPECT_EQ(logged(), (std::vector<std::string>{"Restauration : 0 placée(s), 0 rouverte(s), 0 échec(s)"}));
    EXPECT_EQ(report.message(),
              (NotchToast{"checkmark.circle", "Workspace restored", "0 windows and tabs back in place"}));
    EXPECT_TRUE(desktop.workspace.calls().empty());
}

} // namespace
} // namespace quenlot
