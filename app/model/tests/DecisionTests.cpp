// The decision applier: each decision's effects on the model, the journal, the statistics and
// the notch, with a recording notch controller.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using testing::ModelHarness;

ContextInfo page(const std::string& repository, const std::string& title) {
    return ContextInfo(testing::event(Date(), "firefox", "Firefox", title, std::nullopt,
                                      "https://github.com/ana/" + repository, 4100));
}

struct DecisionTests : ModelHarness {
    AppModel& m() { return *model; }
    ContextInfo task = testing::context("code", "Code", "engine.cpp — quenlot");
    ContextInfo other = testing::context("org.gnome.gedit", "Text Editor", "notes.txt");

    void SetUp() override {
        onboard();
        launch();
    }
    void apply(std::vector<EngineDecision> decisions) {
        m().apply(decisions);
        scheduler.runUntilIdle();
    }
    void showOnNotch(NotchContent content) { notch->show(std::move(content), std::nullopt, false, false, std::nullopt); }
};

TEST_F(DecisionTests, TheAnchorAndItsProjectFollowTheEngine) {
    const Date now = clock.now();
    apply({decision::AnchorChanged{page("quenlot", "quenlot")}});
    EXPECT_EQ(m().anchor(), page("quenlot", "quenlot"));
    EXPECT_EQ(m().anchorSince(), now);
    EXPECT_EQ(m().anchorProject(), Project{"quenlot"});

    // Only the letter case differs: the same project, under its new spelling.
    apply({decision::AnchorChanged{page("Quenlot", "Quenlot")}});
    EXPECT_EQ(m().anchorProject(), Project{"Quenlot"});
    EXPECT_EQ(store->projectState("quenlot"), std::nullopt);

    // A task without a project keeps the last one.
    apply({decision::AnchorChanged{other}});
    EXPECT_EQ(m().anchorProject(), Project{"Quenlot"});

    // Another project: the workspace of the one left is kept.
    apply({decision::AnchorChanged{page("atlas", "atlas")}});
    EXPECT_EQ(m().anchorProject(), Project{"atlas"});
    const auto left = store->projectState("quenlot");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->name, "Quenlot");
}

TEST_F(DecisionTests, ADriftHintWaitsBesideTheNotchOnlyWithRemindersOn) {
    const Date leftAt = clock.now() - 90;
    m().settings()->setDriftRemindersEnabled(false);
    const auto compactCalls = notch->compact.size();
    apply({decision::DriftHint{task, leftAt}});
    EXPECT_EQ(m().driftHint(), std::nullopt);
    EXPECT_EQ(notch->compact.size(), compactCalls);

    m().settings()->setDriftRemindersEnabled(true);
    apply({decision::DriftHint{task, leftAt}});
    EXPECT_EQ(m().driftHint(), (Breadcrumb{task, leftAt, std::nullopt, true}));
    EXPECT_EQ(notch->lastCompact(), CompactActivity(compactActivity::Drift{"code"}));
}

struct BreadcrumbCase {
    std::string name;
    std::function<void(DecisionTests&)> before;
    int breadcrumbs;     // shown in the list
    int shown;           // counted in the statistics
    int cards;           // breadcrumb cards on the notch
};

TEST_F(DecisionTests, ABreadcrumbShowsOnAnEmptyNotchAndCountsOnlyWhenItIsSeen) {
    const std::vector<BreadcrumbCase> cases{
        {"an empty notch", [](DecisionTests&) {}, 1, 1, 1},
        {"two in a row replace each other, both counted", [](DecisionTests&) {}, 2, 2, 2},
        {"a breadcrumb already shown is replaced",
         [](DecisionTests& t) { t.showOnNotch(Breadcrumb{t.other, t.clock.now(), std::nullopt, true}); }, 1, 1, 1},
        {"the resume question on screen",
         [](DecisionTests& t) { t.showOnNotch(ResumeQuestion{t.other, questionReason::Leaving{}}); }, 1, 0, 0},
        {"reminders switched off", [](DecisionTests& t) { t.m().settings()->setDriftRemindersEnabled(false); }, 1, 0,
         0},
        {"a full-screen window in front",
         [](DecisionTests& t) {
             t.desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
             t.desktop.workspace.addApplication({"mpv", 4300, "mpv"});
             t.desktop.workspace.setFrontmost(4300);
             platform::fake::FakeWindow w;
             w.handle = 43;
             w.pid = 4300;
             w.focused = true;
             w.position = platform::Point{0, 0};
             w.size = platform::Size{1512, 982};
             t.desktop.windows.addWindow(w);
         },
         1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        defaults.values.remove("reminderStats");
        defaults.values.remove("driftRemindersEnabled");
        sink = std::make_shared<platform::RecordingLogSink>();
        launch();
        c.before(*this);
        const auto cardsBefore = notch->shown.size();
        const Date now = clock.now();
        m().apply({decision::DriftHint{task, now - 200}});
        const std::vector<EngineDecision> list(static_cast<std::size_t>(c.breadcrumbs),
                                               decision::ShowBreadcrumb{task, now - 200});
        apply(list);

        EXPECT_EQ(m().driftHint(), std::nullopt);
        EXPECT_EQ(journalRows("drift"), c.breadcrumbs);
        EXPECT_EQ(m().reminderStats().thisWeek.shown, c.shown);
        EXPECT_EQ(m().reminderStats().allTime.shown, c.shown);
        EXPECT_EQ(defaults.writesOf("reminderStats") > 0, c.shown > 0);
        const auto cards = static_cast<int>(notch->shown.size() - cardsBefore);
        EXPECT_EQ(cards, c.cards);
        if (cards > 0) {
            const auto& last = notch->shown.back();
            EXPECT_EQ(last.content, NotchContent(Breadcrumb{task, now - 200, std::nullopt, true}));
            EXPECT_EQ(last.countdown, 8.0);
        }
        defaults.writes.clear();
    }
    // The withheld one says why.
    EXPECT_EQ(countLogged("Notch", "Plein écran : notch non affiché"), 1u);
}

TEST_F(DecisionTests, ReturningToTheAnchorClosesItsOwnBreadcrumbAndJournalsOnlyAfterADrift) {
    showOnNotch(Breadcrumb{other, clock.now(), std::nullopt, true});
    apply({decision::ReturnedToAnchor{task, clock.now() - 60, false}});
    EXPECT_EQ(notch->closes, 0);  // another task's breadcrumb stays
    EXPECT_EQ(journalRows("returned"), 0);

    apply({decision::DriftHint{task, clock.now() - 60}});
    showOnNotch(Breadcrumb{task, clock.now(), std::nullopt, true});
    apply({decision::ReturnedToAnchor{task, clock.now() - 60, false}});
    EXPECT_EQ(notch->closes, 1);
    EXPECT_EQ(m().driftHint(), std::nullopt);
    EXPECT_EQ(journalRows("returned"), 0);

    apply({decision::ReturnedToAnchor{task, clock.now() - 60, true}});
    EXPECT_EQ(journalRows("returned"), 1);
}

TEST_F(DecisionTests, AnEndedFocusRunIsJournalledAtItsStart) {
    const Date start = clock.now() - 1500;
    apply({decision::FocusSessionEnded{task, start, 1200}});
    const auto visits = store->journalVisits(start, start + 1, JournalEntry::Kind::anchor);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].duration, 1200);
    EXPECT_TRUE(notch->shown.empty());
}

