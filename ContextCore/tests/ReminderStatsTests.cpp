#include "ContextCore/ReminderStats.h"
#include "ContextCore/Json.h"

#include "Calendars.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenlot;

namespace {

using fixtures::paris;
using fixtures::parisUS;

using Tally = ReminderStats::Tally;
using Answer = ReminderStats::Answer;

} // namespace

TEST(ReminderStats, FirstCountStartsTheWeek) {
    ReminderStats stats;
    EXPECT_EQ(stats, (ReminderStats{std::nullopt, {}, {}}));
    stats.recordShown(paris.date(2026, 6, 10, 14, 0), paris);  // a Wednesday
    EXPECT_EQ(stats.weekStart, paris.date(2026, 6, 8));
    EXPECT_EQ(stats.thisWeek, (Tally{1, 0, 0, 0}));
    EXPECT_EQ(stats.allTime, (Tally{1, 0, 0, 0}));
}

TEST(ReminderStats, AnswersCountOnlyTheirOwnKind) {
    ReminderStats stats;
    const Date now = paris.date(2026, 6, 10, 14, 0);
    stats.recordShown(now, paris);
    stats.record(Answer::notNow, now, paris);
    stats.record(Answer::wentBack, now, paris);
    stats.record(Answer::wentBack, now, paris);
    stats.record(Answer::partOfTask, now, paris);
    EXPECT_EQ(stats.thisWeek, (Tally{1, 2, 1, 1}));
    EXPECT_EQ(stats.allTime, (Tally{1, 2, 1, 1}));
}

TEST(ReminderStats, ANewWeekResetsThisWeekOnlyWhenCounting) {
    ReminderStats stats;
    stats.recordShown(paris.date(2026, 6, 10, 14, 0), paris);
    stats.record(Answer::wentBack, paris.date(2026, 6, 14, 23, 59), paris);  // Sunday, same week

    EXPECT_EQ(stats.thisWeek, (Tally{1, 1, 0, 0}));

    // The next week's first count starts it.

    stats.recordShown(paris.date(2026, 6, 15, 0, 0), paris);
    EXPECT_EQ(stats.weekStart, paris.date(2026, 6, 15));
    EXPECT_EQ(stats.thisWeek, (Tally{1, 0, 0, 0}));
    EXPECT_EQ(stats.allTime, (Tally{2, 1, 0, 0}));

    // A clock set back to an earlier week starts that week afresh too.
    stats.record(Answer::notNow, paris.date(2026, 6, 12, 9, 0), paris);
    EXPECT_EQ(stats.weekStart, paris.date(2026, 6, 8));
    EXPECT_EQ(stats.thisWeek, (Tally{0, 0, 1, 0}));
    EXPECT_EQ(stats.allTime, (Tally{2, 1, 1, 0}));
}

TEST(ReminderStats, TheLocalesFirstWeekdayDecidesTheWeek) {
    const Date saturday = paris.date(2026, 6, 13, 12, 0);
    const Date sunday = paris.date(2026, 6, 14, 12, 0);

    ReminderStats mondayWeeks;
    mondayWeeks.recordShown(saturday, paris);
    mondayWeeks.recordShown(sunday, paris);
    EXPECT_EQ(mondayWeeks.thisWeek.shown, 2);

    ReminderStats sundayWeeks;
    sundayWeeks.recordShown(saturday, parisUS);
    sundayWeeks.recordShown(sunday, parisUS);
    EXPECT_EQ(sundayWeeks.weekStart, parisUS.date(2026, 6, 14));
    EXPECT_EQ(sundayWeeks.thisWeek.shown, 1);
    EXPECT_EQ(sundayWeeks.allTime.shown, 2);
}

TEST(ReminderStats, WeeksHoldingAClockChangeStayOneWeek) {
    // Monday 23 March 00:00 (winter time) to Sunday 29 March 23:59 (summer time).
    ReminderStats stats;
    stats.recordShown(paris.date(2026, 3, 23, 0, 0), paris);
    stats.recordShown(paris.date(2026, 3, 29, 23, 59), paris);
    EXPECT_EQ(stats.weekStart, paris.date(2026, 3, 23));
    EXPECT_EQ(stats.thisWeek.shown, 2);
    stats.recordShown(paris.date(2026, 3, 30, 0, 0), paris);
    EXPECT_EQ(stats.weekStart, paris.date(2026, 3, 30));
    EXPECT_EQ(stats.thisWeek.shown, 1);

    // Sunday weeks where that Sunday is 25 hours long.
    ReminderStats fallBack;
    fallBack.recordShown(parisUS.date(2026, 10, 25, 0, 0), parisUS);
    fallBack.recordShown(parisUS.date(2026, 10, 31, 23, 59), parisUS);
    EXPECT_EQ(fallBack.weekStart, parisUS.date(2026, 10, 25));
    EXPECT_EQ(fallBack.thisWeek.shown, 2);
}

