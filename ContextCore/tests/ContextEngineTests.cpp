#include "ContextCore/ContextEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quenlot;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// An engine on a test clock, driven second by second as the application drives it.
class EngineTest : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date(800'000'000));
    ContextEngine engine{clock, Thresholds::standard(), {"org.gnome.Shell"}, Calendar("Europe/Paris", "fr_FR")};

    static ActivityEvent event(std::string bundle, std::string title, std::optional<std::string> tab = {},
                               std::optional<std::string> project = {}) {
        ActivityEvent e;
        e.id = Uuid::random();
        e.bundleID = std::move(bundle);
        e.appName = e.bundleID;
        e.pid = 1;
        e.windowTitle = std::move(title);
        if (tab) e.tabURL = Url::parse(*tab);
        e.project = std::move(project);
        return e;
    }
    static ActivityEvent editor(std::string file, std::string project = "quenlot") {
        return event("code", file, std::nullopt, project);
    }
    static ActivityEvent site(std::string url, std::string title = "Page") {
        return event("org.chromium.Chromium", title, url);
    }
    static ContextInfo contextOf(const ActivityEvent& e) { return ContextInfo(e); }

    std::vector<EngineDecision> ingest(ActivityEvent e) {
        e.timestamp = clock->now();
        return engine.ingest(e);
    }
    // Ticks once per second for `seconds` seconds; returns every decision in order.
    std::vector<EngineDecision> run(int seconds) {
        std::vector<EngineDecision> all;
        for (int i = 0; i < seconds; ++i) {
            clock->advance(1);
            auto d = engine.tick();
            all.insert(all.end(), d.begin(), d.end());
        }
        return all;
    }
    static std::vector<std::string> names(const std::vector<EngineDecision>& decisions) {
        std::vector<std::string> out;
        for (const auto& d : decisions) out.emplace_back(caseName(d));
        return out;
    }
    // Focuses `e` long enough to become the anchor.
    void anchorOn(const ActivityEvent& e) {
        ingest(e);
        ASSERT_THAT(names(run(static_cast<int>(engine.thresholds.focusMinDuration))), ElementsAre("anchorChanged"));
    }
};

TEST_F(EngineTest, FirstFocusSessionBecomesTheAnchorAfterTheMinimumLength) {
    ingest(editor("main.cpp"));
    EXPECT_THAT(run(179), IsEmpty());
    auto decisions = run(1);
    ASSERT_THAT(names(decisions), ElementsAre("anchorChanged"));
    EXPECT_EQ(std::get<decision::AnchorChanged>(decisions[0]).context.title, "main.cpp");
    EXPECT_FALSE(engine.isPinned());
}

TEST_F(EngineTest, IgnoredApplicationsLeaveTheForegroundAlone) {
    ingest(editor("main.cpp"));
    auto before = engine.foreground();
    EXPECT_THAT(ingest(event("org.gnome.Shell", "Activities")), IsEmpty());
    EXPECT_EQ(engine.foreground(), before);
    EXPECT_THAT(ingest(editor("main.cpp")), IsEmpty());  // the same context again
}

TEST_F(EngineTest, OnlyTaskCandidatesBecomeAnchorsOrEndSessions) {
    engine.notTaskKeys = {"org.example.Mail"};
    for (const auto& e : {site("https://www.youtube.com/watch?v=1"), site("https://en.wikipedia.org/wiki/C"),
                          event("org.example.Mail", "Inbox")}) {
        SCOPED_TRACE(e.windowTitle.value_or(""));
        ingest(e);
        EXPECT_THAT(run(1000), IsEmpty());
        ingest(editor("scratch.cpp"));
        EXPECT_THAT(names(run(11)), IsEmpty());  // its long session ends without a decision
        ingest(e);
        run(11);
    }
}

