// Where two flows of the model meet: a question already on screen when another comes, a
// capture still running when the note is saved, a full-screen window when a card is due, a
// card that appears while an automatic offer is being built, and the wiring between the
// notch, the activity monitor and the model that only the real paths exercise.
#include "SeededJournal.h"

#include "platform/testing/Wait.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::context;
using testing::paris;

struct FlowMeetingTests : testing::SeededJournal {
    AppModel& m() { return *model; }
    ContextInfo other = context("org.gnome.gedit", "Text Editor", "notes.txt");

    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        // Only what the test asks for shows.
        for (const auto* key : {"dayPlanEnabled", "weekReviewEnabled", "eveningQuestionEnabled"}) {
            defaults.values.set(key, false);
        }
        onboard();
        launch();
        front(4000, "code", "Code", "engine.cpp — quenlot");
    }
    ContextInfo task() const { return *model->engine().foreground(); }

    // The window in front covers the built-in screen, or sits in it as a plain window.
    void fullScreen(bool covers) {
        desktop.windows.update(40000, [&](platform::fake::FakeWindow& w) {
            w.position = covers ? platform::Point{0, 0} : platform::Point{100, 100};
            w.size = covers ? platform::Size{1512, 982} : platform::Size{800, 600};
        });
    }
    std::size_t shownOf(std::string_view kind) const {
        const auto cases = notch->shownCases();
        return static_cast<std::size_t>(std::count(cases.begin(), cases.end(), kind));
    }
    std::string lastCase() const { return notch->shownCases().empty() ? "" : notch->shownCases().back(); }

    // A focus session that ran for `minutes` with a thought parked in it, stopped now.
    Date sessionWithThought(const std::string& thought, int minutes = 10) {
        m().startFocusSession(25);
        scheduler.runUntilIdle();
        const Date start = m().focusSession()->start;
        notch->close();
        stay(60);
        ParkedThought parked(thought, clock.now(), std::nullopt);
        store->insert(parked);
        store->save();
        stay(60.0 * minutes - 60);
        return start;
    }
};

// ---- the parked digest belongs to its question -------------------------------------------------

TEST_F(FlowMeetingTests, TheDigestIsArmedFromTheSessionStartOrFromTheStartOfTheDay) {
    const Date start = sessionWithThought("Call the bank");
    m().stopFocusSession();
    EXPECT_EQ(m().pendingDigest(), std::pair(ParkedDigest::Moment::afterFocus, start));
    scheduler.runUntilIdle();
    m().answerQuestion(std::nullopt);
    scheduler.advance(0.45);
    ASSERT_EQ(lastCase(), "parked");
    EXPECT_EQ(m().pendingDigest(), std::nullopt) << "shown once";
    notch->close();

    m().settings()->setEveningQuestionEnabled(true);
    const Date evening = paris().date(2026, 3, 10, 18, 30);
    m().checkEveningQuestion(evening);
    EXPECT_EQ(m().pendingDigest(), std::pair(ParkedDigest::Moment::evening, paris().startOfDay(evening)));
}

TEST_F(FlowMeetingTests, AnOlderQuestionOnScreenWhenTheSessionEndsDoesNotUseUpItsDigest) {
    sessionWithThought("Call the bank");
    m().askWhereWereYou(other, {}, false, questionReason::Leaving{});
    scheduler.runUntilIdle();
    ASSERT_EQ(lastCase(), "question");

    m().stopFocusSession();
    scheduler.runUntilIdle();
    scheduler.advance(1);
    ASSERT_EQ(lastCase(), "question");
    EXPECT_TRUE(std::holds_alternative<questionReason::FocusEnd>(
        std::get<ResumeQuestion>(notch->shown.back().content).reason))
        << "the focus-end question stays; no digest pushed it out";

    m().answerQuestion("Halfway through the lexer");
    scheduler.advance(0.45);
    ASSERT_EQ(lastCase(), "parked");
    EXPECT_EQ(std::get<ParkedDigest>(notch->shown.back().content).items.at(0).text, "Call the bank");
}

