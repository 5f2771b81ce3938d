// Going back to a task through the real program, as a user does: work a while in one window,
// move to another, point at the island and click the earlier task's row in the switcher. The
// earlier window must come back in front, checked from the window manager's side.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// Short thresholds, so that a few seconds in a window make it a task; and only the switcher
// on the island: a drift's breadcrumb, a leaving question or a daily card would take the
// island's place and hovering would not open the switcher.
ProgramOptions quickTasksAndOnlyTheSwitcher() {
    ProgramOptions options;
    options.defaults.emplace("demoMode", true);
    // The engine's decisions name their windows in the log.
    options.environment.emplace(QStringLiteral("QUENLOT_LOG_PRIVATE"), QStringLiteral("1"));
    for (const char* card : {"driftRemindersEnabled", "resumeQuestionEnabled", "morningRecapEnabled", "dayPlanEnabled",
                             "eveningQuestionEnabled", "weekReviewEnabled", "meetingNotesEnabled"}) {
        options.defaults.emplace(card, false);
    }
    return options;
}

TEST(GoingBackJourneyTests, ClickingAnEarlierTaskInTheSwitcherBringsItsWindowBackInFront) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    // Two windows of the same program, told apart by their titles: light, so the notch shows on them.
    TestWindow report(desktop, QStringLiteral("quarterly-report"));
    ASSERT_TRUE(report.isShown());
    ASSERT_TRUE(report.maximize());
    ASSERT_TRUE(report.activate());
    Program program(quickTasksAndOnlyTheSwitcher());
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto reportInfo = desktop.window(report.id());
    ASSERT_TRUE(reportInfo);

    // The user works in the report until the program takes it as the task.
    ASSERT_TRUE(program.waitForLog(R"("decision":"anchorChanged")", 60000)) << program.log().toStdString();

    // Then moves to another window; the report's visit is in the journal, and stays there when
    // its session ends.
    TestWindow photos(desktop, QStringLiteral("holiday-photos"));
    ASSERT_TRUE(photos.isShown());
    ASSERT_TRUE(photos.maximize());
    ASSERT_TRUE(photos.activate());
    ASSERT_TRUE(waitUntil([&] { return desktop.isAbove(photos.id(), report.id()); }));
    StoreReader store(program.storeFile());
    const QString visits = QStringLiteral("SELECT count(*) FROM JournalEntry WHERE kindRaw = 'anchor' AND windowTitle = '%1'")
                               .arg(reportInfo->title);
    ASSERT_TRUE(waitUntil([&] { return store.value(visits).toInt() > 0; }, 60000))
        << store.error().toStdString() << program.log().toStdString();

    // The pointer onto the island opens the switcher.
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << program.log().toStdString();
    const auto since = program.log().size();
    ASSERT_TRUE(desktop.movePointerSlowly(island.center(), 30, 15));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    const QRect card = waitForDarkShape(
        desktop, QRect(panel->frame.x(), 0, panel->frame.width(), desktop.screen().height() / 2), {300, 100});
    ASSERT_FALSE(card.isEmpty());
    saveArtifact(desktop.grab(card.adjusted(-20, 0, 20, 20)), QStringLiteral("switcher-two-tasks"));

    // Down the card, row by row: the current task (the photos) first, then the report under
    // "RECENT".
    std::vector<QRect> rows;
    for (int y = card.top() + 20; y < card.bottom() - 10; y += 6) {
        if (!rows.empty() && rows.back().contains(rows.back().left() + 1, y)) continue;
        const QPoint onRow(card.center().x(), y);
        ASSERT_TRUE(desktop.movePointerSlowly(onRow, 3, 15));
        QRect row;
        waitUntil([&] { return !(row = litRow(desktop, card, onRow)).isEmpty(); }, 400);
        // A task's row spans the card; the footer's focus button lights up too, narrow.
        if (row.height() > 20 && row.width() > card.width() * 2 / 3) rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 2u) << "the switcher should list the task in front and the report";

    // Onto the report's row, on its title and away from its buttons, and a click there.
    const QRect& reportRow = rows[1];
    const QPoint onTitle(reportRow.left() + 80, reportRow.center().y());
    ASSERT_TRUE(desktop.movePointerSlowly(onTitle, 4, 15));
    EXPECT_TRUE(waitUntil([&] { return litRow(desktop, card, onTitle).contains(reportRow.center()); }));
    saveArtifact(desktop.grab(card.adjusted(-20, 0, 20, 20)), QStringLiteral("switcher-report-row-lit"));
    ASSERT_TRUE(desktop.click(onTitle));
    EXPECT_TRUE(waitUntil([&] { return desktop.activeWindow() == report.id(); })) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(report.id(), photos.id()); })) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("(fenêtre remontée : true)", 20000, since)) << program.log().toStdString();
}

TEST(GoingBackJourneyTests, TheTaskTheUserIsOnIsInTheJournalBeforeTheyLeaveIt) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TestWindow report(desktop, QStringLiteral("quarterly-report"));
    ASSERT_TRUE(report.isShown());
    ASSERT_TRUE(report.activate());
    Program program(quickTasksAndOnlyTheSwitcher());
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto reportInfo = desktop.window(report.id());
    ASSERT_TRUE(reportInfo);
    ASSERT_TRUE(program.waitForLog(R"("decision":"anchorChanged")", 60000)) << program.log().toStdString();

    // Still in the report: History's day already holds its time, and the time grows.
    StoreReader store(program.storeFile());
    const QString seconds =
        QStringLiteral("SELECT max(duration) FROM JournalEntry WHERE kindRaw = 'anchor' AND windowTitle = '%1'")
            .arg(reportInfo->title);
    double first = 0;
    ASSERT_TRUE(waitUntil([&] { return (first = store.value(seconds).toDouble()) > 0; }, 60000))
        << store.error().toStdString() << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return store.value(seconds).toDouble() >= first + 15; }, 60000))
        << store.error().toStdString() << program.log().toStdString();
    EXPECT_EQ(desktop.activeWindow(), report.id());
    EXPECT_EQ(store.value(QStringLiteral("SELECT count(*) FROM JournalEntry WHERE kindRaw = 'anchor'")).toInt(), 1);
}

} // namespace
