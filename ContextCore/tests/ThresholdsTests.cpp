#include "ContextCore/Thresholds.h"
#include "ContextCore/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenlot;

TEST(Thresholds, BalancedWithFifteenMinutesIsTheStandardPreset) {
    EXPECT_EQ(Thresholds::forSensitivity(Sensitivity::balanced, 900), Thresholds::standard());
    auto strict = Thresholds::forSensitivity(Sensitivity::strict, 1200);
    EXPECT_EQ(strict.deepFocusDuration, 1200);
    EXPECT_EQ(strict.distractionDelay, 60);
    EXPECT_EQ(strict.roundTripLimit, Thresholds::standard().roundTripLimit);
}

TEST(Thresholds, EverySensitivityPresetHasItsWholeTable) {
    struct Row {
        Sensitivity sensitivity;
        Thresholds expected;
    };
    const auto preset = [](double focusMin, double drift, double distraction, double absence, double snooze,
                           double cooldown) {
        Thresholds t;
        t.graceInterval = 10;
        t.focusMinDuration = focusMin;
        t.driftDelay = drift;
        t.distractionDelay = distraction;
        t.absenceDelay = absence;
        t.deepFocusDuration = 1500;
        t.leavePromptDelay = 30;
        t.returnMinAway = 1200;
        t.snoozeDuration = snooze;
        t.cooldown = cooldown;
        t.idleThreshold = 120;
        t.meetingPromptEarliest = 150;
        t.meetingPromptLatest = 45;
        t.afterMeetingDelay = 60;
        t.roundTripLimit = 300;
        return t;
    };
    const std::vector<Row> rows{
        {Sensitivity::gentle, preset(300, 480, 240, 900, 1200, 1200)},
        {Sensitivity::balanced, preset(180, 240, 120, 600, 600, 600)},
        {Sensitivity::strict, preset(120, 150, 60, 360, 300, 300)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.sensitivity)));
        EXPECT_EQ(Thresholds::forSensitivity(row.sensitivity, 1500), row.expected);
    }
}

TEST(Thresholds, FirstDayCapsOnlyThreeFields) {
    auto gentle = Thresholds::forSensitivity(Sensitivity::gentle, 1500);
    auto capped = gentle.firstDay();
    EXPECT_EQ(capped.focusMinDuration, 90);
    EXPECT_EQ(capped.deepFocusDuration, 300);
    EXPECT_EQ(capped.returnMinAway, 300);
    capped.focusMinDuration = gentle.focusMinDuration;
    capped.deepFocusDuration = gentle.deepFocusDuration;
    capped.returnMinAway = gentle.returnMinAway;
    EXPECT_EQ(capped, gentle);
    EXPECT_EQ(Thresholds::presentation().firstDay(), Thresholds::presentation());
}

TEST(Thresholds, EqualityComparesEveryField) {
    auto other = Thresholds::standard();
    other.roundTripLimit += 1;
    EXPECT_NE(other, Thresholds::standard());
}

TEST(Thresholds, SensitivityRawValuesAreExact) {
    EXPECT_EQ(sensitivityFromRawValue("strict"), Sensitivity::strict);
    EXPECT_EQ(sensitivityFromRawValue("Strict"), std::nullopt);
    EXPECT_EQ(sensitivityFromRawValue(""), std::nullopt);
}

TEST(Thresholds, JsonRoundTripAndMissingKey) {
    Json j = encode(Thresholds::presentation());
    EXPECT_EQ(j.size(), 15u);
    EXPECT_EQ(j.begin().key(), "graceInterval");
    EXPECT_EQ(*decode<Thresholds>(j), Thresholds::presentation());
    j.erase("cooldown");
    EXPECT_FALSE(decode<Thresholds>(j));
    j["cooldown"] = "30";
    EXPECT_FALSE(decode<Thresholds>(j));
}