// The thoughts stay in the store and the menu: a digest that missed its moment is not shown
// minutes or hours later, after some other question.
TEST_F(FlowMeetingTests, TheSessionsDigestIsDroppedWhenItsQuestionDoesNotEndOnAFreeNotch) {
    struct Case {
        const char* name;
        bool fullScreen;                        // the focus-end question is withheld
        std::function<void(FlowMeetingTests&)> meanwhile;  // with the question on screen
    };
    const std::vector<Case> cases{
        {"withheld over a full-screen window", true, [](FlowMeetingTests&) {}},
        {"pushed out by another card",
         false,
         [](FlowMeetingTests& t) {
             t.notch->show(NotchToast{"checkmark.circle", "Done", std::nullopt}, std::nullopt, false, false, std::nullopt);
             t.stay(1);
             t.notch->close();
         }},
        // The park card replaces the question (which saves it) and holds the notch past 0.45 s.
        {"the park card took the notch after it",
         false,
         [](FlowMeetingTests& t) {
             t.m().openParkPrompt();
             t.scheduler.runUntilIdle();
             t.scheduler.advance(1);
             EXPECT_EQ(t.lastCase(), "park") << "the park card is not pushed out by the digest";
             t.notch->close();
         }},
    };
    std::size_t thoughts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sessionWithThought("Call the bank");
        fullScreen(c.fullScreen);
        m().stopFocusSession();
        scheduler.runUntilIdle();
        if (!c.fullScreen) {
            ASSERT_EQ(lastCase(), "question");
        }
        c.meanwhile(*this);
        fullScreen(false);
        stay(60);
        EXPECT_EQ(m().pendingDigest(), std::nullopt);

        // Later, the user's own question: its answer is not followed by the session's digest.
        m().askResumeNoteNow();
        scheduler.runUntilIdle();
        ASSERT_EQ(lastCase(), "question");
        m().answerQuestion("Reading the video notes");
        stay(60);
        EXPECT_EQ(shownOf("parked"), 0u);
        EXPECT_EQ(store->openParkedThoughts(Date(0)).size(), ++thoughts) << "the thought itself stays";
    }
}

