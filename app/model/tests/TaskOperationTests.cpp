// The task operations, the focus session's start and end, and parking thoughts: what each
// changes in the engine, the store and the model, and the toast it confirms itself with.
#include "ModelHarness.h"

#include "model/ActionSupport.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using testing::ModelHarness;
using testing::paris;

struct TaskOperationTests : ModelHarness {
    AppModel& m() { return *model; }

    void SetUp() override {
        onboard();
        launch();
    }
    // The editor in front.
    void work() { front(4100, "code", "Code", "engine.cpp — quenlot"); }
    ContextInfo editor() const {
        return ContextInfo(testing::event(Date(), "code", "Code", "engine.cpp — quenlot", std::nullopt, std::nullopt, 4100));
    }
    void meetingIn(Duration seconds, std::string title = "Standup") {
        platform::CalendarEvent event;
        event.identifier = "standup";
        event.title = std::move(title);
        event.start = clock.now() + seconds;
        event.end = event.start + 900;
        event.attendees = {platform::CalendarAttendee{}};
        desktop.calendar.allEvents.push_back(event);
    }
    std::optional<testing::RecordingNotchController::Shown> lastShown() const {
        return notch->shown.empty() ? std::nullopt : std::optional(notch->shown.back());
    }
    std::optional<NotchToast> lastToast() const {
        const auto shown = lastShown();
        if (!shown) return std::nullopt;
        const auto* toast = std::get_if<NotchToast>(&shown->content);
        return toast ? std::optional(*toast) : std::nullopt;
    }
    int thoughts() const { return count("ParkedThought"); }
};

// ---- toasts ----------------------------------------------------------------------------------

struct ToastCase {
    std::string name;
    std::function<void(TaskOperationTests&)> act;
    NotchToast toast;
    Duration countdown;
};

