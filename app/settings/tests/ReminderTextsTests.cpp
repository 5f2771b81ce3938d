#include "settings/ReminderTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quenlot;

TEST(DistractionSites, AddingKeepsOnlyTheNormalisedHostOnce) {
    const QStringList hosts{"reddit.com"};
    struct Case {
        QString draft;
        SiteAddition expected;
    };
    const std::vector<Case> cases{
        {"  HTTPS://WWW.Example.COM/path?q=1 ", {QStringList{"reddit.com", "example.com"}, true}},
        {"m.youtube.com", {QStringList{"reddit.com", "youtube.com"}, true}},
        {"mobile.twitter.com/home", {QStringList{"reddit.com", "twitter.com"}, true}},
        // Already listed: the field clears, the list stays.
        {"www.reddit.com", {std::nullopt, true}},
        // No host with a dot: refused, the text stays.
        {"localhost", {std::nullopt, false}},
        {"", {std::nullopt, false}},
        {"www.", {std::nullopt, false}},
        {"http://", {std::nullopt, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addingSite(hosts, c.draft), c.expected) << c.draft.toStdString();
        EXPECT_EQ(canAddSite(c.draft), c.expected.clearsDraft) << c.draft.toStdString();
    }
}

TEST(DistractionSites, RemovingTakesEveryCopyAndKeepsTheOrder) {
    EXPECT_EQ(removingEntry({"a.com", "b.com", "a.com", "c.com"}, "a.com"), (QStringList{"b.com", "c.com"}));
    EXPECT_EQ(removingEntry({"a.com"}, "A.com"), QStringList{"a.com"});
    EXPECT_EQ(appendingNew({"x", "y"}, {"y", "z", "z"}), (QStringList{"x", "y", "z"}));
}

TEST(SensitivityTiles, CaptionsShowThePresetsDelays) {
    EXPECT_EQ(sensitivityCaption(Sensitivity::gentle), "After 4 min");
    EXPECT_EQ(sensitivityCaption(Sensitivity::balanced), "After 2 min");
    EXPECT_EQ(sensitivityCaption(Sensitivity::strict), "After 1 min");
    EXPECT_EQ(abbreviatedMinutesSeconds(90), "1 min 30 sec");
    EXPECT_EQ(abbreviatedMinutesSeconds(0), "0 sec");
}

TEST(ReminderStatistics, ReturnShareIsAWholePercentOfAnswers) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ReminderStats::Tally week;
    week.shown = 5;
    EXPECT_EQ(returnShareText(week), std::nullopt);  // shown but never answered: "Not yet"
    week.wentBack = 1;
    week.notNow = 2;
    EXPECT_EQ(returnShareText(week), QString("33%"));
    week.partOfTask = 1;
    EXPECT_EQ(returnShareText(week), QString("25%"));
    week = {};
    week.wentBack = 2;
    week.notNow = 1;
    EXPECT_EQ(returnShareText(week), QString("67%"));
}

TEST(ReminderStatistics, AWeekThatHasEndedReadsAsEmpty) {
    const Calendar paris("Europe/Paris", "fr_FR");  // weeks start on Monday
    const Date tuesday = paris.date(2026, 3, 10, 9, 0);
    ReminderStats stats;
    stats.record(ReminderStats::Answer::wentBack, tuesday, paris);
    stats.recordShown(tuesday, paris);

    EXPECT_EQ(currentWeek(stats, paris.date(2026, 3, 15, 23, 59), paris).shown, 1);
    const auto nextWeek = currentWeek(stats, paris.date(2026, 3, 16, 0, 1), paris);
    EXPECT_EQ(nextWeek, ReminderStats::Tally{});
    EXPECT_EQ(returnShareText(nextWeek), std::nullopt);
    // Nothing is written: the stored week rolls only when a reminder counts.
    EXPECT_EQ(stats.thisWeek.shown, 1);
}