// Two questions asked at once: the session's question shows first and the other one, shown
// after it, pushes it out unanswered. The digest stays the session question's: the other
// question's answer does not let it out, it is dropped at the next tick even with a question
// on screen, and an identical question later (the same task, the same session length) does
// not find it.
TEST_F(FlowMeetingTests, ADigestWhoseQuestionWasPushedOutByAnotherQuestionIsDroppedForGood) {
    struct Case {
        const char* name;
        std::function<void(FlowMeetingTests&)> then;  // with the other question on screen
    };
    const auto identicalQuestionAnswered = [](FlowMeetingTests& t) {
        t.m().askWhereWereYou(t.task(), {}, false, questionReason::FocusEnd{10});
        t.scheduler.runUntilIdle();
        ASSERT_EQ(t.lastCase(), "question");
        t.m().answerQuestion("Halfway through the lexer");
        t.stay(60);
    };
    const std::vector<Case> cases{
        {"the other question answered at once, an identical one later",
         [&](FlowMeetingTests& t) {
             t.m().answerQuestion("Reading the video notes");
             t.stay(60);
             EXPECT_EQ(t.shownOf("parked"), 0u);
             identicalQuestionAnswered(t);
         }},
        {"a tick, then an identical question replacing the other one",
         [&](FlowMeetingTests& t) {
             t.stay(1);
             identicalQuestionAnswered(t);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notch->shown.clear();
        ParkedThought parked("Call the bank", clock.now() - 60, std::nullopt);
        store->insert(parked);
        store->save();
        m().armDigestAfterQuestion(ParkedDigest::Moment::afterFocus, clock.now() - 600);
        m().askWhereWereYou(task(), {}, false, questionReason::FocusEnd{10});
        m().askWhereWereYou(other, {}, false, questionReason::Leaving{});
        scheduler.runUntilIdle();
        ASSERT_EQ(notch->shown.size(), 2u);
        ASSERT_EQ(std::get<ResumeQuestion>(notch->shown[0].content).context.key, task().key);
        ASSERT_EQ(std::get<ResumeQuestion>(notch->shown[1].content).context.key, other.key);

        c.then(*this);
        EXPECT_EQ(shownOf("parked"), 0u);
        EXPECT_EQ(m().pendingDigest(), std::nullopt);
    }
}

// A question's way to the screen can take seconds: the facts of the window in front come from
// a worker. Here the worker hangs: an earlier question shows once its wait runs out, and the
// focus-end question asked behind it shows only when the worker is free again. The ticks in
// between, with the other question on screen, leave the digest armed for the focus-end
// question, which its answer then lets out.
using SlowQuestionTests = testing::ModelHarness;

TEST_F(SlowQuestionTests, TheDigestWaitsForItsOwnQuestionBehindAnotherOnItsWayToTheScreen) {
    onboard();
    desktop.workspace.addApplication({"code", 4000, "Code"});
    platform::fake::FakeWindow w;
    w.handle = 40000;
    w.pid = 4000;
    w.title = "engine.cpp — quenlot";
    w.position = platform::Point{100, 100};
    w.size = platform::Size{800, 600};
    w.focused = true;
    w.main = true;
    desktop.windows.addWindow(w);
    desktop.workspace.activate(4000);
    launch([](AppServices& s) { s.workerMode = platform::SerialWorker::Mode::thread; });
    ParkedThought parked("Call the bank", clock.now() - 60, std::nullopt);
    store->insert(parked);
    store->save();
    const auto task = testing::context("code", "Code", "engine.cpp — quenlot");
    const auto settle = [&](std::size_t cards) {
        return platform::testing::waitUntil([&] {
            scheduler.runUntilIdle();
            return notch->shown.size() >= cards;
        });
    };

    desktop.windows.hangs.hang();
    // Let go on every way out, so that the model's worker can end.
    struct LetGo {
        platform::fake::HangSwitch& hangs;
        ~LetGo() { hangs.release(); }
    } letGo{desktop.windows.hangs};
    model->askWhereWereYou(testing::context("org.gnome.gedit", "Text Editor", "notes.txt"), {}, false,
                           questionReason::Leaving{});
    ASSERT_TRUE(platform::testing::waitUntil([&] {
        scheduler.runUntilIdle();
        return desktop.windows.hangs.waiting() >= 1;
    }));
    model->armDigestAfterQuestion(ParkedDigest::Moment::afterFocus, clock.now() - 600);
    model->askWhereWereYou(task, {}, false, questionReason::FocusEnd{10});
    // The first gives up on the window's facts after 3.5 s; the second waits behind the hung
    // request until it ends.
    stay(4);
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(std::get<ResumeQuestion>(notch->shown[0].content).reason, QuestionReason(questionReason::Leaving{}));
    stay(3);
    EXPECT_EQ(notch->shown.size(), 1u) << "the focus-end question is still on its way";
    EXPECT_TRUE(model->pendingDigest().has_value());
    desktop.windows.hangs.release();
    ASSERT_TRUE(settle(2));
    ASSERT_EQ(std::get<ResumeQuestion>(notch->shown[1].content).context.key, task.key);

    model->answerQuestion(std::nullopt);
    stay(1);
    // The digest's own way to the screen goes through the worker too.
    EXPECT_TRUE(settle(3));
    EXPECT_EQ(notch->shownCases(), (std::vector<std::string>{"question", "question", "parked"}));
}

// ---- a note and its capture -----------------------------------------------------------------

TEST_F(FlowMeetingTests, ANoteAnsweredBeforeItsCaptureLandsGetsThatWorkspaceAndNoOtherNoteDoes) {
    const auto key = task().key;
    const Date pressed = clock.now() - 5;
    // The question is on screen at once; the workspace capture started with it still runs.
    m().askWhereWereYou(task(), {}, true, questionReason::Leaving{});
    scheduler.runUntilIdle();
    ASSERT_EQ(lastCase(), "question");
    platform::detach(m().capturePendingSnapshot(key, pressed));
    ASSERT_TRUE(m().pendingSnapshots().empty()) << "the capture is still running";
    m().answerQuestion("Renaming the tokens");
    scheduler.runUntilIdle();

    const auto first = store->latestResume(key);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->note, "Renaming the tokens");
    EXPECT_FALSE(first->snapshot().windows.empty());
    EXPECT_EQ(first->leftAt, pressed);
    EXPECT_TRUE(m().pendingSnapshots().empty());

    stay(60);
    m().apply({decision::AskResumeNote{task(), {}}});
    scheduler.runUntilIdle();
    m().answerQuestion("Second thoughts");
    const auto second = store->latestResume(key);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->note, "Second thoughts");
    EXPECT_TRUE(second->snapshot().windows.empty()) << "no capture was started for this note";
    EXPECT_EQ(second->leftAt, clock.now());
}