TEST_F(TaskOperationTests, EachOperationConfirmsItselfWithItsToast) {
    const auto at = [](Date d) { return actions::shortTime(d, paris()); };
    const Date nine = clock.now();
    const std::vector<ToastCase> cases{
        // First, while no application has been in front.
        {"focus without a task", [](TaskOperationTests& t) { t.m().startFocusSession(std::nullopt); },
         {"scope", "Open what you want to work on first", std::nullopt}, 3},
        {"part of the task, a page",
         [](TaskOperationTests& t) {
             t.work();
             t.m().pin(t.editor(), false);
             t.m().monitor().events().send(testing::event(t.clock.now(), "firefox", "Firefox", "Docs", std::nullopt,
                                                          "https://www.cppreference.com/w/cpp", 4300));
             t.scheduler.runUntilIdle();
             t.m().markPartOfTask();
         },
         {"link", "cppreference.com is part of your task", "engine.cpp — quenlot"},
         2.2},
        {"part of the task, an application",
         [](TaskOperationTests& t) {
             t.work();
             t.m().pin(t.editor(), false);
             t.front(4200, "org.gnome.Terminal", "Terminal", "build — zsh");
             t.m().markPartOfTask();
         },
         {"link", "Terminal is part of your task", "engine.cpp — quenlot"},
         2.2},
        {"pin", [](TaskOperationTests& t) { t.m().pin(t.editor(), false); },
         {"pin.fill", "Pinned as your task", "engine.cpp — quenlot"}, 1.8},
        {"unpin",
         [](TaskOperationTests& t) {
             t.m().pin(t.editor(), false);
             t.m().unpin(true);
         },
         {"pin.slash", "Unpinned", "Quenlot follows what you work on again."}, 1.8},
        {"focus too close to a meeting",
         [](TaskOperationTests& t) {
             t.work();
             t.meetingIn(11 * 60);
             t.m().startFocusSession(50);
         },
         {"calendar", "Too close to your next meeting", "Standup starts at " + at(nine + 11 * 60) + "."}, 4},
        {"focus until a meeting",
         [](TaskOperationTests& t) {
             t.work();
             t.meetingIn(30 * 60);
             t.m().startFocusSession(50);
         },
         {"scope", "Focus session started", "Until your meeting, at " + at(nine + 30 * 60)}, 2.5},
        {"focus of the default length",
         [](TaskOperationTests& t) {
             t.work();
             t.m().startFocusSession(std::nullopt);
         },
         {"scope", "Focus session started", "50 min on engine.cpp — quenlot"}, 2.5},
        {"park with a task", [](TaskOperationTests& t) { t.m().submitPark("  call the bank\n", t.editor()); },
         {"tray.and.arrow.down.fill", "Parked for later", "Back to engine.cpp — quenlot"}, 1.5},
        {"park without a task", [](TaskOperationTests& t) { t.m().submitPark("call the bank", std::nullopt); },
         {"tray.and.arrow.down.fill", "Parked for later", std::nullopt}, 1.5},
        // Last: they change the settings the later cases would start with.
        {"not a task, a site",
         [](TaskOperationTests& t) {
             t.m().markNotATask(ContextInfo(testing::event(Date(), "firefox", "Firefox", "News", std::nullopt,
                                                           "https://news.example.org/today")));
         },
         {"nosign", "news.example.org won\u2019t be a task", "You can change it in Settings, then Reminders."}, 2.5},
        {"not a task, an application", [](TaskOperationTests& t) { t.m().markNotATask(t.editor()); },
         {"nosign", "Code won\u2019t be a task", "You can change it in Settings, then Reminders."}, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        desktop.calendar.allEvents.clear();
        launch();
        ASSERT_EQ(clock.now(), nine);
        c.act(*this);
        scheduler.runUntilIdle();
        ASSERT_TRUE(lastToast().has_value());
        EXPECT_EQ(*lastToast(), c.toast);
        EXPECT_EQ(lastShown()->countdown, c.countdown);
    }
}

TEST_F(TaskOperationTests, UnpinningWithNothingPinnedShowsNothing) {
    m().unpin(true);
    scheduler.runUntilIdle();
    EXPECT_TRUE(notch->shown.empty());
}

// ---- "Not now" --------------------------------------------------------------------------------

TEST_F(TaskOperationTests, TheThirdNotNowOfADayOffersGentlerRemindersOnce) {
    for (int i = 0; i < 3; ++i) m().noteDismissal();
    stay(0.5);
    EXPECT_TRUE(notch->shown.empty());
    stay(0.1);
    ASSERT_EQ(notch->shownCases(), std::vector<std::string>{"gentleSuggestion"});
    EXPECT_EQ(notch->shown.back().countdown, 12);
    EXPECT_TRUE(m().dismissalsToday().suggested);

    m().noteDismissal();
    stay(1);
    EXPECT_EQ(notch->shown.size(), 1u);
    EXPECT_EQ(m().dismissalsToday().count, 4);

    // A new day counts from zero again.
    clock.setWallTime(paris().date(2026, 3, 11, 9, 0));
    m().noteDismissal();
    EXPECT_EQ(m().dismissalsToday().count, 1);
    EXPECT_FALSE(m().dismissalsToday().suggested);
    EXPECT_EQ(m().dismissalsToday().day, paris().date(2026, 3, 11));
}

TEST_F(TaskOperationTests, GentleRemindersAreNotOfferedToGentleUsers) {
    m().settings()->setSensitivity(Sensitivity::gentle);
    for (int i = 0; i < 3; ++i) m().noteDismissal();
    stay(1);
    EXPECT_TRUE(notch->shown.empty());
    EXPECT_FALSE(m().dismissalsToday().suggested);
}

// ---- pins and links ---------------------------------------------------------------------------

TEST_F(TaskOperationTests, NotATaskIsRememberedOnceAndDropsAPinnedAnchor) {
    work();
    m().pin(editor(), false);
    ASSERT_TRUE(m().isTaskPinned());
    m().markNotATask(editor());
    m().markNotATask(editor());
    EXPECT_EQ(m().settings()->notTaskKeys(), QStringList{"code"});
    EXPECT_EQ(m().engine().notTaskKeys, ContextEngine::StringSet{"code"});
    EXPECT_FALSE(m().isTaskPinned());
    EXPECT_FALSE(m().engine().isPinned());
    EXPECT_EQ(m().pinnedOn(), std::nullopt);
}

TEST_F(TaskOperationTests, PinningClearsTheDriftHintAndMarksTheTour) {
    work();
    m().apply({decision::DriftHint{editor(), clock.now() - 60}});
    ASSERT_TRUE(m().driftHint().has_value());
    m().pin(editor(), false);
    EXPECT_EQ(m().driftHint(), std::nullopt);
    EXPECT_TRUE(m().tour().pinned);
    EXPECT_EQ(m().pinnedOn(), clock.now());
    EXPECT_FALSE(m().pinnedByFocus());
    EXPECT_NE(notch->lastCompact(), CompactActivity(compactActivity::Drift{"code"}));
}

TEST_F(TaskOperationTests, PartOfTheTaskLinksTheWindowAndCountsTheAnswer) {
    work();
    m().pin(editor(), false);
    front(4200, "org.gnome.Terminal", "Terminal", "build — zsh");
    m().markPartOfTask();
    EXPECT_EQ(m().reminderStats().allTime.partOfTask, 1);
    EXPECT_FALSE(m().learnedLinks().empty());
    EXPECT_EQ(m().engine().relation(*m().engine().foreground()), Relation::task);
}

// ---- focus sessions ---------------------------------------------------------------------------

TEST_F(TaskOperationTests, AFocusSessionBeforeAMeetingEndsTwoMinutesAheadOfIt) {
    work();
    meetingIn(30 * 60);
    const Date now = clock.now();
    m().startFocusSession(50);
    ASSERT_TRUE(m().focusSession().has_value());
    EXPECT_EQ(m().focusSession()->end, now + 28 * 60);
    EXPECT_TRUE(m().focusSession()->cappedByMeeting);
    EXPECT_EQ(m().focusMinutesLeft(), 28);
    EXPECT_TRUE(m().isTaskPinned());
    EXPECT_TRUE(m().pinnedByFocus());
    EXPECT_EQ(journalRows("focus"), 1);
    EXPECT_EQ(notch->lastCompact(), CompactActivity(compactActivity::Focus{now, now + 28 * 60, "code"}));

    // One session at a time: a second start does nothing and says nothing.
    scheduler.runUntilIdle();
    const auto shown = notch->shown.size();
    m().startFocusSession(25);
    scheduler.runUntilIdle();
    EXPECT_EQ(m().focusSession()->end, now + 28 * 60);
    EXPECT_EQ(notch->shown.size(), shown);
}

TEST_F(TaskOperationTests, FocusTooCloseToAMeetingStartsNothingExceptInDemoMode) {
    work();
    meetingIn(11 * 60);
    m().startFocusSession(50);
    EXPECT_EQ(m().focusSession(), std::nullopt);
    EXPECT_EQ(journalRows("focus"), 0);

    m().settings()->setDemoMode(true);
    m().startFocusSession(50);
    ASSERT_TRUE(m().focusSession().has_value());
    EXPECT_EQ(m().focusSession()->end, clock.now() + 9 * 60);
}

TEST_F(TaskOperationTests, AFocusSessionOnAPinnedTaskKeepsTheUsersPin) {
    work();
    m().pin(editor(), false);
    m().startFocusSession(25);
    EXPECT_TRUE(m().isTaskPinned());
    EXPECT_FALSE(m().pinnedByFocus());
    stay(120);
    m().stopFocusSession();
    EXPECT_TRUE(m().isTaskPinned());
}

struct FocusEndCase {
    Duration active;
    Duration idle;
    int journalRows;
    std::int64_t minutes;
};

TEST_F(TaskOperationTests, StoppingRecordsTheActiveTimeAndAsksWithItsMinutes) {
    const std::vector<FocusEndCase> cases{
        {59, 0, 0, 1},
        {119, 0, 1, 1},
        {120, 0, 1, 2},
        {1200, 300, 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        model.reset();
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        runningPids.clear();
        launch();
        work();
        // Starts on a poll of the idle monitor (every 2 s from launch), so idleness is seen to
        // the second.
        const Date start = clock.now();
        m().startFocusSession(50);
        if (c.idle > 0) {
            // Away from 20 minutes in until 25 minutes in.
            stay(22 * 60 - 1);
            desktop.idle.idleSeconds = 120;
            stay(1);
            stay(3 * 60 - 1);
            desktop.idle.idleSeconds = 0;
            stay(1);
        } else {
            stay(c.active);
        }
        ASSERT_EQ(clock.now(), start + c.active + c.idle);
        m().stopFocusSession();
        scheduler.runUntilIdle();
        EXPECT_EQ(m().focusSession(), std::nullopt);
        EXPECT_EQ(m().focusMinutesLeft(), std::nullopt);
        EXPECT_EQ(journalRows("focus"), c.journalRows);
        if (c.journalRows == 1) {
            const auto visits = store->journalVisits(start - 1, clock.now(), JournalEntry::Kind::focus);
            ASSERT_EQ(visits.size(), 1u);
            EXPECT_DOUBLE_EQ(visits.front().duration, c.active);
        }
        // The session's own pin goes without a toast.
        EXPECT_FALSE(m().isTaskPinned());
        ASSERT_EQ(notch->shownCases().back(), "question");
        const auto& question = std::get<ResumeQuestion>(notch->shown.back().content);
        EXPECT_EQ(question.context.key, editor().key);
        EXPECT_EQ(question.reason, QuestionReason(questionReason::FocusEnd{c.minutes}));
        EXPECT_EQ(notch->shown.back().countdown, 30);
        for (const auto& shown : notch->shown) {
            if (const auto* toast = std::get_if<NotchToast>(&shown.content)) {
                EXPECT_NE(toast->title, "Unpinned");
            }
        }
    }
}

TEST_F(TaskOperationTests, StoppingTwiceAsksOnce) {
    work();
    m().startFocusSession(25);
    stay(300);
    m().stopFocusSession();
    m().stopFocusSession();
    scheduler.runUntilIdle();
    const auto cases = notch->shownCases();
    EXPECT_EQ(std::count(cases.begin(), cases.end(), "question"), 1);
    EXPECT_EQ(journalRows("focus"), 1);
    // The workspace waits for the note.
    EXPECT_EQ(m().pendingSnapshots().count(editor().key), 1u);
}

TEST_F(TaskOperationTests, TheTickEndsASessionAtItsEnd) {
    work();
    m().startFocusSession(25);
    stay(25 * 60 + 1);
    EXPECT_EQ(m().focusSession(), std::nullopt);
    EXPECT_EQ(notch->shownCases().back(), "question");
}

// ---- parking --------------------------------------------------------------------------------

TEST_F(TaskOperationTests, ParkingFromTheCardStoresTheTrimmedThought) {
    notch->show(ParkPrompt{editor()}, std::nullopt, false, false, std::nullopt);
    m().submitPark(" \n ", editor());
    EXPECT_EQ(notch->model().content(), std::nullopt);
    EXPECT_EQ(thoughts(), 0);
    EXPECT_FALSE(m().tour().parked);

    m().submitPark("  call the bank\n", editor());
    scheduler.runUntilIdle();
    const auto open = store->openParkedThoughts(Date::distantPast());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, "call the bank");
    EXPECT_EQ(open[0].taskTitle, "engine.cpp — quenlot");
    EXPECT_EQ(open[0].bundleID, "code");
    EXPECT_TRUE(m().tour().parked);
    EXPECT_THAT(notch->haptics, ElementsAre(NotchHaptic::confirm));
}

TEST_F(TaskOperationTests, ParkingThroughTheIntentShowsNothing) {
    m().parkThought("   ");
    EXPECT_EQ(thoughts(), 0);

    // Without an anchor or a window in front: no task.
    m().parkThought("water the plants");
    work();
    m().pin(editor(), false);
    front(4200, "org.gnome.Terminal", "Terminal", "build — zsh");
    // The anchor wins over the window in front.
    m().parkThought("\t renew the passport \n");
    scheduler.runUntilIdle();
    const auto open = store->openParkedThoughts(Date::distantPast());
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].text, "water the plants");
    EXPECT_EQ(open[0].taskTitle, std::nullopt);
    EXPECT_EQ(open[0].bundleID, std::nullopt);
    EXPECT_EQ(open[1].text, "renew the passport");
    EXPECT_EQ(open[1].taskTitle, "engine.cpp — quenlot");
    EXPECT_FALSE(m().tour().parked);
    EXPECT_TRUE(notch->haptics.empty());
}