TEST_F(DecisionTests, ResumeQuestionsSwitchedOffCaptureAndAskNothing) {
    languageModel.setAvailability(platform::LanguageModelAvailability::available);
    m().settings()->setResumeQuestionEnabled(false);
    apply({decision::TakeSnapshot{task, clock.now()}, decision::AskResumeNote{task, {"engine.cpp"}}});
    EXPECT_TRUE(m().pendingSnapshots().empty());
    EXPECT_TRUE(languageModel.sessions().empty());
    EXPECT_TRUE(notch->shown.empty());

    m().settings()->setResumeQuestionEnabled(true);
    const Date leftAt = clock.now() - 30;
    apply({decision::TakeSnapshot{task, leftAt}, decision::AskResumeNote{task, {"engine.cpp"}}});
    ASSERT_EQ(m().pendingSnapshots().count(task.key), 1u);
    EXPECT_EQ(m().pendingSnapshots().at(task.key).leftAt, leftAt);
    ASSERT_EQ(languageModel.sessions().size(), 1u);
    EXPECT_EQ(languageModel.sessions()[0]->prewarms, 1);
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"question"});
    // The question's drafted note was asked of a model that never answers: it times out.
    stay(3);
}

TEST_F(DecisionTests, ACancelledQuestionDropsItsWorkspaceEvenFromACaptureStillRunning) {
    // Waiting already: dropped.
    apply({decision::TakeSnapshot{task, clock.now()}});
    ASSERT_EQ(m().pendingSnapshots().count(task.key), 1u);
    apply({decision::CancelResumeNote{task.key}});
    EXPECT_TRUE(m().pendingSnapshots().empty());

    // Still running when the user came back: it must not wait for a later note of the key.
    m().apply({decision::TakeSnapshot{task, clock.now()}});
    m().apply({decision::CancelResumeNote{task.key}});
    scheduler.runUntilIdle();
    EXPECT_TRUE(m().pendingSnapshots().empty());

    // A capture started after the cancel keeps its workspace.
    apply({decision::TakeSnapshot{task, clock.now()}});
    EXPECT_EQ(m().pendingSnapshots().count(task.key), 1u);

    // Nothing waits for this key: nothing happens.
    apply({decision::CancelResumeNote{other.key}});
    EXPECT_EQ(m().pendingSnapshots().size(), 1u);
}

TEST_F(DecisionTests, AClearedAnchorLeavesItsProjectAndTheHint) {
    apply({decision::AnchorChanged{page("quenlot", "quenlot")}, decision::DriftHint{task, clock.now()}});
    apply({decision::AnchorCleared{}});
    EXPECT_EQ(m().anchor(), std::nullopt);
    EXPECT_EQ(m().anchorSince(), std::nullopt);
    EXPECT_EQ(m().anchorProject(), Project{"quenlot"});
    EXPECT_TRUE(m().driftHint().has_value());
}

TEST_F(DecisionTests, EveryDecisionIsLoggedOnce) {
    const auto before = countLogged("Engine", "Décision : ");
    const Date now = clock.now();
    apply({decision::AnchorChanged{task}, decision::DriftHint{task, now}, decision::ShowBreadcrumb{task, now},
           decision::ReturnedToAnchor{task, now, true}, decision::FocusSessionEnded{task, now, 60},
           decision::TakeSnapshot{task, now}, decision::AskResumeNote{task, {}}, decision::CancelResumeNote{task.key},
           decision::OfferResume{task.key, 600}, decision::AnchorCleared{}});
    EXPECT_EQ(countLogged("Engine", "Décision : ") - before, 10u);
    EXPECT_THAT(logged("Engine"), ::testing::Contains(::testing::HasSubstr("\"decision\":\"anchorCleared\"")));
}

} // namespace
} // namespace quenlot