// A slow capture started before the answer and another started after it, both still running
// when the note is saved: the note keeps the first one's workspace and leaving time, and the
// second waits for the next note of the task.
TEST_F(FlowMeetingTests, OfTwoOverlappingCapturesAroundAnAnswerTheNoteKeepsTheFirst) {
    const auto key = task().key;
    m().askWhereWereYou(task(), {}, true, questionReason::Leaving{});
    scheduler.runUntilIdle();
    ASSERT_EQ(lastCase(), "question");
    const Date firstLeft = clock.now() - 5;
    const Date firstTaken = clock.now();
    platform::detach(m().capturePendingSnapshot(key, firstLeft));
    clock.advance(2);  // the capture is still running
    m().answerQuestion("Renaming the tokens");
    const Date secondLeft = clock.now();
    platform::detach(m().capturePendingSnapshot(key, secondLeft));
    ASSERT_TRUE(m().pendingSnapshots().empty()) << "both captures are still running";
    scheduler.runUntilIdle();

    const auto record = store->latestResume(key);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note, "Renaming the tokens");
    EXPECT_EQ(record->leftAt, firstLeft);
    EXPECT_EQ(record->snapshot().takenAt, firstTaken);
    EXPECT_FALSE(record->snapshot().windows.empty());
    ASSERT_EQ(m().pendingSnapshots().count(key), 1u);
    EXPECT_EQ(m().pendingSnapshots().at(key).leftAt, secondLeft);
}

// ---- hovering with a drift hint pending --------------------------------------------------------

TEST_F(FlowMeetingTests, HoveringOverAFullScreenWindowKeepsTheDriftHintPendingAndUncounted) {
    m().apply({decision::DriftHint{task(), clock.now() - 120}});
    ASSERT_TRUE(m().driftHint().has_value());
    const auto stats = m().reminderStats();

    fullScreen(true);
    notch->hoverSensor().onHover(hoveredScreen());
    scheduler.runUntilIdle();
    EXPECT_TRUE(notch->shown.empty());
    EXPECT_TRUE(m().driftHint().has_value()) << "the hint was never seen";
    EXPECT_EQ(m().reminderStats(), stats);

    fullScreen(false);
    notch->hoverSensor().onHover(hoveredScreen());
    scheduler.runUntilIdle();
    ASSERT_EQ(lastCase(), "breadcrumb");
    EXPECT_FALSE(m().driftHint().has_value());
    EXPECT_NE(m().reminderStats(), stats);
}

// ---- automatic offers and a card that came while they were built ------------------------------

