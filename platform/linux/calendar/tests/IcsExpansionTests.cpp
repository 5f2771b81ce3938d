// The expansion's bound: one budget covers a reading's steps, occurrences, moved, excluded and
// added dates and zone expansions together; only what can reach the window costs; an event's
// facts are held once for all its occurrences.
#include "IcsExpansion.h"
#include "IcsFile.h"
#include "IcsRuleReach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace platform::ics {
namespace {

using ::testing::SizeIs;

// 2025-03-10, 00:00 to 24:00 UTC, as the store asks for a day.
constexpr time_t monday = 1741564800;
const std::pair<time_t, time_t> day{monday, monday + 86400};

std::shared_ptr<const CalendarData> calendar(const std::string& body) {
    const auto read = readCalendar("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n" + body + "END:VCALENDAR\n");
    return std::get<ReadCalendar>(read).data;
}

std::string event(const std::string& uid, const std::string& properties) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20250101T000000Z\n" + properties + "END:VEVENT\n";
}

// A zone of two yearly rules from 1601: 1,966 steps.
const std::string berlin = "BEGIN:VTIMEZONE\nTZID:Berlin\nBEGIN:STANDARD\nDTSTART:16011028T030000\n"
                           "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n"
                           "END:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:16010325T020000\nTZOFFSETFROM:+0100\n"
                           "TZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
constexpr std::size_t berlinSteps = 1966;

struct Expanded {
    std::vector<Occurrence> occurrences;
    std::size_t spent = 0;
    long leftOut = 0;
    bool costly = false;
};

Expanded expand(const CalendarData& data, std::size_t budget, std::uint64_t reading = 1,
                double seconds = defaultReadingTime) {
    Budget left{budget, threadSeconds() + seconds};
    const UserIdentity nobody;
    Expansion expansion(icaltimezone_get_utc_timezone(), day, nobody, left, reading);
    expansion.add(data);
    return {std::move(expansion.occurrences), budget - left.left, expansion.leftOut, expansion.costly.has_value()};
}

