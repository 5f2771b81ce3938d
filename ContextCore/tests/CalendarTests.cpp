#include "ContextCore/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenlot;

TEST(Calendar, StartOfDayAcrossDaylightSavingChanges) {
    Calendar paris("Europe/Paris", "fr_FR");
    // 2026-03-29 has 23 hours in Paris, 2026-10-25 has 25.
    Date spring = paris.date(2026, 3, 29, 12, 0);
    Date springStart = paris.startOfDay(spring);
    EXPECT_EQ(paris.components(springStart), (DateComponents{2026, 3, 29, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(paris.addingDays(1, springStart) - springStart, 23 * 3600.0);
    Date autumnStart = paris.startOfDay(paris.date(2026, 10, 25, 23, 59));
    EXPECT_DOUBLE_EQ(paris.addingDays(1, autumnStart) - autumnStart, 25 * 3600.0);
    // Adding days keeps the wall-clock time across the change.
    EXPECT_EQ(paris.hour(paris.addingDays(1, paris.date(2026, 3, 28, 9, 30))), 9);
}

TEST(Calendar, StartOfDayCacheDoesNotLeakAcrossDays) {
    Calendar paris("Europe/Paris", "fr_FR");
    Date a = paris.date(2026, 5, 4, 23, 59, 59.5);
    Date b = paris.date(2026, 5, 5, 0, 0, 0);
    EXPECT_NE(paris.startOfDay(a), paris.startOfDay(b));
    EXPECT_EQ(paris.startOfDay(b), b);
    EXPECT_FALSE(paris.isSameDay(a, b));
    Calendar copy = paris;
    EXPECT_EQ(copy.startOfDay(a), paris.startOfDay(a));
}

TEST(Calendar, WeekFollowsTheLocalesFirstWeekday) {
    Calendar france("Europe/Paris", "fr_FR");
    Calendar us("America/New_York", "en_US");
    EXPECT_EQ(france.firstWeekday(), 2);
    EXPECT_EQ(us.firstWeekday(), 1);

    Date sundayParis = france.date(2026, 12, 13, 18, 0);
    auto week = france.weekInterval(sundayParis);
    EXPECT_EQ(france.components(week.start), (DateComponents{2026, 12, 7, 0, 0, 0, 2}));
    EXPECT_EQ(week.end, france.date(2026, 12, 14));

    Date sundayNY = us.date(2026, 12, 13, 18, 0);
    auto usWeek = us.weekInterval(sundayNY);
    EXPECT_EQ(usWeek.start, us.date(2026, 12, 13));
    EXPECT_EQ(usWeek.end, us.date(2026, 12, 20));
}

TEST(Calendar, WeekAcrossTheAutumnChangeIsSevenDaysAndAnHour) {
    Calendar france("Europe/Paris", "fr_FR");
    auto week = france.weekInterval(france.date(2026, 10, 25, 12, 0));
    EXPECT_DOUBLE_EQ(week.duration(), 7 * 86400.0 + 3600.0);
}

TEST(Calendar, BySettingTimeAndFractionalSeconds) {
    Calendar paris("Europe/Paris", "fr_FR");
    Date d = paris.date(2026, 6, 1, 8, 15, 10.25);
    EXPECT_DOUBLE_EQ(d.seconds - std::floor(d.seconds), 0.25);
    EXPECT_EQ(paris.bySettingTime(d, 18, 30), paris.date(2026, 6, 1, 18, 30));
}