TEST_F(FlowMeetingTests, AnAutomaticOfferGivesWayToACardThatCameWhileItWasBuilt) {
    desktop.files.addPath("/home/ana/src/quenlot/.git");
    desktop.files.addPath("/home/ana/src/acme/.git");
    struct Case {
        std::string name;
        std::function<void(Date)> check;
        std::function<std::optional<Date>()> latch;
        std::string key;
        std::string card;
        Date at;
        std::string project;
    };
    // Friday 2026-03-13, 15:00: the day plan and the week review are both due.
    const Date friday = paris().date(2026, 3, 13, 15, 0);
    const std::vector<Case> cases{
        {"day plan", [&](Date at) { m().checkDayPlan(at); }, [&] { return m().lastDayPlan(); }, "lastDayPlan",
         "dayPlan", friday, "quenlot"},
        {"week review", [&](Date at) { m().checkWeekReview(at); }, [&] { return m().lastWeekShown(); },
         "lastWeekShown", "week", friday, "acme"},
    };
    m().settings()->setDayPlanEnabled(true);
    m().settings()->setWeekReviewEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A document whose project root is not known yet, so that the offer waits for its lookup.
        const auto path = "/home/ana/src/" + c.project + "/main.rs";
        visit(context("org.gnome.gedit", "Text Editor", "main.rs", "file://" + path), c.at - 3600, 1800);
        notch->shown.clear();
        c.check(c.at);
        // A breadcrumb arrives while the document's project root is looked up.
        notch->show(Breadcrumb{task(), c.at - 300, std::nullopt, true}, std::nullopt, false, false, 8.0);
        scheduler.runUntilIdle();
        EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"breadcrumb"}) << "the breadcrumb stays";
        EXPECT_EQ(c.latch(), std::nullopt) << "the offer comes again";
        EXPECT_FALSE(defaults.values.value(c.key).has_value());

        notch->close();
        c.check(c.at + 1);
        scheduler.runUntilIdle();
        EXPECT_EQ(lastCase(), c.card);
        EXPECT_EQ(c.latch(), c.at + 1);
        notch->close();
    }
}

// ---- restoring without the applications ignored since the capture ----------------------------

TEST_F(FlowMeetingTests, ARestoreLeavesOutApplicationsIgnoredSinceTheCapture) {
    WorkspaceSnapshot snapshot;
    snapshot.takenAt = clock.now() - 3600;
    snapshot.windows.push_back(WindowSnapshot{"org.gnome.Terminal", "Terminal", "shell", std::nullopt,
                                              {0, 0, 800, 600}, {}});
    snapshot.windows.push_back(WindowSnapshot{"org.gnome.gedit", "Text Editor", "notes.txt", std::nullopt,
                                              {0, 0, 800, 600}, {}});
    snapshot.tabs.push_back(BrowserTabs{"firefox", {*Url::parse("https://example.org/a")}});
    desktop.workspace.install("org.gnome.Terminal", "Terminal");
    desktop.workspace.install("org.gnome.gedit", "Text Editor");
    desktop.workspace.install("firefox", "Firefox");
    m().settings()->setIgnoredBundleIDs({"org.gnome.Terminal", "firefox"});

    desktop.workspace.clearCalls();
    m().restoreSnapshot(snapshot, "org.gnome.Terminal");
    scheduler.runUntilIdle();
    scheduler.advance(5);

    std::set<std::string> touched;
    for (const auto& call : desktop.workspace.calls()) touched.insert(call.bundleID);
    EXPECT_THAT(touched, ::testing::Contains("org.gnome.gedit"));
    EXPECT_FALSE(touched.contains("org.gnome.Terminal")) << "neither relaunched nor brought forward";
    EXPECT_FALSE(touched.contains("firefox"));
    ASSERT_TRUE(m().lastRestoreReport().has_value());
    EXPECT_EQ(m().lastRestoreReport()->reopened, 0) << "the ignored browser's tab stays closed";
}

// ---- wiring through the real paths ------------------------------------------------------------

