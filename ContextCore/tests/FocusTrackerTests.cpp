#include "ContextCore/FocusTracker.h"

#include "Contexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlot {
namespace {

using test::window;
using test::document;

using Transitions = std::vector<FocusTracker::Transition>;

class FocusTrackerTest : public ::testing::Test {
protected:
    // graceInterval 10 s, focusMinDuration 180 s.
    Thresholds thresholds = Thresholds::standard();
    ActivityTimeline timeline;
    FocusTracker tracker;
    Date t0{1000};

    ContextInfo report = document("/home/u/report.txt", "report.txt");
    ContextInfo mail = window("org.example.mail", "Inbox");
    ContextInfo chat = window("org.example.chat", "Team");

    Date at(double seconds) const { return t0 + seconds; }
    Transitions tick(double seconds) { return tracker.tick(at(seconds), timeline, thresholds); }
};

TEST_F(FocusTrackerTest, FirstObservationStartsASessionAndEarlierTicksDoNothing) {
    EXPECT_TRUE(tracker.tick(t0, timeline, thresholds).empty());

    FocusSession expected{.context = report, .start = t0, .titlesSeen = {"report.txt"}, .isAnchor = false};
    EXPECT_EQ(tracker.observe(report, t0), Transitions{FocusTracker::SessionStarted{expected}});
    EXPECT_EQ(tracker.session, expected);
    EXPECT_EQ(tracker.foreground, report);
    EXPECT_FALSE(tracker.interruptedAt());
}

TEST_F(FocusTrackerTest, ShortTripAwayStaysInsideTheSessionAndLendsItsTitles) {
    tracker.observe(report, at(0));
    tracker.observe(mail, at(100));
    EXPECT_EQ(tracker.interruptedAt(), at(100));
    EXPECT_TRUE(tick(109).empty());

    ContextInfo edited = document("/home/u/report.txt", "report.txt (draft)");
    EXPECT_TRUE(tracker.observe(edited, at(109)).empty());

    ASSERT_TRUE(tracker.session);
    EXPECT_EQ(tracker.session->start, at(0));
    EXPECT_EQ(tracker.session->context, edited);
    EXPECT_THAT(tracker.session->titlesSeen, ::testing::ElementsAre("report.txt", "Inbox", "report.txt (draft)"));
    EXPECT_FALSE(tracker.interruptedAt());
    // The time away counts towards the session's length.
    ASSERT_EQ(tick(180).size(), 1u);
}

TEST_F(FocusTrackerTest, GraceIntervalIsActiveTimeOnTheCandidate) {
    struct Case {
        const char* name;
        double idleFrom, idleTo;  // idle period inside the trip; equal for none
        double tickAt;
        bool ends;
    };
    const Case cases[] = {
        {"just short of the grace", 0, 0, 59.9, false},
        {"exactly the grace", 0, 0, 60, true},
        {"idle does not count", 52, 100, 105, false},
        {"grace reached after idle", 52, 100, 108, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTracker t;
        ActivityTimeline idle;
        if (c.idleTo > c.idleFrom) {
            idle.idleBegan(at(c.idleFrom));
            idle.idleEnded(at(c.idleTo));
        }
        t.observe(report, at(0));
        t.observe(mail, at(50));
        auto transitions = t.tick(at(c.tickAt), idle, thresholds);
        EXPECT_EQ(!transitions.empty(), c.ends);
        EXPECT_EQ(t.interruptedAt().has_value(), !c.ends);
    }
}

TEST_F(FocusTrackerTest, TripThroughTwoContextsStartsTheSessionAtTheLastOne) {
    // Idle inside the session is left out of its length.
    timeline.idleBegan(at(10));
    timeline.idleEnded(at(30));
    tracker.observe(report, at(0));
    tracker.observe(mail, at(100));
    tracker.observe(chat, at(120));
    EXPECT_TRUE(tick(129).empty());

    FocusSession ended{.context = report, .start = at(0), .titlesSeen = {"report.txt"}, .isAnchor = false};
    FocusSession started{.context = chat, .start = at(120), .titlesSeen = {"Team"}, .isAnchor = false};
    EXPECT_EQ(tick(130), (Transitions{FocusTracker::SessionEnded{ended, at(100), 80},
                                      FocusTracker::SessionStarted{started}}));
    EXPECT_EQ(tracker.session, started);
    EXPECT_FALSE(tracker.interruptedAt());
}

TEST_F(FocusTrackerTest, EveryObservationOfTheCandidateRestartsTheGrace) {
    tracker.observe(report, at(0));
    tracker.observe(window("org.example.mail", "Inbox"), at(50));
    tracker.observe(window("org.example.mail", "(3) Inbox"), at(58));
    EXPECT_EQ(tracker.interruptedAt(), at(50));
    EXPECT_TRUE(tick(67).empty());

    auto transitions = tick(68);
    ASSERT_EQ(transitions.size(), 2u);
    const auto& ended = std::get<FocusTracker::SessionEnded>(transitions[0]);
    EXPECT_EQ(ended.leftAt, at(50));
    EXPECT_EQ(ended.activeDuration, 50);
    EXPECT_EQ(std::get<FocusTracker::SessionStarted>(transitions[1]).session.start, at(58));
}

TEST_F(FocusTrackerTest, AnchorIsReportedOnlyOnceTheUserIsBackOnTheSession) {
    tracker.observe(report, at(0));
    tracker.observe(mail, at(175));
    EXPECT_TRUE(tick(184).empty());  // 184 s of session, but the user is away

    tracker.observe(report, at(184));
    auto transitions = tick(185);
    ASSERT_EQ(transitions.size(), 1u);
    const auto& reached = std::get<FocusTracker::AnchorReached>(transitions[0]);
    EXPECT_TRUE(reached.session.isAnchor);
    EXPECT_EQ(reached.session.start, at(0));
    EXPECT_EQ(tracker.session, reached.session);

    EXPECT_TRUE(tick(500).empty());
}

TEST_F(FocusTrackerTest, IdleTimeDoesNotCountTowardsTheAnchorLength) {
    tracker.observe(report, at(0));
    timeline.idleBegan(at(100));
    timeline.idleEnded(at(200));
    EXPECT_TRUE(tick(279).empty());
    EXPECT_EQ(tick(280).size(), 1u);
}

TEST_F(FocusTrackerTest, OneTickCanEndStartAndAnchorInThatOrder) {
    tracker.observe(report, at(0));
    tracker.observe(mail, at(20));
    auto transitions = tick(200);  // 180 s on the mail since it was observed
    ASSERT_EQ(transitions.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<FocusTracker::SessionEnded>(transitions[0]));
    EXPECT_TRUE(std::holds_alternative<FocusTracker::SessionStarted>(transitions[1]));
    const auto& reached = std::get<FocusTracker::AnchorReached>(transitions[2]);
    EXPECT_EQ(reached.session.context, mail);
    EXPECT_FALSE(std::get<FocusTracker::SessionStarted>(transitions[1]).session.isAnchor);
}

TEST_F(FocusTrackerTest, TitlesKeepTheTwelveNewestDistinctInFirstSeenOrder) {
    std::vector<std::string> titles;
    for (int i = 1; i <= 13; ++i) titles.push_back("draft " + std::to_string(i));

    tracker.observe(document("/home/u/a.txt", titles[0]), at(0));
    for (int i = 1; i < 12; ++i) tracker.observe(document("/home/u/a.txt", titles[i]), at(i));
    // An old title seen again keeps its place.
    tracker.observe(document("/home/u/a.txt", titles[0]), at(12));
    EXPECT_EQ(tracker.session->titlesSeen, std::vector<std::string>(titles.begin(), titles.begin() + 12));

    tracker.observe(document("/home/u/a.txt", titles[12]), at(13));
    EXPECT_EQ(tracker.session->titlesSeen, std::vector<std::string>(titles.begin() + 1, titles.end()));
}

} // namespace
} // namespace quenlot
