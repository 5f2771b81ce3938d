#include "ContextCore/DaySummary.h"

#include "Calendars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenlot;

namespace {

using fixtures::paris;

ContextInfo context(const std::string& key, const std::string& title = "", const std::string& appName = "Editor") {
    ContextInfo c;
    c.key = ContextKey(key);
    c.bundleID = ContextKey(key).bundleID();
    c.appName = appName;
    c.title = title.empty() ? key : title;
    return c;
}

FocusVisit visit(const std::string& key, Date start, Duration duration, const std::string& title = "") {
    return {context(key, title), start, duration};
}

} // namespace

TEST(FocusVisit, EndsAfterItsDuration) {
    EXPECT_EQ(visit("a|1", Date(100), 25.5).end(), Date(125.5));
}

TEST(DaySummary, NoVisitsIsEmpty) {
    const DaySummary summary({}, 2, 3);
    EXPECT_EQ(summary, DaySummary(0, {}, 2));
    EXPECT_TRUE(summary.isEmpty());
    EXPECT_FALSE(DaySummary(1, {}, 0).isEmpty());
}

TEST(DaySummary, TopTasksAreTheLongestWhileTheTotalCountsEveryVisit) {
    const Date morning = paris.date(2026, 6, 10, 9, 0);
    const std::vector<FocusVisit> visits{
        visit("a|1", morning, 100),       visit("b|2", morning + 200, 500), visit("c|3", morning + 800, 50),
        visit("d|4", morning + 900, 300), visit("e|5", morning + 1300, 400), visit("a|1", morning + 1800, 350),
    };
    const DaySummary summary(visits, 4, 3);
    EXPECT_EQ(summary.totalFocus, 1700);
    EXPECT_EQ(summary.driftsCaught, 4);
    const std::vector<DaySummary::TaskTime> expected{{"b|2", "Editor", 500}, {"a|1", "Editor", 450}, {"e|5", "Editor", 400}};
    EXPECT_EQ(summary.topTasks, expected);

    const DaySummary none(visits, 4, 0);
    EXPECT_TRUE(none.topTasks.empty());
    EXPECT_EQ(none.totalFocus, 1700);
    EXPECT_EQ(none.driftsCaught, 4);
    EXPECT_EQ(DaySummary(visits, 0, 10).topTasks.size(), 5u);
}

TEST(DaySummary, ATaskKeepsTheTitleOfItsFirstVisit) {
    const Date morning = paris.date(2026, 6, 10, 9, 0);
    const DaySummary summary(std::vector{visit("a|1", morning, 60, "Draft (2)"), visit("a|1", morning + 60, 90, "Draft")},
                             0, 3);
    ASSERT_EQ(summary.topTasks.size(), 1u);
    EXPECT_EQ(summary.topTasks[0], (DaySummary::TaskTime{"Draft (2)", "Editor", 150}));
}

TEST(DaySummary, TasksOfEqualTimeKeepTheOrderFirstMet) {
    const Date morning = paris.date(2026, 6, 10, 9, 0);
    const std::vector<FocusVisit> visits{visit("c|3", morning, 120), visit("a|1", morning + 200, 60),
                                         visit("b|2", morning + 300, 120), visit("a|1", morning + 500, 60)};
    const DaySummary summary(visits, 0, 2);
    ASSERT_EQ(summary.topTasks.size(), 2u);
    EXPECT_EQ(summary.topTasks[0].title, "c|3");
    EXPECT_EQ(summary.topTasks[1].title, "a|1");
}

TEST(TaskHistory, NoVisitsGiveNothing) {
    const Date now = paris.date(2026, 6, 10, 12, 0);
    EXPECT_TRUE(TaskHistory::recent({}, std::nullopt, now, paris, 30).empty());
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("a|1"), {}, now, paris), 0);
}

