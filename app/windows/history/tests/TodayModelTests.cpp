#include "HistoryFixture.h"

#include "windows/history/TodayModel.h"

#include <gtest/gtest.h>

using namespace quenlot;
using namespace quenlot::history;

namespace {

struct TodayModelTests : quenlot::testing::HistoryFixture {
    TodayModel model{store, clock, scheduler};
};

TEST_F(TodayModelTests, TotalsCountOnlyWhatIsShown) {
    const Date morning = calendar.date(2026, 12, 14, 8, 0);
    journal("focus", morning, 59, "short focus");        // neither shown nor counted
    journal("focus", morning + 60, 60, "focus");         // exactly a minute counts
    journal("anchor", morning + 120, 90.5, "task");
    journal("napping", morning + 180, 100, "unknown");  // an unknown kind is time on a task
    journal("drift", morning + 240, 30, "video");
    journal("drift", morning + 300, 30, "feed");
    journal("returned", morning + 360, 5, "back");
    journal("anchor", calendar.date(2026, 12, 13, 23, 59, 59), 500, "yesterday");
    journal("anchor", calendar.date(2026, 12, 14, 0, 0, 0), 40, "midnight");  // today's
    store.save();
    model.setActive(true);

    EXPECT_EQ(model.totals(), (TodayTotals{90.5 + 100 + 40, 1, 60, 2, 1}));
    EXPECT_EQ(column(model, "title"),
              (std::vector<std::string>{"back", "feed", "video", "unknown", "task", "focus", "midnight"}));
    // The unknown kind reads as a task; only the last row ends the rail.
    EXPECT_EQ(column(model, "kind")[3], "anchor");
    EXPECT_EQ(column(model, "isLast"), (std::vector<std::string>{"false", "false", "false", "false", "false", "false", "true"}));
    EXPECT_EQ(model.focusText(), QStringLiteral("1 · 1m"));
    EXPECT_EQ(model.timeOnTasksText(), QStringLiteral("3m"));  // 230.5 s rounds to 231 s
    EXPECT_EQ(model.driftsText(), QStringLiteral("2"));
    EXPECT_EQ(model.returnsText(), QStringLiteral("1"));
}

TEST_F(TodayModelTests, AnEmptyDayShowsZeros) {
    model.setActive(true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.timeOnTasksText(), QStringLiteral("0m"));
    EXPECT_EQ(model.focusText(), QStringLiteral("0"));
    EXPECT_EQ(model.driftsText(), QStringLiteral("0"));
}

TEST_F(TodayModelTests, FollowsTheStoreAndMovesOnAtMidnight) {
    clock.setWallTime(calendar.date(2026, 12, 14, 23, 58));
    TodayModel late{store, clock, scheduler};
    late.setActive(true);
    journal("anchor", calendar.date(2026, 12, 14, 23, 30), 600, "late task");
    store.save();
    scheduler.runUntilIdle();
    ASSERT_EQ(late.rowCount(), 1);
    // A running focus session rewrites its entry: the row changes in place.
    journal("focus", calendar.date(2026, 12, 14, 23, 50), 120, "focus");
    store.save();
    scheduler.runUntilIdle();
    ASSERT_EQ(late.rowCount(), 2);

    scheduler.advance(180);  // past midnight, with the page left open
    EXPECT_EQ(late.dayStart(), calendar.date(2026, 12, 15, 0, 0));
    EXPECT_EQ(late.rowCount(), 0);
    EXPECT_EQ(late.totals(), TodayTotals{});
}

TEST_F(TodayModelTests, AHiddenPageDoesNotQueryUntilShown) {
    journal("anchor", calendar.date(2026, 12, 14, 9, 0), 60);
    store.save();
    scheduler.runUntilIdle();
    EXPECT_EQ(model.rowCount(), 0);
    model.setActive(true);
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