TEST_F(EngineTest, ContextRelations) {
    anchorOn(editor("main.cpp"));
    engine.distractionHosts = {"en.wikipedia.org"};
    struct Case {
        ActivityEvent e;
        Relation relation;
    };
    const Case cases[] = {
        {event("org.chromium.Chromium", "Video", "https://www.youtube.com/watch?v=2", "quenlot"), Relation::task},
        {editor("other.cpp"), Relation::task},
        {site("https://en.wikipedia.org/wiki/C"), Relation::distraction},  // user host beats neutral
        {site("https://docs.qt.io/"), Relation::neutral},
        {site("https://shop.example/"), Relation::other},
        {editor("x.cpp", "elsewhere"), Relation::other},
    };
    for (const auto& [e, relation] : cases) {
        SCOPED_TRACE(e.windowTitle.value_or(""));
        EXPECT_EQ(engine.relation(contextOf(e)), relation);
    }
}

TEST_F(EngineTest, AShortRoundTripWithoutANudgeTeachesTheWorkingSet) {
    anchorOn(editor("main.cpp"));
    const auto pulls = site("https://github.com/ana/quenlot/pulls");
    const auto issues = site("https://gitlab.com/ana/quenlot/-/issues");
    for (int trip = 0; trip < 2; ++trip) {
        EXPECT_EQ(engine.relation(contextOf(pulls)), Relation::other);
        ingest(pulls);
        run(60);
        ingest(site("https://docs.qt.io/qt-6/"));  // neutral: not counted
        run(60);
        ingest(issues);
        run(60);
        auto back = ingest(editor("main.cpp"));
        ASSERT_THAT(names(back), ElementsAre("returnedToAnchor"));
        EXPECT_FALSE(std::get<decision::ReturnedToAnchor>(back[0]).afterDrift);
        run(30);
    }
    EXPECT_EQ(engine.relation(contextOf(pulls)), Relation::task);
    EXPECT_EQ(engine.relation(contextOf(issues)), Relation::task);
    EXPECT_EQ(engine.relation(contextOf(site("https://docs.qt.io/qt-6/"))), Relation::neutral);
}

TEST_F(EngineTest, ARoundTripOfExactlyTheLimitStillTeaches) {
    // A limit well below the drift delays, so that no nudge comes on the way.
    engine.thresholds.roundTripLimit = 100;
    anchorOn(editor("main.cpp"));
    const auto shop = site("https://shop.example/");
    for (int trip = 0; trip < 2; ++trip) {
        ingest(shop);
        run(100);
        auto back = ingest(editor("main.cpp"));
        ASSERT_THAT(names(back), ElementsAre("returnedToAnchor"));
        EXPECT_FALSE(std::get<decision::ReturnedToAnchor>(back[0]).afterDrift);
        run(30);
    }
    EXPECT_EQ(engine.relation(contextOf(shop)), Relation::task) << "at most the limit stays within it";
}

TEST_F(EngineTest, ARoundTripTooLongOrAfterAHintTeachesNothing) {
    anchorOn(editor("main.cpp"));
    const auto shop = site("https://shop.example/");
    const auto blog = site("https://blog.example/");
    // 301 s of active time away (each stop shorter than an anchor); the idle time between
    // them does not count either way.
    for (int trip = 0; trip < 2; ++trip) {
        ingest(shop);
        run(150);
        engine.idleBegan(clock->now());
        run(600);
        engine.idleEnded();
        ingest(blog);
        run(151);
        EXPECT_THAT(names(ingest(editor("main.cpp"))), ElementsAre("returnedToAnchor"));
        run(30);
    }
    EXPECT_EQ(engine.relation(contextOf(shop)), Relation::other);

    // Within the limit but after a hint (absence delay shortened to make one).
    engine.thresholds.absenceDelay = 60;
    for (int trip = 0; trip < 2; ++trip) {
        ingest(shop);
        EXPECT_THAT(names(run(70)), ElementsAre("driftHint"));
        auto back = ingest(editor("main.cpp"));
        ASSERT_THAT(names(back), ElementsAre("returnedToAnchor"));
        EXPECT_TRUE(std::get<decision::ReturnedToAnchor>(back[0]).afterDrift);
        run(30);
    }
    EXPECT_EQ(engine.relation(contextOf(shop)), Relation::other);
}

