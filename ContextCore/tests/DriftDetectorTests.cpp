#include "ContextCore/DriftDetector.h"

#include "Contexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlot {
namespace {

using test::tab;
using test::window;

using Outputs = std::vector<DriftDetector::Output>;

class DriftDetectorTest : public ::testing::Test {
protected:
    // driftDelay 240, distractionDelay 120, absenceDelay 600, snoozeDuration 600, cooldown 600.
    Thresholds thresholds = Thresholds::standard();
    Calendar calendar{"Europe/Paris", "fr_FR"};
    ActivityTimeline timeline;
    DriftDetector drift;
    Date t0 = calendar.date(2024, 3, 12, 10, 0);

    ContextInfo anchor = window("org.example.editor", "plan.md");
    ContextInfo video = tab("https://www.video.example/watch?v=1");
    ContextInfo wiki = tab("https://wiki.example.org/page");
    ContextInfo terminal = window("org.example.terminal", "shell");

    void SetUp() override { drift.setAnchor(anchor); }

    Date at(double seconds) const { return t0 + seconds; }
    Outputs observe(const ContextInfo& context, Relation relation, double seconds) {
        return drift.observe(context, relation, at(seconds), timeline);
    }
    Outputs tick(double seconds, bool work, bool paused = false) {
        return drift.tick(at(seconds), timeline, thresholds, paused, work, calendar);
    }
    Outputs hint() const { return {DriftDetector::Hint{anchor, t0}}; }
    Outputs remind() const { return {DriftDetector::Remind{anchor, t0}}; }
};

TEST_F(DriftDetectorTest, WhileWorkingRemindsEveryCooldownOnADistractionAndNeverHints) {
    observe(video, Relation::distraction, 0);
    EXPECT_TRUE(tick(119, true).empty());
    EXPECT_EQ(tick(120, true), remind());
    EXPECT_TRUE(tick(121, true).empty());
    EXPECT_TRUE(tick(719, true).empty());
    EXPECT_EQ(tick(720, true), remind());
    EXPECT_EQ(drift.lastReminder.at(anchor.key), at(720));

    // Off the distraction: no reminder, and after a reminder no absence hint either.
    observe(wiki, Relation::other, 730);
    EXPECT_TRUE(tick(1330, true).empty());
    EXPECT_TRUE(tick(2000, true).empty());
    // Back on a distraction, the sum already exceeds the delay: reminded at once.
    observe(video, Relation::distraction, 2000);
    EXPECT_EQ(tick(2000, true), remind());
}

TEST_F(DriftDetectorTest, WhileWorkingAbsenceHintsOncePerDeparture) {
    observe(wiki, Relation::other, 0);
    EXPECT_TRUE(tick(599, true).empty());
    EXPECT_EQ(tick(600, true), hint());
    EXPECT_TRUE(tick(1800, true).empty());

    // Distraction time past its delay while another context is in front: no reminder.
    observe(video, Relation::distraction, 1800);
    observe(wiki, Relation::other, 1950);
    EXPECT_TRUE(tick(1950, true).empty());

    EXPECT_EQ(observe(anchor, Relation::task, 2000), (Outputs{DriftDetector::Returned{anchor, t0, true}}));
    observe(wiki, Relation::other, 2100);
    EXPECT_EQ(tick(2700, true), (Outputs{DriftDetector::Hint{anchor, at(2100)}}));
}

TEST_F(DriftDetectorTest, WithoutWorkOneHintPerDepartureFromEitherSum) {
    struct Case {
        const char* name;
        Relation relation;
        double due;  // 0: never
    };
    const Case cases[] = {
        {"distraction against driftDelay", Relation::distraction, 240},
        {"other against absenceDelay", Relation::other, 600},
        {"neutral counts towards nothing", Relation::neutral, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriftDetector d;
        d.setAnchor(anchor);
        d.observe(terminal, c.relation, at(0), timeline);
        if (c.due > 0) {
            EXPECT_TRUE(d.tick(at(c.due - 1), timeline, thresholds, false, false, calendar).empty());
            EXPECT_EQ(d.tick(at(c.due), timeline, thresholds, false, false, calendar), hint());
        }
        EXPECT_TRUE(d.tick(at(5000), timeline, thresholds, false, false, calendar).empty());
        // The departure stays open until the user is back, whatever it held.
        EXPECT_EQ(d.anchorLeftAt, t0);
        EXPECT_EQ(d.observe(anchor, Relation::task, at(5001), timeline),
                  (Outputs{DriftDetector::Returned{anchor, t0, c.due > 0}}));
    }
}

TEST_F(DriftDetectorTest, ClosedSegmentsAddUpActiveTimeByRelation) {
    observe(video, Relation::distraction, 0);
    timeline.idleBegan(at(20));
    timeline.idleEnded(at(50));
    observe(terminal, Relation::neutral, 100);  // 70 s of active distraction
    observe(wiki, Relation::other, 400);
    observe(video, Relation::distraction, 500);
    EXPECT_EQ(drift.distractionTime, 70);
    EXPECT_EQ(drift.otherTime, 100);
    EXPECT_EQ(drift.anchorLeftAt, t0);

    EXPECT_TRUE(tick(549, true).empty());
    EXPECT_EQ(tick(550, true), remind());
}

TEST_F(DriftDetectorTest, PausedOrIdleTicksChangeNothingAndTheNudgeFollowsThem) {
    observe(video, Relation::distraction, 0);
    DriftDetector before = drift;
    EXPECT_TRUE(tick(1000, true, /*paused=*/true).empty());
    EXPECT_EQ(drift, before);

    timeline.idleBegan(at(1000));
    EXPECT_TRUE(tick(2000, true).empty());
    EXPECT_EQ(drift, before);

    timeline.idleEnded(at(2000));
    EXPECT_EQ(tick(2001, true), remind());
}

TEST_F(DriftDetectorTest, ReturnedCarriesTheAnchorAndWhetherANudgeCame) {
    EXPECT_TRUE(observe(anchor, Relation::task, 0).empty());  // never left

    observe(wiki, Relation::other, 10);
    ContextInfo linkedPage = tab("https://docs.example.org/guide");
    EXPECT_EQ(observe(linkedPage, Relation::task, 20), (Outputs{DriftDetector::Returned{anchor, at(10), false}}));
    EXPECT_EQ(drift.anchorLeftAt, std::nullopt);
    EXPECT_EQ(drift.segment, std::nullopt);
    EXPECT_TRUE(drift.visitedOther.empty());

    observe(video, Relation::distraction, 100);
    EXPECT_EQ(tick(400, false), (Outputs{DriftDetector::Hint{anchor, at(100)}}));
    EXPECT_EQ(observe(anchor, Relation::task, 401), (Outputs{DriftDetector::Returned{anchor, at(100), true}}));
    EXPECT_EQ(drift.distractionTime, 0);
    EXPECT_FALSE(drift.hintedThisDeparture);

    // A reminder is a nudge too; it leaves no hint behind to count.
    observe(video, Relation::distraction, 500);
    EXPECT_EQ(tick(620, true), (Outputs{DriftDetector::Remind{anchor, at(500)}}));
    ASSERT_FALSE(drift.hintedThisDeparture);
    EXPECT_EQ(observe(anchor, Relation::task, 621), (Outputs{DriftDetector::Returned{anchor, at(500), true}}));
    EXPECT_FALSE(drift.remindedThisDeparture);
}

TEST_F(DriftDetectorTest, NoAnchorNoDeparture) {
    DriftDetector d;
    EXPECT_TRUE(d.observe(video, Relation::distraction, at(0), timeline).empty());
    EXPECT_EQ(d, DriftDetector{});
    EXPECT_TRUE(d.tick(at(5000), timeline, thresholds, false, true, calendar).empty());
}

TEST_F(DriftDetectorTest, VisitedOtherKeepsTheFirstContextOfEachMember) {
    ContextInfo wikiOther = tab("https://WIKI.example.org/other");
    ContextInfo mobileWiki = tab("https://m.wiki.example.org/page");
    ContextInfo mail = window("org.example.mail", "Inbox");
    observe(wiki, Relation::other, 0);
    observe(video, Relation::distraction, 5);
    observe(wikiOther, Relation::other, 10);
    observe(mobileWiki, Relation::other, 15);
    observe(mail, Relation::other, 20);
    observe(window("org.example.mail", "Drafts"), Relation::other, 25);
    EXPECT_EQ(drift.visitedOther, (std::vector<ContextInfo>{wiki, mail}));
}

TEST_F(DriftDetectorTest, AnchorChangesRememberOnlyAnotherTask) {
    drift.observe(video, Relation::distraction, at(0), timeline);
    ContextInfo projectWindow = window("org.example.editor", "plan.md");
    projectWindow.project = "Plan";
    ContextInfo sameProject = window("org.example.editor", "notes.md");
    sameProject.project = "plan";

    drift.setAnchor(projectWindow);  // task "project:plan", not the window's own key
    EXPECT_EQ(drift.previousAnchor, anchor);
    EXPECT_EQ(drift.anchorLeftAt, std::nullopt);  // the departure is reset

    drift.pin(sameProject);  // same task key "project:plan"
    EXPECT_EQ(drift.previousAnchor, anchor);
    EXPECT_TRUE(drift.isPinned);

    drift.clearAnchor();
    EXPECT_EQ(drift.anchor, anchor);
    EXPECT_EQ(drift.previousAnchor, std::nullopt);
    EXPECT_FALSE(drift.isPinned);
    drift.clearAnchor();
    EXPECT_EQ(drift.anchor, std::nullopt);
}

TEST_F(DriftDetectorTest, TodaysDismissalsDoubleTheDelayUpToEightfold) {
    const double factors[] = {1, 2, 4, 8, 8};
    for (int dismissed = 0; dismissed < 5; ++dismissed) {
        SCOPED_TRACE(dismissed);
        DriftDetector d;
        for (int i = 0; i < dismissed; ++i) d.dismiss(anchor.key, at(i), thresholds, calendar);
        EXPECT_EQ(d.effectiveDelay(anchor.key, at(3600), 120, calendar), 120 * factors[dismissed]);
        // Another anchor's dismissals do not count, and tomorrow is a fresh start.
        EXPECT_EQ(d.effectiveDelay(wiki.key, at(3600), 120, calendar), 120);
        EXPECT_EQ(d.effectiveDelay(anchor.key, calendar.addingDays(1, t0), 120, calendar), 120);
    }
}

TEST_F(DriftDetectorTest, DismissalDaysAreLocalDays) {
    // 00:30 and 23:50 in Paris are one local day but two UTC days; 00:10 the next night is
    // another local day but the same UTC day as 23:50.
    Date afterMidnight = calendar.date(2024, 3, 13, 0, 30);
    drift.dismiss(anchor.key, afterMidnight, thresholds, calendar);
    EXPECT_EQ(drift.effectiveDelay(anchor.key, calendar.date(2024, 3, 13, 23, 50), 100, calendar), 200);
    EXPECT_EQ(drift.effectiveDelay(anchor.key, calendar.date(2024, 3, 14, 0, 10), 100, calendar), 100);

    // The first dismissal of a new day starts the count again.
    drift.dismiss(anchor.key, calendar.date(2024, 3, 13, 9, 0), thresholds, calendar);
    drift.dismiss(anchor.key, calendar.date(2024, 3, 14, 9, 0), thresholds, calendar);
    EXPECT_EQ(drift.dismissals.at(anchor.key), 1);
    EXPECT_EQ(drift.dismissalsDay, calendar.date(2024, 3, 14));
}

TEST_F(DriftDetectorTest, DismissalSnoozesThenSlowsTheNextNudges) {
    observe(video, Relation::distraction, 0);
    EXPECT_EQ(tick(120, true), remind());
    drift.dismiss(anchor.key, at(130), thresholds, calendar);
    EXPECT_EQ(drift.snoozedUntil.at(anchor.key), at(730));

    // A new departure, long enough for the doubled delay: silent until the snooze's end.
    observe(anchor, Relation::task, 140);
    observe(video, Relation::distraction, 480);
    EXPECT_TRUE(tick(729, true).empty());
    EXPECT_EQ(tick(730, true), (Outputs{DriftDetector::Remind{anchor, at(480)}}));

    // Without work the hint delay doubles the same way; absence is never scaled.
    DriftDetector d;
    d.setAnchor(anchor);
    d.dismiss(anchor.key, at(0), thresholds, calendar);
    d.observe(video, Relation::distraction, at(600), timeline);
    EXPECT_TRUE(d.tick(at(1079), timeline, thresholds, false, false, calendar).empty());
    EXPECT_EQ(d.tick(at(1080), timeline, thresholds, false, false, calendar).size(), 1u);
    DriftDetector away;
    away.setAnchor(anchor);
    away.dismiss(anchor.key, at(0), thresholds, calendar);
    away.observe(wiki, Relation::other, at(600), timeline);
    EXPECT_EQ(away.tick(at(1200), timeline, thresholds, false, false, calendar).size(), 1u);
}

} // namespace
} // namespace quenlot