TEST_F(TaskOperationTests, AThoughtThatIsNotSavedIsToldNotConfirmed) {
    work();
    // The commit hook turns every save into a failure, as a full or read-only disk would.
    sqlite3_commit_hook(StoreTestAccess::handle(*store), [](void*) { return 1; }, nullptr);
    EXPECT_FALSE(m().parkThought("water the plants"));
    m().submitPark("call the bank", editor());
    scheduler.runUntilIdle();
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(*lastToast(), (NotchToast{"exclamationmark.triangle.fill", "This thought wasn\u2019t saved",
                                        "Quenlot can\u2019t write to its data folder."}));
    EXPECT_TRUE(notch->haptics.empty());

    // Both are taken back, as the user was told: the next save that works writes neither, so
    // parking them again does not make two of each.
    EXPECT_TRUE(store->parkedThoughts().empty());
    sqlite3_commit_hook(StoreTestAccess::handle(*store), nullptr, nullptr);
    EXPECT_TRUE(m().parkThought("renew the passport"));
    EXPECT_FALSE(store->hasChanges());
    EXPECT_EQ(thoughts(), 1);
}

// The toast says why, as the command line does: here a data file that is no database, which the
// store leaves alone and works around in memory.
TEST_F(TaskOperationTests, AThoughtNotSavedInADamagedStoreSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = std::filesystem::path(dir.path().toStdString()) / "Quenlot.store";
    std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
    model.reset();
    store = std::make_unique<Store>(Store::Location::file(path), logger("Persistence"));
    launch();
    work();
    m().submitPark("call the bank", editor());
    scheduler.runUntilIdle();
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(*lastToast(), (NotchToast{"exclamationmark.triangle.fill", "This thought wasn\u2019t saved",
                                        "Quenlot\u2019s data file is damaged."}));
}

