// Restoring a workspace with its report in a toast, going back, and erasing everything while a
// focus session runs.
#include "ModelHarness.h"

#include "ContextCore/Json.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace quenlot {
namespace {

using testing::ModelHarness;

struct GoingBackTests : ModelHarness {
    AppModel& m() { return *model; }
    ContextInfo task = testing::context("code", "Code", "engine.cpp — quenlot");

    void SetUp() override {
        onboard();
        launch();
        front(4000, "code", "Code", "engine.cpp — quenlot");
        desktop.workspace.install("code", "Code");
        desktop.workspace.install("firefox", "Firefox");
    }
};

WorkspaceSnapshot tabsOf(const std::vector<std::string>& urls) {
    WorkspaceSnapshot snapshot;
    snapshot.takenAt = Date(800000000);
    BrowserTabs tabs{"firefox", {}};
    for (const auto& url : urls) tabs.urls.push_back(*Url::parse(url));
    snapshot.tabs.push_back(tabs);
    return snapshot;
}

struct RestoreCase {
    std::string name;
    WorkspaceSnapshot snapshot;
    std::string bundleID;
    bool opensFail;
    NotchToast toast;
    Duration countdown;
    bool launches;
};

TEST_F(GoingBackTests, ARestoreReportsInAToastThatStaysLongerForFailures) {
    WorkspaceSnapshot window;
    window.takenAt = Date(800000000);
    window.windows.push_back(WindowSnapshot{"code", "Code", "engine.cpp — quenlot", std::nullopt, {200, 150, 800, 600}, {}});
    // The failing opens come last: a failure, once scripted, stays.
    const std::vector<RestoreCase> cases{
        {"a window put back", window, "code", false,
         NotchToast{"checkmark.circle", "Workspace restored", "1 windows and tabs back in place"}, 3, true},
        {"a morning recap without a task", tabsOf({"https://example.org/a"}), "", false,
         NotchToast{"checkmark.circle", "Workspace restored", "1 windows and tabs back in place"}, 3, false},
        {"nothing in the workspace", WorkspaceSnapshot::empty(), "code", false,
         NotchToast{"checkmark.circle", "Workspace restored", "0 windows and tabs back in place"}, 3, true},
        {"one tab that would not reopen", tabsOf({"https://example.org/a"}), "code", true,
         NotchToast{"exclamationmark.circle", "Couldn’t restore workspace", "Couldn’t reopen https://example.org/a"},
         6, true},
        {"three of them", tabsOf({"https://example.org/a", "https://example.org/b", "https://example.org/c"}), "code",
         true, NotchToast{"exclamationmark.circle", "Couldn’t restore workspace", "3 items couldn’t be restored"}, 6,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notch->shown.clear();
        desktop.workspace.clearCalls();
        if (c.opensFail) desktop.workspace.failOpens("firefox", "refused");
        m().restoreSnapshot(c.snapshot, c.bundleID);
        scheduler.runUntilIdle();
        scheduler.advance(5);

        ASSERT_EQ(notch->shown.size(), 1u);
        EXPECT_EQ(notch->shown[0].content, NotchContent(c.toast));
        EXPECT_EQ(notch->shown[0].countdown, c.countdown);
        ASSERT_TRUE(m().lastRestoreReport().has_value());
        EXPECT_EQ(m().lastRestoreReport()->failures.empty(), !c.opensFail);
        const auto& calls = desktop.workspace.calls();
        const bool launched = std::any_of(calls.begin(), calls.end(), [&](const auto& call) {
            return call.what == "launch" && call.bundleID == c.bundleID && call.activates;
        });
        EXPECT_EQ(launched, c.launches);
        EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const auto& call) { return call.bundleID.empty(); }))
            << "nothing is launched without an application";
    }
}