TEST(ReminderStats, CountsStopAtTheLargestNumber) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    ReminderStats stats;
    const Date now = paris.date(2026, 6, 10, 14, 0);
    stats.weekStart = paris.date(2026, 6, 8);
    stats.thisWeek = Tally{largest, 0, 0, 0};
    stats.allTime = Tally{largest, largest, 0, 0};
    stats.recordShown(now, paris);
    stats.record(Answer::wentBack, now, paris);
    EXPECT_EQ(stats.thisWeek, (Tally{largest, 1, 0, 0}));
    EXPECT_EQ(stats.allTime, (Tally{largest, largest, 0, 0}));
}

TEST(ReminderStats, WentBackRateIgnoresShown) {
    EXPECT_EQ((Tally{10, 3, 1, 0}).wentBackRate(), 0.75);
    EXPECT_EQ((Tally{10, 0, 2, 2}).wentBackRate(), 0.0);
    EXPECT_EQ((Tally{10, 0, 0, 0}).wentBackRate(), std::nullopt);
    EXPECT_EQ((Tally{}).wentBackRate(), std::nullopt);
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ((Tally{0, largest, largest, 0}).wentBackRate(), 0.5);
}

TEST(ReminderStats, AnswersUseTheirExactRawValues) {
    EXPECT_EQ(rawValue(Answer::partOfTask), "partOfTask");
    EXPECT_EQ(reminderAnswerFromRawValue("wentBack"), Answer::wentBack);
    EXPECT_EQ(reminderAnswerFromRawValue("notNow"), Answer::notNow);
    EXPECT_EQ(reminderAnswerFromRawValue("WentBack"), std::nullopt);
    EXPECT_EQ(reminderAnswerFromRawValue(""), std::nullopt);
    EXPECT_EQ(encode(Answer::notNow), Json("notNow"));
    EXPECT_EQ(*decode<Answer>(Json("partOfTask")), Answer::partOfTask);
    EXPECT_FALSE(decode<Answer>(Json("later")));
}

TEST(ReminderStats, JsonForms) {
    const Json zeros = Json::parse(R"({"shown":0,"wentBack":0,"notNow":0,"partOfTask":0})");
    const Json fresh = Json::parse(encode(ReminderStats{}).dump());
    EXPECT_EQ(fresh, (Json{{"thisWeek", zeros}, {"allTime", zeros}}));

    ReminderStats stats;
    stats.recordShown(paris.date(2026, 6, 10, 14, 0), paris);
    stats.record(Answer::wentBack, paris.date(2026, 6, 10, 14, 1), paris);
    const Json encoded = Json::parse(encode(stats).dump());
    EXPECT_EQ(encoded["weekStart"], Json(paris.date(2026, 6, 8).seconds));
    EXPECT_EQ(encoded["thisWeek"], Json::parse(R"({"shown":1,"wentBack":1,"notNow":0,"partOfTask":0})"));
    EXPECT_EQ(ReminderStats::fromStored(encoded), stats);
    EXPECT_EQ(ReminderStats::fromStoredText(encode(stats).dump()), stats);

    // Keys are found by name, and a null week start reads as absent.
    const auto reordered = ReminderStats::fromStoredText(
        R"({"allTime":{"partOfTask":4,"notNow":3,"wentBack":2,"shown":1},"weekStart":null,
            "thisWeek":{"partOfTask":0,"notNow":0,"wentBack":0,"shown":1}})");
    EXPECT_EQ(reordered, (ReminderStats{std::nullopt, {1, 0, 0, 0}, {1, 2, 3, 4}}));
}

TEST(ReminderStats, AnUnreadableStoredValueReadsAsANewOne) {
    const char* unreadable[] = {
        R"({"weekStart":802771200,"thisWeek":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0}})",
        R"({"thisWeek":{"shown":1,"wentBack":0,"notNow":0},"allTime":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0}})",
        R"({"thisWeek":{"shown":"1","wentBack":0,"notNow":0,"partOfTask":0},"allTime":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0}})",
        R"({"thisWeek":{"shown":1.5,"wentBack":0,"notNow":0,"partOfTask":0},"allTime":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0}})",
        R"({"weekStart":"monday","thisWeek":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0},"allTime":{"shown":1,"wentBack":0,"notNow":0,"partOfTask":0}})",
        "[]",
        "{",
    };
    for (const char* text : unreadable) EXPECT_EQ(ReminderStats::fromStoredText(text), ReminderStats{}) << text;
}