TEST_F(EngineTest, PinnedAnchorYieldsOnlyToItsOwnTask) {
    engine.pin(contextOf(editor("main.cpp")));
    ingest(editor("x.cpp", "elsewhere"));
    EXPECT_THAT(names(run(400)), IsEmpty());
    // The refused session had reached the anchor length, so its end is still reported; another
    // window of the pinned project takes the anchor and keeps the pin.
    ingest(editor("other.cpp"));
    ASSERT_THAT(names(run(400)), ElementsAre("focusSessionEnded", "anchorChanged"));
    EXPECT_TRUE(engine.isPinned());
    EXPECT_EQ(engine.anchor()->title, "other.cpp");
}

TEST_F(EngineTest, UnpinGoesBackToThePreviousTaskThenClears) {
    anchorOn(editor("a.cpp", "first"));
    ingest(editor("b.cpp", "second"));
    ASSERT_THAT(names(run(200)), ElementsAre("focusSessionEnded", "anchorChanged"));
    // The window in front belongs to the second task, so the first one starts away.
    ASSERT_THAT(names(engine.unpin()), ElementsAre("anchorChanged"));
    EXPECT_TRUE(engine.drift.anchorLeftAt);
    EXPECT_EQ(engine.anchor()->project, "first");
    EXPECT_THAT(names(engine.unpin()), ElementsAre("anchorCleared"));
    EXPECT_FALSE(engine.anchor());
}

TEST_F(EngineTest, ClearPinKeepsTheAnchor) {
    auto pinned = engine.pin(contextOf(editor("main.cpp")));
    EXPECT_THAT(names(pinned), ElementsAre("anchorChanged"));
    engine.clearPin();
    EXPECT_FALSE(engine.isPinned());
    EXPECT_EQ(engine.anchor()->title, "main.cpp");
}

TEST_F(EngineTest, PauseHoldsNudgesAndQuestionsButSessionsStillEnd) {
    engine.thresholds.deepFocusDuration = 300;
    engine.focusModeDeclares = true;
    anchorOn(editor("main.cpp"));
    run(200);
    engine.pausedUntil = clock->now() + 3600;
    ingest(site("https://www.youtube.com/watch?v=3"));
    // The session ends and a snapshot is asked for; the reminder and the question are held.
    EXPECT_THAT(names(run(600)), ElementsAre("focusSessionEnded", "takeSnapshot"));
    EXPECT_FALSE(engine.resume.pendingQuestion);  // came due during the pause: dropped
}

TEST_F(EngineTest, PauseEndsAtItsExactInstant) {
    engine.pausedUntil = clock->now() + 10;
    clock->advance(9.5);
    EXPECT_TRUE(engine.isPaused());
    clock->advance(0.5);
    EXPECT_FALSE(engine.isPaused());
}

TEST_F(EngineTest, DeepFocusLeftAsksWhereTheUserWasUnlessTheyComeBack) {
    anchorOn(editor("main.cpp"));
    run(720);  // 15 minutes of focus in all
    ingest(event("slack", "#team"));
    EXPECT_THAT(names(run(11)), ElementsAre("focusSessionEnded", "takeSnapshot"));
    auto back = ingest(editor("main.cpp"));  // before leavePromptDelay
    EXPECT_THAT(names(back), ElementsAre("returnedToAnchor", "cancelResumeNote"));

    run(900);
    ingest(event("slack", "#team"));
    auto asked = run(60);
    ASSERT_THAT(names(asked), ElementsAre("focusSessionEnded", "takeSnapshot", "askResumeNote"));
    EXPECT_THAT(std::get<decision::AskResumeNote>(asked[2]).titlesSeen, ElementsAre("main.cpp"));
}

TEST_F(EngineTest, UnreturnedNoteIsOfferedOnTheFirstEvent) {
    const auto e = editor("main.cpp");
    engine.setUnreturnedNotes({{contextOf(e).key, clock->now() - 5000}});
    auto decisions = ingest(e);
    ASSERT_THAT(names(decisions), ElementsAre("offerResume"));
}

