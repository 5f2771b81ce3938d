#include "windows/history/HistoryText.h"

#include <gtest/gtest.h>

using namespace quenlot;
using namespace quenlot::history;

namespace {

const TextLocale us{"America/New_York", "en_US"};

TEST(HistoryText, DurationsRoundThenKeepTheirUnits) {
    struct Case {
        Duration seconds;
        const char* stat;
        const char* timeline;
    };
    const Case cases[] = {
        {0, "0m", "0 sec"},
        {45, "0m", "45 sec"},
        {90.5, "1m", "1 min, 31 sec"},   // rounded to 91 s before it is written
        {89.5, "1m", "1 min, 30 sec"},   // halves away from zero
        {3726, "1h 2m", "1 hr, 2 min"},  // seconds never in the cards; two units at most
        {3606, "1h", "1 hr"},            // a zero unit is left out
        {7200, "2h", "2 hr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortDurationText(c.seconds, us), c.stat) << c.seconds;
        EXPECT_EQ(timelineDurationText(c.seconds, us), c.timeline) << c.seconds;
    }
}

TEST(HistoryText, DatesInTheUsersZoneAndLocale) {
    const Calendar calendar("America/New_York", "en_US");
    const Date d = calendar.date(2026, 12, 14, 9, 41);
    EXPECT_EQ(timeText(d, us), "9:41\u202fAM");
    EXPECT_EQ(fullDayText(d, us), "Monday, December 14");
    EXPECT_EQ(relativeText(d - 300, d, us), "5 minutes ago");
    EXPECT_EQ(relativeText(d - 86400 - 60, d, us), "yesterday");
}

TEST(HistoryText, SearchIgnoresCaseAndAccents) {
    struct Case {
        const char* text;
        const char* search;
        bool found;
    };
    const Case cases[] = {
        {"rewrite the intro", "INTRO", true},  {"un café au lait", "CAFE", true}, {"resume", "résumé", true},
        {"deploy", "deploys", false},          {"", "x", false},                  {"anything", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(containsText(c.text, c.search, us), c.found) << c.text << " / " << c.search;
}

TEST(HistoryText, GraphemesCountAsOneCharacterEach) {
    EXPECT_EQ(firstGraphemes("abc", 2), "ab");
    EXPECT_EQ(firstGraphemes("abc", 3), "abc");
    // "e" with a combining acute accent, then a flag: two characters, five code points.
    EXPECT_EQ(firstGraphemes("e\u0301\U0001F1EB\U0001F1F7x", 2), "e\u0301\U0001F1EB\U0001F1F7");
}

} // namespace