TEST_F(FlowMeetingTests, ACardsActionReachesTheModelThroughTheNotchModel) {
    m().askWhereWereYou(task(), {}, true, questionReason::Leaving{});
    scheduler.runUntilIdle();
    ASSERT_EQ(lastCase(), "question");
    notch->model().send(action::SubmitNote{"Through the card"});
    scheduler.runUntilIdle();
    ASSERT_TRUE(store->latestResume(task().key).has_value());
    EXPECT_EQ(store->latestResume(task().key)->note, "Through the card");
    EXPECT_EQ(notch->model().content(), std::nullopt);
}

TEST_F(FlowMeetingTests, TheFocusedWindowsScreenFeedsTheActiveScreen) {
    desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external()});
    front(4100, "org.gnome.gedit", "Text Editor", "notes.txt");
    desktop.windows.update(41000, [](platform::fake::FakeWindow& w) { w.position = platform::Point{1700, 100}; });
    front(4000, "code", "Code", "engine.cpp — quenlot");
    front(4100, "org.gnome.gedit", "Text Editor", "notes.txt");
    EXPECT_EQ(m().activeScreenID(), "DP-1");
    front(4000, "code", "Code", "engine.cpp — quenlot");
    EXPECT_NE(m().activeScreenID(), "DP-1");
}

// The monitor under the window in front comes back at the same place under another name (on
// another port) while the pointer rests on the other screen: the notch follows the window onto
// it at once, though nothing in front changed to ask for a sample.
TEST_F(FlowMeetingTests, AChangeOfScreensFindsTheActiveScreenAgainAtOnce) {
    auto a = platform::fake::FakeScreens::external(0);
    a.id = "A";
    auto b = platform::fake::FakeScreens::external(1920);
    b.id = "B";
    desktop.screens.setScreens({a, b});
    stay(1);
    ASSERT_EQ(m().homeScreenID(), "A");  // the window in front is at 100,100

    desktop.screens.movePointer({2500, 500});
    auto a2 = a;
    a2.id = "A2";
    desktop.screens.setScreens({a2, b});
    scheduler.runUntilIdle();
    EXPECT_EQ(m().activeScreenID(), "A2");
    EXPECT_EQ(m().homeScreenID(), "A2");
    ASSERT_FALSE(notch->compact.empty());
    ASSERT_TRUE(notch->compact.back().screen);
    EXPECT_EQ(notch->compact.back().screen->id, "A2");
    stay(5);
    ASSERT_TRUE(notch->compact.back().screen);
    EXPECT_EQ(notch->compact.back().screen->id, "A2");
}

TEST_F(FlowMeetingTests, APinMadeYesterdayIsReleasedAtTheFirstTickOfTheNewDay) {
    m().pin(task(), false);
    ASSERT_TRUE(m().isTaskPinned());
    clock.setWallTime(paris().date(2026, 3, 10, 23, 59) + 58);
    stay(1);
    EXPECT_TRUE(m().isTaskPinned());
    stay(2);
    EXPECT_FALSE(m().isTaskPinned());
}

TEST_F(FlowMeetingTests, TheSwitcherOffersToRestoreAProjectFromItsStoredWorkspace) {
    m().settings()->setSwitcherOnHover(true);
    desktop.files.addPath("/home/ana/src/acme/.git");
    const auto doc = context("org.gnome.gedit", "Text Editor", "plan.md", "file:///home/ana/src/acme/plan.md");
    visit(doc, clock.now() - 3600, 600);
    store->saveProjectState("acme", oneWindow(clock.now() - 3600), clock.now() - 3600);
    // The first hover starts the root lookup; the next one knows the project.
    notch->hoverSensor().onHover(hoveredScreen());
    scheduler.runUntilIdle();
    notch->close();
    notch->hoverSensor().onHover(hoveredScreen());
    scheduler.runUntilIdle();
    const auto* switcher = lastShown<TaskSwitcher>();
    ASSERT_NE(switcher, nullptr);
    ASSERT_EQ(switcher->projects.size(), 1u);
    EXPECT_EQ(switcher->projects[0].key, "acme");
    EXPECT_TRUE(switcher->projects[0].canRestore) << "no note of its task, but a stored project workspace";
}

} // namespace
} // namespace quenlot