TEST_F(EngineTest, LinkAndRelateTakeEffectForTheWindowInFront) {
    engine.focusModeDeclares = true;
    anchorOn(editor("main.cpp"));
    const auto page = site("https://shop.example/item");
    ingest(page);
    EXPECT_TRUE(engine.departure());
    auto linked = engine.linkForegroundToAnchor();
    EXPECT_THAT(names(linked), ElementsAre("returnedToAnchor"));
    EXPECT_FALSE(engine.departure());
    EXPECT_THAT(engine.linkForegroundToAnchor(), IsEmpty());

    const auto other = site("https://blog.example/post");
    ingest(other);
    EXPECT_THAT(engine.relate(contextOf(other), "project:elsewhere"), IsEmpty());
    EXPECT_THAT(names(engine.relate(contextOf(other), "project:quenlot")), ElementsAre("returnedToAnchor"));
}

TEST_F(EngineTest, DepartureOnlyInWorkContext) {
    anchorOn(editor("main.cpp"));
    ingest(site("https://shop.example/"));
    EXPECT_FALSE(engine.departure());
    engine.dayTaskKeys = {"project:quenlot"};
    ASSERT_TRUE(engine.departure());
    EXPECT_EQ(engine.departure()->second.title, "Page");
    ingest(site("https://www.youtube.com/"));  // a distraction is not a departure to ask about
    EXPECT_FALSE(engine.departure());
}

TEST_F(EngineTest, CurrentTitlesFollowTheSessionOnlyWhenItIsInFront) {
    EXPECT_THAT(engine.currentTitles(), IsEmpty());
    ingest(editor("main.cpp"));
    ingest(event("code", "main.cpp \u25CF", std::nullopt, "quenlot"));  // same key, new title
    EXPECT_THAT(engine.currentTitles(), ElementsAre("main.cpp"));
    ingest(event("slack", "#team"));
    EXPECT_THAT(engine.currentTitles(), ElementsAre("#team"));
}

TEST_F(EngineTest, IdleStartInTheFutureIsRecordedNowAndOldIdleIsPruned) {
    engine.idleBegan(clock->now() + 500);
    EXPECT_EQ(engine.timeline.idleSince, clock->now());
    clock->advance(100);
    engine.idleEnded();
    run(86'400);
    EXPECT_EQ(engine.timeline.closedIdle.size(), 1u);  // ended exactly a day ago: kept
    run(1);
    EXPECT_TRUE(engine.timeline.closedIdle.empty());
}

} // namespace

namespace {

// A session of 300 s of work, then time the program did not see pass, 60 s more of work and a
// trip away: the session's active time is the work alone.
struct UnseenCase {
    std::string name;
    std::function<UnseenTime::Gap(Date)> gap;  // from now
    Duration wallMove;
};

} // namespace

TEST_F(EngineTest, TimeUnseenIsTimeAwayAndAClockSetBackLosesNoWork) {
    const std::vector<UnseenCase> cases{
        {"three days ahead",
         [](Date now) { return UnseenTime::Gap{0, DateInterval{now, now + 3 * 86400.0}, 3 * 86400.0}; }, 3 * 86400.0},
        {"stopped three hours", [](Date now) { return UnseenTime::Gap{0, DateInterval{now, now + 10800.0}, 0}; },
         10800},
        {"an hour back", [](Date) { return UnseenTime::Gap{-3600, std::nullopt, 0}; }, -3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ContextEngine{clock, Thresholds::standard(), {}, Calendar("Europe/Paris", "fr_FR")};
        engine.focusModeDeclares = true;
        anchorOn(editor("main.cpp"));
        run(120);
        engine.timeUnseen(c.gap(clock->now()));
        clock->advance(c.wallMove);
        run(60);
        // A trip away: no nudge for the time unseen, and the session ends with its work.
        ingest(site("https://www.youtube.com/watch?v=3"));
        const auto decisions = run(15);
        ASSERT_THAT(names(decisions), ElementsAre("focusSessionEnded"));
        EXPECT_DOUBLE_EQ(std::get<decision::FocusSessionEnded>(decisions[0]).activeDuration, 360);
        EXPECT_LE(engine.tracker.session->start, clock->now());
    }
}