TEST_F(GoingBackTests, EraseAllForgetsTheUsersDataAndTheWorkingSetButNotReminderTimingWhileTheFocusSessionGoesOn) {
    // What the user has built up: a note, a thought, a project, statistics and what the engine
    // learned; and the reminder timing, which is not erased.
    ResumeRecord note(task, "Halfway through the lexer", clock.now(), clock.now(), WorkspaceSnapshot::empty(),
                      ResumeRecord::Kind::leaving);
    store->insert(note);
    ParkedThought thought("Call the bank", clock.now(), std::nullopt);
    store->insert(thought);
    store->save();
    store->saveProjectState("quenlot", WorkspaceSnapshot::empty(), clock.now());
    ReminderStats stats;
    stats.recordShown(clock.now(), testing::paris());
    m().setReminderStats(stats);
    m().setDayPicks(DayPicks(clock.now(), {"code"}));
    m().startFocusSession(25);
    ASSERT_TRUE(m().focusSession().has_value());
    // A window the user linked to the task: the working set has learned something.
    front(4100, "org.gnome.gedit", "Text Editor", "notes.txt");
    m().markPartOfTask();
    ASSERT_NE(m().engine().workingSet, WorkingSet{});
    front(4000, "code", "Code", "engine.cpp — quenlot");
    ASSERT_FALSE(m().engine().resume.lastLeft.empty());
    m().apply({decision::TakeSnapshot{task, clock.now()}});  // a capture still running
    // The user put a reminder off with "Not now", and a call began (its capture still running).
    notch->show(Breadcrumb{task, clock.now() - 300, std::nullopt, true}, std::nullopt, false, false, 8.0);
    m().handle(action::Snooze{});
    m().settings()->setCallReturnEnabled(true);
    m().handleCall(CallDetector::Began{clock.now()});
    ASSERT_TRUE(m().interruption().has_value());
    const auto lastLeft = m().engine().resume.lastLeft;
    const auto snoozedUntil = m().engine().drift.snoozedUntil;
    const auto lastReminder = m().engine().drift.lastReminder;
    const auto dismissals = m().engine().drift.dismissals;
    ASSERT_FALSE(snoozedUntil.empty());

    m().eraseAllData();
    scheduler.runUntilIdle();

    EXPECT_EQ(count("ResumeRecord"), 0);
    EXPECT_EQ(count("ParkedThought"), 0);
    EXPECT_EQ(count("ProjectState"), 0);
    EXPECT_EQ(activityRows(), 0);
    EXPECT_TRUE(m().pendingSnapshots().empty()) << "the capture ended after the erase and was dropped";
    EXPECT_TRUE(m().recentEvents().empty());
    EXPECT_EQ(m().dayPicks(), std::nullopt);
    EXPECT_EQ(m().reminderStats(), ReminderStats{});
    EXPECT_TRUE(m().engine().resume.unreturnedNotes.empty());
    EXPECT_EQ(m().engine().workingSet, WorkingSet{});
    const auto stored = defaults.values.value("workingSet");
    ASSERT_TRUE(stored && stored->data());
    const auto& data = *stored->data();
    EXPECT_EQ(Json::parse(data.begin(), data.end()).get<WorkingSet>(), WorkingSet{}) << "stored empty too";
    EXPECT_TRUE(m().learnedLinks().empty());
    // Reminder timing is not the user's data: a reminder put off stays put off.
    EXPECT_EQ(m().engine().resume.lastLeft, lastLeft);
    EXPECT_EQ(m().engine().drift.snoozedUntil, snoozedUntil);
    EXPECT_EQ(m().engine().drift.lastReminder, lastReminder);
    EXPECT_EQ(m().engine().drift.dismissals, dismissals);
    // The call still going on stays, without the workspace of its capture still running.
    ASSERT_TRUE(m().interruption().has_value());
    EXPECT_EQ(m().interruption()->snapshot, std::nullopt);
    EXPECT_EQ(countLogged("Persistence", "Toutes les données ont été effacées"), 1u);

    // No offer can come for the erased note (the focus session's own toast came before).
    const auto shownBefore = notch->shown.size();
    m().offerResume(task.key);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.size(), shownBefore);

    // The session goes on; its journal line was erased with the rest and is not written again.
    EXPECT_TRUE(m().focusSession().has_value());
    EXPECT_EQ(journalRows("focus"), 0);
    stay(60);
    EXPECT_TRUE(m().focusSession().has_value());
    m().stopFocusSession();
    EXPECT_FALSE(m().focusSession().has_value());
    EXPECT_EQ(journalRows("focus"), 0);
}

// An erase the store could not do whole is said once, with its cause, and never told as done.
TEST_F(GoingBackTests, AnEraseThatFailsIsNotLoggedAsDone) {
    ParkedThought thought("call back", clock.now(), std::nullopt);
    ASSERT_TRUE(store->insert(thought) && store->save());
    refuseThoughtDeletes(true);
    EXPECT_FALSE(m().eraseAllData());
    EXPECT_EQ(countLogged("Persistence", "Toutes les données ont été effacées"), 0u);
    EXPECT_EQ(countLogged("Persistence", "Effacement impossible : "), 1u);
    refuseThoughtDeletes(false);
    EXPECT_TRUE(m().eraseAllData());
    EXPECT_EQ(countLogged("Persistence", "Toutes les données ont été effacées"), 1u);
}

TEST_F(GoingBackTests, GoingBackRaisesTheAnchorsWindowAndNothingWithoutAnAnchor) {
    const auto raises = [&] {
        const auto log = desktop.windows.log();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("raise"); });
    };
    m().goBackToAnchor();
    scheduler.runUntilIdle();
    EXPECT_EQ(raises(), 0);

    m().apply({decision::AnchorChanged{ContextInfo(testing::event(clock.now(), "code", "Code",
                                                                  "engine.cpp — quenlot", std::nullopt,
                                                                  std::nullopt, 4000))}});
    front(4100, "org.gnome.gedit", "Text Editor", "notes.txt");
    m().goBackToAnchor();
    scheduler.runUntilIdle();
    EXPECT_EQ(raises(), 1);
    EXPECT_THAT(desktop.windows.log(), ::testing::Contains("raise 40000"));
}

} // namespace
} // namespace quenlot
