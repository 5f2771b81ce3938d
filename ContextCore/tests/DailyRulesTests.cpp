#include "ContextCore/DailyRules.h"
#include "ContextCore/Json.h"

#include "Calendars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace quenlot;

namespace {

using fixtures::paris;

// Parsed without regard to key order: readers find keys by name.
nlohmann::json unordered(const std::string& text) { return nlohmann::json::parse(text); }

} // namespace

TEST(DailyID, DayStringCountsDaysInUtc) {
    const Calendar losAngeles("America/Los_Angeles", "en_US");
    const Calendar utc("UTC", "en_US");
    struct Case {
        Date date;
        const char* expected;
    };
    const Case cases[] = {
        {Date(0), "2001-01-01"},
        {Date(-1), "2000-12-31"},
        // 23:30 in a zone west of UTC is already the next day in UTC.
        {losAngeles.date(2026, 3, 10, 23, 30), "2026-03-11"},
        // East of UTC, early morning is still the previous UTC day.
        {paris.date(2026, 7, 1, 1, 30), "2026-06-30"},
        {utc.date(999, 6, 15, 12), "0999-06-15"},
        {utc.date(2026, 12, 31, 23, 59, 59.5), "2026-12-31"},
    };
    for (const auto& c : cases) EXPECT_EQ(DailyID::dayString(c.date), c.expected) << c.date.seconds;
}

TEST(DailyID, ForDayKeepsTodaysValueAndRenewsAnOlderOne) {
    const Date now = paris.date(2026, 5, 4, 10);
    const DailyID today{"2026-05-04", "kept"};
    EXPECT_EQ(DailyID::forDay(today, now), today);

    for (const auto& stored : {std::optional<DailyID>(DailyID{"2026-05-03", "kept"}), std::optional<DailyID>()}) {
        auto fresh = DailyID::forDay(stored, now);
        EXPECT_EQ(fresh.day, "2026-05-04");
        EXPECT_EQ(fresh.value.size(), 36u);
        EXPECT_TRUE(std::none_of(fresh.value.begin(), fresh.value.end(), [](unsigned char ch) { return std::isupper(ch); }))
            << fresh.value;
    }
    EXPECT_NE(DailyID::forDay(std::nullopt, now).value, DailyID::forDay(std::nullopt, now).value);
}

TEST(DailyID, JsonRoundTripAndUnreadableValues) {
    const DailyID id{"2026-05-04", "0f8fad5b-d9cb-469f-a165-70867728950e"};
    EXPECT_EQ(unordered(encode(id).dump()),
              unordered(R"({"value":"0f8fad5b-d9cb-469f-a165-70867728950e","day":"2026-05-04"})"));
    EXPECT_EQ(DailyID::fromStoredText(encode(id).dump()), id);
    EXPECT_EQ(DailyID::fromStoredText(R"({"day":"2026-05-04"})"), std::nullopt);
    EXPECT_EQ(DailyID::fromStoredText(R"({"day":20260504,"value":"x"})"), std::nullopt);
    EXPECT_EQ(DailyID::fromStoredText("not json"), std::nullopt);
    EXPECT_EQ(DailyID::fromStored(Json::array()), std::nullopt);
}

