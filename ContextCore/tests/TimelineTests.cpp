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

TEST(ActivityTimeline, TimeUnseenIsAwayForActiveTimeAndLeftOutOfSeenTime) {
    auto t = withIdle({{100, 200}});
    t.unseen(Date(300), Date(1000));
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(0), Date(1100)), 1100 - 100 - 700);
    EXPECT_DOUBLE_EQ(t.seenDuration(Date(0), Date(1100)), 1100 - 700);  // idle time is seen time
    EXPECT_DOUBLE_EQ(t.seenDuration(Date(500), Date(400)), 0);
    // A span unseen while idle already: the idle period goes on.
    t.idleBegan(Date(1200));
    t.unseen(Date(1300), Date(5000));
    EXPECT_TRUE(t.isIdle());
    EXPECT_DOUBLE_EQ(t.activeDuration(Date(1100), Date(6000)), 100);
    EXPECT_DOUBLE_EQ(t.seenDuration(Date(1100), Date(6000)), 4900 - 3700);
    // Pruned with the idle periods.
    t.prune(Date(1001));
    ASSERT_EQ(t.unseenPeriods.size(), 1u);
    EXPECT_EQ(t.unseenPeriods.front().start, Date(1300));
}

TEST(ActivityTimeline, AShiftMovesEveryPeriodAndTheFirstActiveInstantSkipsIdleness) {
    auto t = withIdle({{100, 200}, {200, 300}});
    t.unseen(Date(400), Date(500));
    t.idleBegan(Date(900));
    t.shift(-50);
    EXPECT_EQ(t.closedIdle.front(), (DateInterval{Date(50), Date(150)}));
    EXPECT_EQ(t.unseenPeriods.front(), (DateInterval{Date(350), Date(450)}));
    EXPECT_EQ(t.idleSince, Date(850));
    EXPECT_EQ(t.firstActive(Date(0)), Date(0));
    EXPECT_EQ(t.firstActive(Date(60)), Date(250));    // through two periods in a row
    EXPECT_EQ(t.firstActive(Date(400)), Date(450));   // the unseen span
    EXPECT_EQ(t.firstActive(Date(860)), Date(860));   // the open period is the caller's to read
}
