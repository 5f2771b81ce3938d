#include "ContextCore/WeekSummary.h"

#include "Calendars.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quenlot;

namespace {

using fixtures::paris;
using fixtures::parisUS;

// Visits whose window title names their project ("" for none), as the resolver would.
FocusVisit projectVisit(const std::string& project, Date start, Duration duration) {
    FocusVisit v;
    v.context.key = ContextKey("app|" + project);
    v.context.title = project;
    v.start = start;
    v.duration = duration;
    return v;
}

std::optional<std::string> projectOf(const FocusVisit& v) {
    if (v.context.title.empty()) return std::nullopt;
    return v.context.title;
}

WeekSummary make(const std::vector<FocusVisit>& tasks, const std::vector<FocusVisit>& sessions = {},
                 std::size_t limit = 3) {
    return WeekSummary::make(tasks, sessions, 2, projectOf, paris, limit);
}

} // namespace

TEST(WeekSummary, NoVisitsIsEmpty) {
    const auto summary = make({});
    WeekSummary expected;
    expected.returns = 2;
    EXPECT_EQ(summary, expected);
    EXPECT_TRUE(summary.isEmpty());
}

TEST(WeekSummary, FocusSessionsAloneAreNotEmpty) {
    const Date monday = paris.date(2026, 6, 8, 9, 0);
    const auto summary = make({}, {projectVisit("", monday, 1500), projectVisit("", monday + 3600, 900)});
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_EQ(summary.sessions, 2);
    EXPECT_EQ(summary.sessionTime, 2400);
    EXPECT_EQ(summary.totalFocus, 0);
    EXPECT_EQ(summary.bestDay, std::nullopt);
}

TEST(WeekSummary, ProjectsGroupByNameInAnyLetterCase) {
    const Date monday = paris.date(2026, 6, 8, 9, 0);
    const auto summary = make({
        projectVisit("Quenlot", monday, 100),
        projectVisit("Éclair", monday + 100, 50),
        projectVisit("QUENLOT", monday + 200, 200),
        projectVisit("ÉCLAIR", monday + 400, 50),
        projectVisit("", monday + 500, 1000),  // no project: counts toward the total only
    });
    const std::vector<WeekSummary::ProjectTime> expected{{"Quenlot", 300}, {"Éclair", 100}};
    EXPECT_EQ(summary.projects, expected);
    EXPECT_EQ(summary.totalFocus, 1400);
}

TEST(WeekSummary, ProjectsAreCutToTheLimitAfterSorting) {
    const Date monday = paris.date(2026, 6, 8, 9, 0);
    const std::vector<FocusVisit> visits{projectVisit("d", monday, 10), projectVisit("a", monday + 10, 40),
                                         projectVisit("c", monday + 50, 20), projectVisit("b", monday + 70, 30),
                                         projectVisit("e", monday + 100, 30)};
    const std::vector<WeekSummary::ProjectTime> expected{{"a", 40}, {"b", 30}, {"e", 30}};
    EXPECT_EQ(make(visits).projects, expected);
    EXPECT_EQ(make(visits).totalFocus, 130);
    EXPECT_TRUE(make(visits, {}, 0).projects.empty());
}

TEST(WeekSummary, BestDayIsTheDayOfEachVisitsStart) {
    const std::vector<FocusVisit> visits{
        projectVisit("a", paris.date(2026, 6, 8, 10, 0), 1000),
        projectVisit("a", paris.date(2026, 6, 9, 23, 50), 1200),  // runs into Wednesday, counts to Tuesday
        projectVisit("a", paris.date(2026, 6, 10, 9, 0), 300),
    };
    EXPECT_EQ(make(visits).bestDay, (WeekSummary::DayTime{paris.date(2026, 6, 9), 1200}));

    // Equal totals: the day met first stays.
    const std::vector<FocusVisit> tied{projectVisit("a", paris.date(2026, 6, 11, 10, 0), 600),
                                       projectVisit("a", paris.date(2026, 6, 8, 10, 0), 600)};
    EXPECT_EQ(make(tied).bestDay, (WeekSummary::DayTime{paris.date(2026, 6, 11), 600}));
}