TEST_F(TaskOperationTests, TheDigestClosesAMomentAfterItsLastThoughtIsDone) {
    ParkedThought first("call the bank", clock.now(), std::nullopt);
    ParkedThought second("buy milk", clock.now(), std::nullopt);
    store->insert(first);
    store->insert(second);
    store->save();
    const std::vector<ParkedDigest::Item> items{{first.uuid, first.text, false}, {second.uuid, second.text, true}};
    platform::detach(actions::ignoringResult(m().presentParkedDigest(ParkedDigest::Moment::afterFocus, items)));
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.back().countdown, 25);

    // Ticking the open one back and forth: no haptic when it goes back to open.
    m().toggleParkedThought(second.uuid, ParkedDigest::Moment::afterFocus, items);
    EXPECT_TRUE(notch->haptics.empty());
    auto shownItems = std::get<ParkedDigest>(*notch->model().content()).items;
    EXPECT_FALSE(shownItems[1].isDone);

    m().toggleParkedThought(first.uuid, ParkedDigest::Moment::afterFocus, shownItems);
    m().toggleParkedThought(second.uuid, ParkedDigest::Moment::afterFocus,
                            std::get<ParkedDigest>(*notch->model().content()).items);
    EXPECT_THAT(notch->haptics, ElementsAre(NotchHaptic::tick, NotchHaptic::tick));
    EXPECT_TRUE(store->openParkedThoughts(Date::distantPast()).empty());
    stay(0.6);
    EXPECT_NE(notch->model().content(), std::nullopt);
    stay(0.1);
    EXPECT_EQ(notch->model().content(), std::nullopt);
}

TEST_F(TaskOperationTests, AFinishedDigestLeavesACardOpenedMeanwhile) {
    ParkedThought only("call the bank", clock.now(), std::nullopt);
    store->insert(only);
    store->save();
    const std::vector<ParkedDigest::Item> items{{only.uuid, only.text, false}};
    notch->show(ParkedDigest{ParkedDigest::Moment::evening, items}, std::nullopt, false, false, 25);
    m().toggleParkedThought(only.uuid, ParkedDigest::Moment::evening, items);
    notch->show(TaskSwitcher{}, std::nullopt, false, false, std::nullopt);
    stay(1);
    EXPECT_EQ(notch->shownCases().back(), "switcher");
    EXPECT_NE(notch->model().content(), std::nullopt);
}

} // namespace
} // namespace quenlot
