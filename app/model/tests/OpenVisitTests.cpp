// The day as the user lived it: the task they are on, or stopped on, counts in the day's
// figures (the morning recap, the week review) once, and time the program did not see pass
// (a clock that jumps, a process stopped for hours, a clock set back) is never counted as work;
// the log says when that happened and why.
#include "SeededJournal.h"

#include <gmock/gmock.h>

#include <numeric>

namespace quenlot {
namespace {

using testing::context;
using testing::paris;

struct OpenVisitTests : testing::SeededJournal {
    // Friday 2026-03-13 and the Saturday after, in Paris.
    static Date friday(int hour, int minute, int second = 0) {
        return paris().date(2026, 3, 13, hour, minute, second);
    }
    static Date saturday(int hour, int minute) { return paris().date(2026, 3, 14, hour, minute); }

    const ContextInfo parser = context("code", "Code", "parser.cpp — quenlot");
    const ContextInfo docs = context("org.gnome.gedit", "Text Editor", "notes.md");

    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
    }
    void launchAt(Date date, bool weekReview = false) {
        clock.setWallTime(date);
        defaults.values.set("eveningQuestionEnabled", false);
        defaults.values.set("weekReviewEnabled", weekReview);
        launch();
    }
    void onParser() { work("code", "Code", "parser.cpp — quenlot", std::nullopt, 4000); }
    void onDocs() { work("org.gnome.gedit", "Text Editor", "notes.md", std::nullopt, 4100); }
    // The user leaves the computer: the next input poll finds two minutes without input, so
    // the absence began two minutes before it.
    void leave() {
        desktop.idle.idleSeconds = 120;
        stay(2);
        ASSERT_TRUE(model->isIdle());
    }
    // Away until `back`, then at the computer again.
    void comeBackAt(Date back) {
        scheduler.advance(back - clock.now());
        desktop.idle.idleSeconds = 0;
        stay(2);
        ASSERT_FALSE(model->isIdle());
    }
    std::vector<FocusVisit> visitsOn(Date day, JournalEntry::Kind kind = JournalEntry::Kind::anchor) const {
        const Date start = paris().startOfDay(day);
        return store->journalVisits(start, paris().addingDays(1, start), kind);
    }
    // The lines, for a check that fails: each title, its start in seconds from Friday's midnight,
    // and its seconds.
    static std::string describe(const std::vector<FocusVisit>& visits) {
        std::string text;
        for (const auto& v : visits) {
            text += v.context.title + " at " + std::to_string(v.start - friday(0, 0)) + " for " +
                    std::to_string(v.duration) + "; ";
        }
        return text;
    }
    static Duration total(const std::vector<FocusVisit>& visits) {
        return std::accumulate(visits.begin(), visits.end(), 0.0,
                               [](Duration sum, const FocusVisit& v) { return sum + v.duration; });
    }
};

TEST_F(OpenVisitTests, TheTaskLeftOpenOvernightIsTheRecapsLastLineCountedOnce) {
    launchAt(friday(21, 0));
    onParser();
    stay(42 * 60 + 30);
    leave();  // away from 21:40:30 or so
    comeBackAt(saturday(8, 0));

    const auto* recap = lastShown<MorningRecap>();
    ASSERT_NE(recap, nullptr) << ::testing::PrintToString(notch->shownCases());
    EXPECT_EQ(recap->day, paris().startOfDay(friday(12, 0)));
    ASSERT_TRUE(recap->context.has_value());
    EXPECT_EQ(recap->context->key, parser.key);
    EXPECT_EQ(recap->summary, "40 min on your tasks, mostly on parser.cpp — quenlot.");

    // The session ends once the user is on another window: Friday keeps its 40 minutes, and
    // only the seconds of Saturday morning go to Saturday.
    stay(20);
    onDocs();
    stay(30);
    ASSERT_EQ(model->engine().tracker.session->context.key, docs.key);
    const auto fridayVisits = visitsOn(friday(12, 0));
    ASSERT_EQ(fridayVisits.size(), 1u);
    EXPECT_NEAR(fridayVisits[0].duration, 40 * 60 + 30, 3);
    EXPECT_EQ(fridayVisits[0].start, friday(21, 0));
    // Saturday's seconds start when the user came back, not at midnight.
    const auto saturdayVisits = visitsOn(saturday(8, 0));
    ASSERT_EQ(saturdayVisits.size(), 1u);
    EXPECT_GE(saturdayVisits[0].start, saturday(8, 0));
    EXPECT_NEAR(saturdayVisits[0].duration, 20, 3);
}

TEST_F(OpenVisitTests, AVisitAcrossMidnightCountsInEachDayItWasDoneAndGoesWhenItIsNoTask) {
    launchAt(friday(23, 30));
    onParser();
    stay(60 * 60);
    // The day's figures read on Saturday hold Saturday's half hour alone.
    model->updateOpenVisit();
    const auto saturdayVisits = visitsOn(saturday(0, 30));
    ASSERT_EQ(saturdayVisits.size(), 1u);
    EXPECT_EQ(saturdayVisits[0].start, saturday(0, 0));
    EXPECT_NEAR(saturdayVisits[0].duration, 30 * 60, 2);
    const auto fridayVisits = visitsOn(friday(23, 30));
    ASSERT_EQ(fridayVisits.size(), 1u);
    EXPECT_EQ(fridayVisits[0].start, friday(23, 30));
    EXPECT_NEAR(fridayVisits[0].duration, 30 * 60, 1);

    // Declared not a task: the day it is on loses its line, the day before keeps its own.
    model->markNotATask(parser);
    stay(2);
    EXPECT_TRUE(visitsOn(saturday(0, 30)).empty());
    EXPECT_EQ(visitsOn(friday(23, 30)), fridayVisits);
}

TEST_F(OpenVisitTests, WithTwoTasksTheRecapsTotalHoldsTheOpenOneOnce) {
    launchAt(friday(21, 0));
    onDocs();
    stay(9 * 60);
    onParser();
    stay(43 * 60 + 30);
    leave();  // away from 21:50:30 or so
    comeBackAt(saturday(8, 0));

    const auto* recap = lastShown<MorningRecap>();
    ASSERT_NE(recap, nullptr) << ::testing::PrintToString(notch->shownCases());
    EXPECT_EQ(recap->context->key, parser.key);
    EXPECT_EQ(recap->summary, "50 min on your tasks, mostly on parser.cpp — quenlot.");
    // Asked again later the same morning (after the session ended), the day adds up the same.
    onDocs();
    stay(30);
    EXPECT_NEAR(total(visitsOn(friday(12, 0))), 50 * 60 + 30, 3);
}

TEST_F(OpenVisitTests, TheWeeksOnlyTaskStillOpenAtThreeOnFridayIsReviewed) {
    launchAt(friday(14, 30), true);
    onParser();
    scheduler.advance(friday(15, 0, 5) - clock.now());

    const auto* week = lastShown<WeekSummary>();
    ASSERT_NE(week, nullptr) << ::testing::PrintToString(notch->shownCases());
    EXPECT_NEAR(week->totalFocus, 30 * 60, 20);
    EXPECT_EQ(model->lastWeekShown(), friday(15, 0));
}

TEST_F(OpenVisitTests, AReturnAcrossAJumpOfTheClockCountsOnlyTheTimeSeenAway) {
    launchAt(paris().date(2026, 3, 10, 10, 0));
    onParser();
    stay(5 * 60);
    model->pin(parser, false);
    model->monitor().events().send(testing::event(clock.now(), "firefox", "Firefox", "A video - YouTube", std::nullopt,
                                                  "https://www.youtube.com/watch?v=abc", 4200));
    scheduler.runUntilIdle();
    stay(3 * 60);
    ASSERT_EQ(journalRows("drift"), 1);
    // Back on the task at once, before the next tick.
    clock.setWallTime(clock.now() + 3 * 86400.0);
    onParser();
    ASSERT_EQ(journalRows("returned"), 1);
    for (const auto& entry : store->journalEntries(Date::distantPast())) {
        SCOPED_TRACE(entry.kindRaw);
        EXPECT_GE(entry.duration, 0);
        EXPECT_LE(entry.duration, 6 * 60);
    }
}

// A window whose title changes by itself while the user is away (a terminal's clock, a mail
// tab) is the window they find when they come back: its line starts then, not in the night.
TEST_F(OpenVisitTests, ATasksLineStartsWhenTheUserWasFirstActiveInIt) {
    launchAt(friday(22, 0));
    onParser();
    stay(20 * 60);
    leave();
    scheduler.advance(saturday(1, 0) - clock.now());
    work("code", "Code", "report.md — quenlot");
    comeBackAt(saturday(8, 0));
    stay(28 * 60);
    model->updateOpenVisit();

    const auto saturdayVisits = visitsOn(saturday(8, 0));
    ASSERT_EQ(saturdayVisits.size(), 1u) << describe(saturdayVisits);
    EXPECT_EQ(saturdayVisits[0].context.title, "report.md — quenlot");
    // From the poll that found the user back.
    const Duration late = saturdayVisits[0].start - saturday(8, 0);
    EXPECT_GE(late, 0) << describe(saturdayVisits);
    EXPECT_LE(late, 3) << describe(saturdayVisits);
    EXPECT_NEAR(saturdayVisits[0].duration, 28 * 60, 3);
}

// A time sync at 00:03 sets the clock to 23:03 the day before, and a later one sets it right:
// the minutes worked meanwhile belong to the day that had begun, and the day before keeps what
// it had.
TEST_F(OpenVisitTests, AClockSetBackAcrossMidnightLeavesEachDaysPartOnItsDay) {
    const Date thursday = paris().date(2026, 3, 12, 23, 50, 20);
    launchAt(thursday);
    onParser();
    scheduler.advance(friday(0, 3) - clock.now());
    clock.setWallTime(clock.now() - 3600);
    stay(2 * 60);
    clock.setWallTime(clock.now() + 3600);
    stay(60);
    model->updateOpenVisit();

    const auto thursdayVisits = visitsOn(thursday);
    ASSERT_EQ(thursdayVisits.size(), 1u) << describe(thursdayVisits);
    EXPECT_EQ(thursdayVisits[0].start, thursday) << describe(thursdayVisits);
    EXPECT_NEAR(thursdayVisits[0].duration, 9 * 60 + 40, 2);
    const auto fridayVisits = visitsOn(friday(12, 0));
    ASSERT_EQ(fridayVisits.size(), 1u) << describe(fridayVisits);
    EXPECT_EQ(fridayVisits[0].start, friday(0, 0)) << describe(fridayVisits);
    EXPECT_NEAR(fridayVisits[0].duration, 6 * 60, 3);
}

struct UnseenClockCase {
    std::string name;
    // What happens to the clocks, `after` seconds into the focus session.
    Duration after;
    std::function<void(platform::VirtualClock&)> clocks;
    // The focus session's stored time, and the task's over every day.
    Duration focusTime;
    Duration taskTime;
    // The one line in the log that explains the time away; none when there was none.
    std::optional<std::string> logged;
};

TEST_F(OpenVisitTests, TimeTheProgramDidNotSeePassIsNeverStoredAsWorkAndTheLogSaysWhy) {
    const Duration day = 86400;
    const std::vector<UnseenClockCase> cases{
        // The span away ends the focus session at the next tick, with the ten minutes worked;
        // the task keeps its fifteen minutes and the minute after the return.
        {"wall clock three days ahead", 600, [&](platform::VirtualClock& c) { c.setWallTime(c.now() + 3 * day); },
         600, 16 * 60, "Temps non vu : horloge avancée de 259200 s, 259201 s comptée(s) comme absence"},
        {"process stopped three hours", 600, [](platform::VirtualClock& c) { c.advance(3 * 3600); }, 600, 16 * 60,
         "Temps non vu : programme arrêté ou veille sans signal, 10800 s comptée(s) comme absence"},
        // The session keeps its fifteen minutes left; nothing runs backwards or twice.
        {"wall clock an hour back", 600, [](platform::VirtualClock& c) { c.setWallTime(c.now() - 3600); }, 25 * 60,
         30 * 60, "Temps non vu : horloge reculée de 3600 s, 0 s comptée(s) comme absence"},
        // A tick 25 s late, too little to be away, ends the session past its end.
        {"process stopped 25 s at the end", 25 * 60 - 10, [](platform::VirtualClock& c) { c.advance(25); }, 25 * 60,
         (5 + 25) * 60 + 15 + 60, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        launchAt(paris().date(2026, 3, 10, 10, 0));
        onParser();
        stay(5 * 60);
        model->startFocusSession(25);
        ASSERT_TRUE(model->focusSession().has_value());
        stay(c.after);
        const auto logSize = sink->entries().size();
        c.clocks(clock);
        scheduler.runUntilIdle();
        stay(60);
        if (c.focusTime < 25 * 60) {
            EXPECT_FALSE(model->focusSession().has_value());
        }
        if (const auto& session = model->focusSession()) stay(session->end - clock.now() + 1);
        ASSERT_FALSE(model->focusSession().has_value());
        onDocs();
        stay(30);

        const auto focus = store->journalVisits(Date::distantPast(), paris().date(2027, 1, 1, 0, 0),
                                                JournalEntry::Kind::focus);
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_NEAR(focus[0].duration, c.focusTime, 2);
        EXPECT_LE(focus[0].duration, 25 * 60);
        auto visits = store->journalVisits(Date::distantPast(), paris().date(2027, 1, 1, 0, 0),
                                           JournalEntry::Kind::anchor);
        // The half minute on the other window is no task yet.
        EXPECT_NEAR(total(visits), c.taskTime, 3);
        // No line runs backwards, or over the next one.
        std::ranges::sort(visits, {}, &FocusVisit::start);
        for (std::size_t i = 0; i < visits.size(); ++i) {
            EXPECT_GE(visits[i].duration, 0);
            if (i + 1 < visits.size()) {
                EXPECT_LE(visits[i].end(), visits[i + 1].start + 1);
            }
        }
        // Said once, however many looks came after, at the level the log keeps without asking.
        const auto entries = sink->entries();
        std::vector<std::string> lines;
        for (auto entry = entries.begin() + static_cast<std::ptrdiff_t>(logSize); entry != entries.end(); ++entry) {
            if (entry->category != "Engine" || !entry->message.starts_with("Temps non vu")) continue;
            lines.push_back(entry->message);
            EXPECT_EQ(entry->level, platform::LogLevel::notice);
        }
        EXPECT_EQ(lines, c.logged ? std::vector{*c.logged} : std::vector<std::string>{});
        // The cards' tasks still waiting end with the model.
        model.reset();
        stay(3600);
    }
}

} // namespace
} // namespace quenlot