TEST(DailyRitual, IsDueFromItsMinuteOnDaysNotYetShown) {
    const int six = 18 * 60;
    struct Case {
        const char* name;
        Date now;
        int minuteOfDay;
        std::optional<Date> lastShown;
        bool expected;
    };
    const Case cases[] = {
        {"one minute early", paris.date(2026, 6, 10, 17, 59), six, std::nullopt, false},
        {"at the minute, never shown", paris.date(2026, 6, 10, 18, 0), six, std::nullopt, true},
        {"shown earlier today", paris.date(2026, 6, 10, 18, 30), six, paris.date(2026, 6, 10, 18, 5), false},
        {"shown late yesterday", paris.date(2026, 6, 10, 18, 30), six, paris.date(2026, 6, 9, 23, 0), true},
        {"missed yesterday, before the minute", paris.date(2026, 6, 10, 9, 0), six, paris.date(2026, 6, 8, 18, 0), false},
        {"minute 0 at midnight", paris.date(2026, 6, 10, 0, 0), 0, paris.date(2026, 6, 9, 23, 59), true},
        {"minute 0, shown today", paris.date(2026, 6, 10, 23, 59), 0, paris.date(2026, 6, 10, 0, 0), false},
        // 23-hour day: 02:30 does not exist; from 03:00 the ritual of 02:30 is due.
        {"spring forward, before", paris.date(2026, 3, 29, 1, 59), 150, std::nullopt, false},
        {"spring forward, after", Date(paris.date(2026, 3, 29, 1, 59) + 60), 150, std::nullopt, true},
        {"spring forward, shown the evening before", paris.date(2026, 3, 29, 0, 10), 0, paris.date(2026, 3, 28, 23, 30),
         true},
        // 25-hour day: 24 h 15 min after a showing at 00:30 it is still the same day.
        {"fall back, same long day", paris.date(2026, 10, 25, 23, 45), 0, paris.date(2026, 10, 25, 0, 30), false},
        {"fall back, next day", paris.date(2026, 10, 26, 0, 5), 0, paris.date(2026, 10, 25, 0, 30), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailyRitual::isDue(c.now, c.minuteOfDay, c.lastShown, paris), c.expected) << c.name;
}

TEST(DailyRitual, IsDueOnTheRepeatedHourOfTheFallBackNight) {
    // 02:30 happens twice on 2026-10-25: once in summer time, once an hour later in winter time.
    const Date firstPass = paris.date(2026, 10, 25, 2, 30);
    const Date secondPass = firstPass + 3600;
    ASSERT_EQ(paris.hour(secondPass), 2);
    EXPECT_FALSE(DailyRitual::isDue(secondPass, 150, firstPass, paris));
    EXPECT_TRUE(DailyRitual::isDue(secondPass, 150, paris.date(2026, 10, 24, 2, 30), paris));
}

TEST(DailyRitual, IsDueAfterIntervalWantsALaterDayAndEnoughTime) {
    const Date now = paris.date(2026, 6, 10, 16, 0);
    const Date twentyHoursAgo = now - 20 * 3600.0;  // 20:00 the day before
    EXPECT_FALSE(DailyRitual::isDueAfterInterval(now, std::nullopt, paris, 0));
    EXPECT_FALSE(DailyRitual::isDueAfterInterval(now, paris.date(2026, 6, 10, 0, 5), paris, 0));
    EXPECT_TRUE(DailyRitual::isDueAfterInterval(now, twentyHoursAgo, paris, 12 * 3600.0));
    EXPECT_TRUE(DailyRitual::isDueAfterInterval(now, twentyHoursAgo, paris, 20 * 3600.0));
    EXPECT_FALSE(DailyRitual::isDueAfterInterval(now, twentyHoursAgo, paris, 24 * 3600.0));
}

TEST(DayPicks, KeepsAtMostThreeKeysInOrder) {
    const Date day = paris.date(2026, 6, 10, 8, 0);
    EXPECT_EQ(DayPicks(day, {"a", "b", "c", "d", "e"}).taskKeys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(DayPicks(day, {"b", "a"}).taskKeys, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(DayPicks(day, {}).taskKeys.empty());
}

TEST(DayPicks, KeysCountOnlyOnThePicksCalendarDay) {
    const DayPicks picks(paris.date(2026, 6, 10, 8, 0), {"site:example.org", "project:quenlot", "site:example.org"});
    const std::unordered_set<std::string> picked{"site:example.org", "project:quenlot"};
    EXPECT_EQ(picks.keys(paris.date(2026, 6, 10, 0, 0), paris), picked);
    EXPECT_EQ(picks.keys(paris.date(2026, 6, 10, 23, 59), paris), picked);
    EXPECT_TRUE(picks.keys(paris.date(2026, 6, 11, 0, 0), paris).empty());
    EXPECT_TRUE(picks.keys(paris.date(2026, 6, 9, 23, 59), paris).empty());

    // On the 25-hour day the picks still count more than 24 hours after they were made.
    const DayPicks longDay(paris.date(2026, 10, 25, 0, 15), {"a"});
    EXPECT_EQ(longDay.keys(paris.date(2026, 10, 25, 23, 50), paris).size(), 1u);
    EXPECT_TRUE(longDay.keys(paris.date(2026, 10, 26, 0, 0), paris).empty());
}

TEST(DayPicks, JsonRoundTripAndUnreadableValues) {
    const DayPicks picks(Date(802'771'200.5), {"site:example.org", "project:quenlot"});
    const Json encoded = Json::parse(encode(picks).dump());
    EXPECT_EQ(unordered(encoded.dump()),
              unordered(R"({"taskKeys":["site:example.org","project:quenlot"],"day":802771200.5})"));
    EXPECT_EQ(DayPicks::fromStored(encoded), picks);

    const char* unreadable[] = {
        R"({"day":802771200})",
        R"({"taskKeys":["a"]})",
        R"({"day":"2026-06-10","taskKeys":["a"]})",
        R"({"day":802771200,"taskKeys":"a"})",
        R"({"day":802771200,"taskKeys":["a",1]})",
        "[]",
        "",
    };
    for (const char* text : unreadable) EXPECT_EQ(DayPicks::fromStoredText(text), std::nullopt) << text;
}

TEST(WhatsNewPolicy, ShowsOnceAfterAnUpdateWithReleaseNotes) {
    struct Case {
        const char* name;
        std::optional<std::string> lastSeen;
        bool hasReleaseNotes;
        bool onboarded;
        bool expected;
    };
    const Case cases[] = {
        {"first launch before onboarding", std::nullopt, true, false, false},
        {"first launch after onboarding", std::nullopt, true, true, true},
        {"updated", "1.1", true, true, true},
        {"same version", "1.2", true, true, false},
        {"no release notes", "1.1", false, true, false},
        {"version compared as text", "1.2.0", true, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhatsNewPolicy::shouldShow("1.2", c.lastSeen, c.hasReleaseNotes, c.onboarded), c.expected) << c.name;
}