TEST(WeekSummary, DaysOfTheFallBackNightAreCalendarDays) {
    // 2026-10-25 lasts 25 hours: a visit at 23:30 still belongs to it.
    const std::vector<FocusVisit> visits{projectVisit("a", paris.date(2026, 10, 25, 0, 30), 600),
                                         projectVisit("a", paris.date(2026, 10, 25, 23, 30), 600),
                                         projectVisit("a", paris.date(2026, 10, 26, 9, 0), 1000)};
    EXPECT_EQ(make(visits).bestDay, (WeekSummary::DayTime{paris.date(2026, 10, 25), 1200}));
}

TEST(WeekSummary, ReviewTimeOnFridayAfternoonOncePerWeek) {
    const int hour = 15;
    struct Case {
        const char* name;
        Date now;
        std::optional<Date> lastShown;
        const Calendar* calendar;
        bool expected;
    };
    const Case cases[] = {
        {"Friday 14:59", paris.date(2026, 6, 12, 14, 59), std::nullopt, &paris, false},
        {"Friday 15:00, never shown", paris.date(2026, 6, 12, 15, 0), std::nullopt, &paris, true},
        {"Friday 23:59, never shown", paris.date(2026, 6, 12, 23, 59), std::nullopt, &paris, true},
        {"shown last Friday", paris.date(2026, 6, 12, 15, 0), paris.date(2026, 6, 5, 15, 0), &paris, true},
        {"shown earlier today", paris.date(2026, 6, 12, 17, 0), paris.date(2026, 6, 12, 15, 0), &paris, false},
        {"shown on Monday", paris.date(2026, 6, 12, 15, 0), paris.date(2026, 6, 8, 0, 0), &paris, false},
        {"Saturday, never shown", paris.date(2026, 6, 13, 20, 0), std::nullopt, &paris, false},
        {"Saturday, shown last week", paris.date(2026, 6, 13, 20, 0), paris.date(2026, 6, 5, 15, 0), &paris, false},
        {"Thursday evening", paris.date(2026, 6, 11, 20, 0), std::nullopt, &paris, false},
        // The same week number a year apart is another week.
        {"same week number last year", paris.date(2026, 6, 12, 15, 0), paris.date(2025, 6, 13, 15, 0), &paris, true},
        // Sunday ends the week where weeks start on Monday, and starts it where they start on Sunday.
        {"shown Sunday, Monday weeks", paris.date(2026, 6, 12, 15, 0), paris.date(2026, 6, 7, 10, 0), &paris, true},
        {"shown Sunday, Sunday weeks", paris.date(2026, 6, 12, 15, 0), paris.date(2026, 6, 7, 10, 0), &parisUS, false},
        // Weeks holding a clock change.
        {"spring forward, previous week", paris.date(2026, 4, 3, 15, 0), paris.date(2026, 3, 27, 15, 0), &paris, true},
        {"spring forward, first instant of the week", paris.date(2026, 4, 3, 15, 0), paris.date(2026, 3, 30, 0, 0), &paris,
         false},
        {"spring forward, last minute of the week", paris.date(2026, 4, 3, 15, 0), paris.date(2026, 3, 29, 23, 59),
         &paris, true},
        {"fall back, Sunday weeks, Saturday before", paris.date(2026, 10, 30, 15, 0), paris.date(2026, 10, 24, 23, 30),
         &parisUS, true},
        {"fall back, Sunday weeks, its Sunday", paris.date(2026, 10, 30, 15, 0), paris.date(2026, 10, 25, 0, 0),
         &parisUS, false},
        {"fall back, Monday weeks, its Sunday", paris.date(2026, 10, 30, 15, 0), paris.date(2026, 10, 25, 23, 30),
         &paris, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekSummary::isReviewTime(c.now, c.lastShown, hour, *c.calendar), c.expected) << c.name;
}

TEST(WeekSummary, DailyReviewTimeOncePerCalendarDay) {
    const Date now = paris.date(2026, 10, 25, 23, 30);
    EXPECT_TRUE(WeekSummary::isDailyReviewTime(now, std::nullopt, paris));
    EXPECT_FALSE(WeekSummary::isDailyReviewTime(now, paris.date(2026, 10, 25, 0, 5), paris));
    EXPECT_TRUE(WeekSummary::isDailyReviewTime(now, paris.date(2026, 10, 24, 23, 55), paris));
}
