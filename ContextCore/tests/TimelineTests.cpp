#include "ContextCore/ActivityTimeline.h"

#include <gtest/gtest.h>

using namespace quenlot;

namespace {
ActivityTimeline withIdle(std::initializer_list<std::pair<double, double>> periods) {
    ActivityTimeline t;
    for (auto [start, end] : periods) {
        t.idleBegan(Date(start));
        t.idleEnded(Date(end));
    }
    return t;
}
} // namespace

TEST(ActivityTimeline, ActiveDurationSubtractsOnlyTheOverlap) {
    const auto t = withIdle({{100, 200}, {300, 350}});
    struct Case {
        double from, to, active;
    };
    for (const auto& [from, to, active] : std::initializer_list<Case>{
             {0, 0, 0},        // empty span
             {50, 10, 0},      // inverted span
             {120, 180, 0},    // wholly inside an idle period
             {150, 250, 50},   // starts in the middle of one
             {0, 400, 250},    // spans both
             {200, 300, 100},  // touches both ends only
         }) {
        SCOPED_TRACE(testing::Message() << from << "-" << to);
        EXPECT_DOUBLE_EQ(t.activeDuration(Date(from), Date(to)), active);
    }
}

TEST(ActivityTimeline, OpenIdlePeriodCountsUpToTheEndOfTheSpan) {
    ActivityTimeline t;
    t.idleBegan(Date(100));
    EXPECT_TRUE(t.isIdle());
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(0), Date(150)), 100);   // idle from idleSince
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(120), Date(150)), 0);   // idle from `from`
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(0), Date(90)), 90);     // ends before idleSince
}

TEST(ActivityTimeline, BeganTwiceKeepsTheFirstAndEndWithoutBeginIsIgnored) {
    ActivityTimeline t;
    t.idleEnded(Date(10));
    EXPECT_EQ(t, ActivityTimeline{});
    t.idleBegan(Date(100));
    t.idleBegan(Date(50));
    EXPECT_EQ(t.idleSince, Date(100));
    t.idleEnded(Date(100));  // zero length: leaves no trace
    EXPECT_TRUE(t.closedIdle.empty());
    EXPECT_FALSE(t.isIdle());
}

TEST(ActivityTimeline, OverlappingReportsAreNeverSubtractedTwice) {
    // A lock from 100 to 200, then the idle monitor reports idleness since 150 (input stopped
    // before the lock); idle time must be the union, 100 to 260.
    ActivityTimeline t = withIdle({{100, 200}});
    t.idleBegan(Date(150));
    t.idleEnded(Date(260));
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(0), Date(300)), 140);
    // A report wholly inside the closed period leaves no second trace.
    t.idleBegan(Date(120));
    t.idleEnded(Date(180));
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(0), Date(300)), 140);
}

TEST(ActivityTimeline, PruneKeepsPeriodsEndingAtTheCut) {
    auto t = withIdle({{10, 20}, {30, 40}, {50, 60}});
    t.idleBegan(Date(70));
    t.prune(Date(40));
    ASSERT_EQ(t.closedIdle.size(), 2u);
    EXPECT_EQ(t.closedIdle.front().end, Date(40));
    EXPECT_TRUE(t.isIdle());
}