// Each case's cost is exact: what reaches the window costs a step for each occurrence and each
// date considered, and its zone once; what cannot reach it costs nothing.
TEST(IcsExpansion, OnlyWhatCanReachTheWindowCosts) {
    // Thousands of instances of a daily meeting moved by an hour, all years before the window.
    std::string moved;
    for (int i = 0; i < 4000; ++i) {
        std::tm t{};
        t.tm_year = 2014 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 1 + i;
        t.tm_hour = 9;
        const time_t at = timegm(&t);
        gmtime_r(&at, &t);
        char id[32], start[32];
        std::strftime(id, sizeof id, "%Y%m%dT%H%M%SZ", &t);
        t.tm_hour = 10;
        std::strftime(start, sizeof start, "%Y%m%dT%H%M%SZ", &t);
        moved += event("daily", std::string("RECURRENCE-ID:") + id + "\nDTSTART:" + start + "\n");
    }
    std::string farExclusions;
    for (int i = 1; i <= 28; ++i) farExclusions += "EXDATE:199002" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "T090000Z\n";
    struct Case {
        std::string name;
        std::string body;
        std::size_t occurrences;
        std::size_t spent;
    };
    const std::vector<Case> cases{
        {"an event in the window", event("a", "DTSTART:20250310T090000Z\n"), 1, 1},
        {"an event a year away", event("a", "DTSTART:20260310T090000Z\n"), 0, 0},
        {"a daily meeting since 2014 and its moved instances",
         event("daily", "DTSTART:20140101T090000Z\nRRULE:FREQ=DAILY\n") + moved, 1, 3},
        {"exclusions years away", event("a", "DTSTART:19900101T090000Z\nRRULE:FREQ=DAILY;UNTIL=19900301\n" + farExclusions), 0, 0},
        {"added dates past the window's year",
         event("a", "DTSTART;TZID=Berlin:20240101T090000\nRDATE;TZID=Berlin:99990101T090000\n") + berlin, 0, 0},
        {"two events in one zone of the file: the zone is paid once",
         berlin + event("a", "DTSTART;TZID=Berlin:20250310T090000\n") +
             event("b", "DTSTART;TZID=Berlin:20250310T100000\n"),
         2, berlinSteps + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expanded = expand(*calendar(c.body), defaultReadingBudget);
        EXPECT_THAT(expanded.occurrences, SizeIs(c.occurrences));
        EXPECT_EQ(expanded.spent, c.spent);
        EXPECT_EQ(expanded.leftOut, 0);
    }
}

// The costs, each with a budget that does not hold them all: what is over it is left
// out, and never more than the budget is spent.
TEST(IcsExpansion, WhatIsOverTheBudgetIsLeftOut) {
    // A thousand instances of a daily meeting, all moved into the window.
    std::string intoTheWindow = event("daily", "DTSTART:20200101T090000Z\nRRULE:FREQ=DAILY\n");
    for (int i = 0; i < 1000; ++i) {
        char id[32];
        std::tm t{};
        t.tm_year = 120;
        t.tm_mday = 1 + i;
        t.tm_hour = 9;
        const time_t at = timegm(&t);
        gmtime_r(&at, &t);
        std::strftime(id, sizeof id, "%Y%m%dT%H%M%SZ", &t);
        intoTheWindow += event("daily", std::string("RECURRENCE-ID:") + id + "\nDTSTART:20250310T1" +
                                            std::to_string(i % 10) + "0000Z\n");
    }
    struct Case {
        std::string name;
        std::string body;
        std::size_t budget;
        std::size_t occurrences;
    };
    const std::vector<Case> cases{
        {"moved instances", intoTheWindow, 500, 498},
        {"an event in a zone the budget cannot pay", berlin + event("a", "DTSTART;TZID=Berlin:20250310T090000\n"),
         berlinSteps, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expanded = expand(*calendar(c.body), c.budget);
        EXPECT_THAT(expanded.occurrences, SizeIs(c.occurrences));
        EXPECT_LE(expanded.spent, c.budget);
        EXPECT_GT(expanded.leftOut, 0);
    }
}

// A rule whose next occurrence libical looks for without end, or over decades of hours in one
// call, never starts, and is named; its first instance stands alone.
TEST(IcsExpansion, RulesLibicalCannotStepInTimeAreCut) {
    for (const char* properties : {"DTSTART;VALUE=DATE:20250310\nRRULE:FREQ=SECONDLY;BYSECOND=7;COUNT=100\n",
                                   "DTSTART:20250310T090000Z\nRRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\n"}) {
        SCOPED_TRACE(properties);
        const auto expanded = expand(*calendar(event("a", properties)), defaultReadingBudget);
        EXPECT_THAT(expanded.occurrences, SizeIs(1));
        EXPECT_TRUE(expanded.costly);
    }
}

// A rule that picks no real day is not stepped at all: libical would look for its next day over
// every day or month up to 2582, or every month up to the year 20000, in one call no budget
// reaches. A rule whose days come in some years only is stepped, and ends at the window.
TEST(IcsExpansion, ARuleThatPicksNoRealDayCostsNothing) {
    std::string never;
    int n = 0;
    for (const char* rule : {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31", "FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4",
                             "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=3", "FREQ=MONTHLY;BYDAY=6MO",
                             "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=7", "FREQ=HOURLY;BYMONTH=4;BYMONTHDAY=-31"})
        for (const char* start : {"20250301T090000Z", "00010301T090000Z"})
            never += event("n" + std::to_string(n++), std::string("DTSTART:") + start + "\nRRULE:" + rule + "\n");
    const auto none = expand(*calendar(never), defaultReadingBudget, 1, std::numeric_limits<double>::infinity());
    EXPECT_THAT(none.occurrences, SizeIs(0));
    EXPECT_EQ(none.spent, 0u);
    EXPECT_FALSE(none.costly);

    // The 10th of March that is a Monday: 2025, after 2014.
    const auto rare = expand(*calendar(event("r", "DTSTART:20000310T090000Z\n"
                                                  "RRULE:FREQ=DAILY;BYMONTH=3;BYMONTHDAY=10;BYDAY=MO\n")),
                             defaultReadingBudget, 1, std::numeric_limits<double>::infinity());
    ASSERT_THAT(rare.occurrences, SizeIs(1));
    EXPECT_EQ(rare.occurrences.front().start, monday + 9 * 3600);
}

// Where a rule's date parts can reach, judged over the fourteen kinds of year.
TEST(IcsExpansion, ARulesReachIsJudgedFromItsDateParts) {
    const std::vector<std::pair<const char*, RuleReach>> cases{
        {"FREQ=DAILY", RuleReach::EveryYear},
        {"FREQ=WEEKLY;BYDAY=MO,FR", RuleReach::EveryYear},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", RuleReach::EveryYear},
        {"FREQ=MONTHLY;BYDAY=-1FR;BYMONTH=2", RuleReach::EveryYear},
        {"FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=10", RuleReach::EveryYear},
        {"FREQ=YEARLY;BYDAY=20MO", RuleReach::EveryYear},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", RuleReach::SomeYears},
        {"FREQ=YEARLY;BYYEARDAY=-366", RuleReach::SomeYears},
        {"FREQ=YEARLY;BYDAY=53MO", RuleReach::SomeYears},
        {"FREQ=MONTHLY;BYDAY=5MO;BYMONTH=2", RuleReach::SomeYears},
        {"FREQ=DAILY;BYMONTH=3;BYMONTHDAY=10;BYDAY=MO", RuleReach::SomeYears},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31", RuleReach::Never},
        {"FREQ=DAILY;BYMONTHDAY=-30;BYMONTH=2", RuleReach::Never},
        {"FREQ=YEARLY;BYYEARDAY=366;BYMONTH=1", RuleReach::Never},
        {"FREQ=MONTHLY;BYDAY=6MO", RuleReach::Never},
        {"FREQ=MONTHLY;BYDAY=5MO;BYMONTHDAY=1,2,3", RuleReach::Never},
        {"FREQ=YEARLY;BYDAY=54MO", RuleReach::Never},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", RuleReach::Never},
        {"FREQ=MONTHLY;BYDAY=MO;BYHOUR=9,17;BYSETPOS=6", RuleReach::EveryYear},
    };
    for (const auto& [text, reach] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ruleReach(icalrecurrencetype_from_string(text)), reach);
    }
}

TEST(IcsExpansion, AZoneIsPaidOncePerReading) {
    const auto data = calendar(berlin + event("a", "DTSTART;TZID=Berlin:20250310T090000\n"));
    EXPECT_EQ(expand(*data, defaultReadingBudget, 1).spent, berlinSteps + 1);
    EXPECT_EQ(expand(*data, defaultReadingBudget, 1).spent, 1u) << "paid by another file in the same reading";
    EXPECT_EQ(expand(*data, defaultReadingBudget, 2).spent, berlinSteps + 1);
}

// The minutely event with a description of 2 MB: its thousand occurrences hold one copy
// of its facts, notes cut to what the meeting rule needs.
TEST(IcsExpansion, OccurrencesShareTheirEventsFacts) {
    const auto data = calendar(event("minutely", "DTSTART:20250310T000000Z\nRRULE:FREQ=MINUTELY\nDESCRIPTION:" +
                                                     std::string(2 * 1024 * 1024, 'n') + "\n"));
    const auto expanded = expand(*data, defaultReadingBudget);
    ASSERT_THAT(expanded.occurrences, SizeIs(maxInstancesPerEvent));
    std::set<const CalendarEvent*> facts;
    for (const auto& o : expanded.occurrences) facts.insert(o.event.get());
    EXPECT_THAT(facts, SizeIs(1));
    EXPECT_THAT(*calendarEvent(expanded.occurrences.back()).notes, SizeIs(maxNotesBytes));
}

} // namespace
} // namespace platform::ics