TEST(TaskHistory, RecentTakesTheLatestVisitAndTodaysTime) {
    const Date now = paris.date(2026, 6, 10, 12, 0);
    const std::vector<FocusVisit> visits{
        visit("a|1", paris.date(2026, 6, 9, 10, 0), 600, "Yesterday's title"),
        visit("b|2", paris.date(2026, 6, 9, 23, 50), 1200),  // ends 00:10 today
        visit("x|9", paris.date(2026, 6, 10, 11, 0), 900),
        visit("a|1", paris.date(2026, 6, 10, 9, 0), 300, "Today's title"),
    };
    const auto recent = TaskHistory::recent(visits, ContextKey("x|9"), now, paris, 30);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id(), ContextKey("a|1"));
    EXPECT_EQ(recent[0].lastSeen, paris.date(2026, 6, 10, 9, 5));
    EXPECT_EQ(recent[0].focusToday, 300);
    EXPECT_EQ(recent[0].context.title, "Today's title");
    // Across midnight: the end is the latest sighting, but the time belongs to the day it began.
    EXPECT_EQ(recent[1].id(), ContextKey("b|2"));
    EXPECT_EQ(recent[1].lastSeen, paris.date(2026, 6, 10, 0, 10));
    EXPECT_EQ(recent[1].focusToday, 0);

    EXPECT_EQ(TaskHistory::focusToday(ContextKey("a|1"), visits, now, paris), 300);
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("b|2"), visits, now, paris), 0);
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("b|2"), visits, paris.date(2026, 6, 9, 8, 0), paris), 1200);
    // Without an excluded key, the excluded task is back.
    EXPECT_EQ(TaskHistory::recent(visits, std::nullopt, now, paris, 30).front().id(), ContextKey("x|9"));
}

TEST(TaskHistory, OnEqualEndsTheContextMetFirstStays) {
    const Date end = paris.date(2026, 6, 10, 10, 0);
    const std::vector<FocusVisit> visits{visit("a|1", end - 600, 600, "First"), visit("a|1", end - 60, 60, "Second")};
    const auto recent = TaskHistory::recent(visits, std::nullopt, end, paris, 30);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].context.title, "First");
    EXPECT_EQ(recent[0].focusToday, 660);
}

TEST(TaskHistory, TodayIsTheWholeCalendarDayAcrossClockChanges) {
    // The 25-hour day: a visit at 23:30 is still today for a reference at 00:10, 24 h 20 min earlier.
    const Date reference = paris.date(2026, 10, 25, 0, 10);
    const std::vector<FocusVisit> fallBack{visit("a|1", paris.date(2026, 10, 25, 23, 30), 60),
                                           visit("a|1", paris.date(2026, 10, 26, 0, 0), 60)};
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("a|1"), fallBack, reference, paris), 60);
    EXPECT_EQ(TaskHistory::recent(fallBack, std::nullopt, reference, paris, 30).at(0).focusToday, 60);

    // The 23-hour day ends at local midnight, 23 hours after it began.
    const std::vector<FocusVisit> springForward{visit("a|1", paris.date(2026, 3, 29, 23, 59), 30),
                                                visit("a|1", paris.date(2026, 3, 30, 0, 0), 30)};
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("a|1"), springForward, paris.date(2026, 3, 29, 12, 0), paris), 30);

    // Where the clock goes back from 01:00 to midnight, the day starts at the first midnight.
    const Calendar havana("America/Havana", "en_US");
    const Date firstMidnight = havana.date(2026, 11, 1);
    ASSERT_EQ(havana.hour(firstMidnight + 3600), 0);
    const std::vector<FocusVisit> repeated{visit("a|1", firstMidnight + 1800, 45)};
    EXPECT_EQ(TaskHistory::focusToday(ContextKey("a|1"), repeated, havana.date(2026, 11, 1, 12, 0), havana), 45);
    EXPECT_EQ(TaskHistory::recent(repeated, std::nullopt, havana.date(2026, 11, 1, 12, 0), havana, 30).at(0).focusToday,
              45);
}

TEST(TaskHistory, RecentKeepsTheNewestWithinTheLimit) {
    const Date base = paris.date(2026, 6, 10, 8, 0);
    std::vector<FocusVisit> visits;
    // Not in time order, as a journal after edits might hand them over.
    for (int i = 0; i < 40; ++i) {
        const int n = (i * 7) % 40;
        visits.push_back(visit("app|" + std::to_string(n), base + n * 60.0, 30));
    }
    const auto recent = TaskHistory::recent(visits, std::nullopt, base, paris, 30);
    ASSERT_EQ(recent.size(), 30u);
    for (std::size_t i = 0; i < recent.size(); ++i)
        EXPECT_EQ(recent[i].id(), ContextKey("app|" + std::to_string(39 - i))) << i;
    EXPECT_TRUE(TaskHistory::recent(visits, std::nullopt, base, paris, 0).empty());
}
