#include "ContextCore/Thresholds.h"

#include <gtest/gtest.h>

using namespace quenlot;

TEST(Thresholds, BalancedWithFifteenMinutesIsTheStandardPreset) {
    EXPECT_EQ(Thresholds::forSensitivity(Sensitivity::balanced, 900), Thresholds::standard());
    auto strict = Thresholds::forSensitivity(Sensitivity::strict, 1200);
    EXPECT_EQ(strict.deepFocusDuration, 1200);
    EXPECT_EQ(strict.distractionDelay, 60);
    EXPECT_EQ(strict.roundTripLimit, Thresholds::standard().roundTripLimit);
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
