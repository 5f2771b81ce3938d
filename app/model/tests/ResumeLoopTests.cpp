// The "where were you?" loop on the scripted desktop: the question and its countdown, the
// note saved with the workspace captured for it, the drafted note, the offer on return and
// the parked digest after the question.
#include "ModelHarness.h"

#include "platform/testing/Wait.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::ModelHarness;

struct ResumeLoopTests : ModelHarness {
    AppModel& m() { return *model; }
    NotchModel& field() { return notch->model(); }
    ContextInfo task = testing::context("code", "Code", "engine.cpp — quenlot");
    ContextInfo other = testing::context("org.gnome.gedit", "Text Editor", "notes.txt");

    void SetUp() override {
        onboard();
        launch();
        // Something open, so that a capture holds a window.
        front(4000, "code", "Code", "engine.cpp — quenlot");
    }
    void ask(const ContextInfo& context, bool userInitiated = false,
             QuestionReason reason = questionReason::Leaving{}) {
        m().askWhereWereYou(context, {"engine.cpp — quenlot", "lexer.cpp — quenlot"}, userInitiated, reason);
        scheduler.runUntilIdle();
    }
    void showOnNotch(NotchContent content) { notch->show(std::move(content), std::nullopt, false, false, std::nullopt); }
    int resumeRows() const { return count("ResumeRecord"); }
};

TEST_F(ResumeLoopTests, AnAnsweredQuestionSavesTheNoteWithTheWorkspaceCapturedForIt) {
    const Date leftAt = clock.now() - 30;
    m().apply({decision::TakeSnapshot{task, leftAt}});
    scheduler.runUntilIdle();
    ASSERT_EQ(m().pendingSnapshots().count(task.key), 1u);
    const auto captured = m().pendingSnapshots().at(task.key).snapshot;
    ASSERT_FALSE(captured.windows.empty());

    m().apply({decision::AskResumeNote{task, {"engine.cpp — quenlot"}}});
    scheduler.runUntilIdle();
    ASSERT_EQ(notch->shownCases(), std::vector<std::string>{"question"});
    EXPECT_EQ(notch->shown[0].countdown, 20.0);
    EXPECT_EQ(notch->inputActivations, 0) << "the program's own question waits for a click";

    m().answerQuestion("  Halfway through the lexer\n");
    EXPECT_EQ(field().content(), std::nullopt);
    EXPECT_EQ(notch->haptics, std::vector<NotchHaptic>{NotchHaptic::confirm});
    const auto record = store->latestOpenResume(task.key);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note, "Halfway through the lexer");
    EXPECT_EQ(record->snapshot(), captured);
    EXPECT_EQ(record->leftAt, leftAt);
    EXPECT_EQ(record->kind(), ResumeRecord::Kind::leaving);
    EXPECT_TRUE(m().pendingSnapshots().empty());
    EXPECT_EQ(m().engine().resume.unreturnedNotes.count(task.key), 1u);
    EXPECT_EQ(countLogged("Persistence", "Note enregistrée sans snapshot"), 0u);

    // The answer came after its card: nothing more is saved.
    m().answerQuestion("late");
    EXPECT_EQ(resumeRows(), 1);
}

TEST_F(ResumeLoopTests, ANoteSavedBeforeItsCaptureEndsGetsTheWorkspaceWhenItLands) {
    ask(task, true);
    const Date leftAt = clock.now() - 30;
    m().apply({decision::TakeSnapshot{task, leftAt}});  // still running
    m().answerQuestion("Renaming the tokens");
    ASSERT_TRUE(store->latestOpenResume(task.key).has_value());
    EXPECT_TRUE(store->latestOpenResume(task.key)->snapshot().windows.empty());
    EXPECT_EQ(countLogged("Persistence", "Note enregistrée sans snapshot (capture pas encore terminée)"), 1u);

    scheduler.runUntilIdle();
    const auto record = store->latestOpenResume(task.key);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note, "Renaming the tokens");
    EXPECT_FALSE(record->snapshot().windows.empty()) << "the capture landed in the note it was started for";
    EXPECT_EQ(record->leftAt, leftAt);
    EXPECT_TRUE(m().pendingSnapshots().empty()) << "nothing waits to attach itself to a later note";
    EXPECT_EQ(resumeRows(), 1);
}

// Quitting while a capture waits on a hung window: the capture runs on real worker threads and
// holds the window and tab readers at once. It ends before any of the model's members goes,
// whatever their order, so it never reads tabs through a reader that is gone.
using ResumeLoopTeardownTests = ModelHarness;

TEST_F(ResumeLoopTeardownTests, QuittingWhileACaptureWaitsEndsItBeforeTheReadersGo) {
    auto& h = *this;
    h.desktop.browsers.setSupported({"firefox-esr"});
    h.desktop.browsers.setTabs("firefox-esr", {"https://example.org/a", "https://example.org/b"});
    h.desktop.workspace.addApplication({"code", 4000, "Code"});
    h.desktop.workspace.addApplication({"firefox-esr", 4100, "Firefox"});
    for (const std::int32_t pid : {4000, 4100}) {
        platform::fake::FakeWindow w;
        w.handle = static_cast<platform::WindowHandle>(pid * 10);
        w.pid = pid;
        w.title = "window";
        w.position = platform::Point{100, 100};
        w.size = platform::Size{800, 600};
        h.desktop.windows.addWindow(w);
    }
    h.make([](AppServices& s) { s.workerMode = platform::SerialWorker::Mode::thread; });
    h.desktop.windows.hangs.hang();
    const auto task = testing::context("code", "Code", "engine.cpp — quenlot");
    h.model->apply({decision::TakeSnapshot{task, h.clock.now()}});
    ASSERT_TRUE(platform::testing::waitUntil([&] { return h.desktop.windows.hangs.waiting() >= 1; }));
    const int readsBefore = h.desktop.browsers.reads();
    h.model.reset();
    EXPECT_EQ(h.desktop.browsers.reads(), readsBefore) << "the ended capture read no tabs";
    // The hung read ends on its thread, before the scripted desktop goes.
    h.desktop.windows.hangs.release();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return h.desktop.windows.hangs.waiting() == 0; }));
}

struct QuestionCase {
    std::string name;
    QuestionReason reason;
    bool userInitiated;
    std::optional<std::string> typed;
    std::optional<Duration> countdown;
    ResumeRecord::Kind kind;
    std::optional<std::string> note;
};

TEST_F(ResumeLoopTests, EveryQuestionEndsInOneRecordOfItsReasonsKind) {
    const std::vector<QuestionCase> cases{
        {"a meeting", questionReason::Meeting{"Standup", clock.now() + 120}, false, "Before standup", 30.0,
         ResumeRecord::Kind::meeting, "Before standup"},
        {"a focus end", questionReason::FocusEnd{25}, false, std::nullopt, 30.0, ResumeRecord::Kind::leaving,
         std::nullopt},
        {"the evening", questionReason::Evening{}, false, "Tomorrow: tests", 30.0, ResumeRecord::Kind::evening,
         "Tomorrow: tests"},
        {"the user's own, only spaces typed", questionReason::Leaving{}, true, " \n\t ", std::nullopt,
         ResumeRecord::Kind::leaving, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notch->shown.clear();
        notch->haptics.clear();
        const auto rows = resumeRows();
        const auto activations = notch->inputActivations;
        ask(task, c.userInitiated, c.reason);
        ASSERT_EQ(notch->shown.size(), 1u);
        EXPECT_EQ(notch->shown[0].countdown, c.countdown);
        EXPECT_EQ(notch->inputActivations - activations, c.userInitiated ? 1 : 0);

        m().answerQuestion(c.typed);
        EXPECT_EQ(resumeRows(), rows + 1);
        const auto record = store->latestResume(task.key);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->kind(), c.kind);
        EXPECT_EQ(record->note, c.note);
        EXPECT_EQ(notch->haptics.empty(), !c.note.has_value()) << "the confirm tap only for a note";
    }
}

TEST_F(ResumeLoopTests, ANewQuestionSavesTheOneOnScreenAndAnOfferOnScreenIsKept) {
    ask(task);
    ask(other);
    EXPECT_EQ(resumeRows(), 1) << "the older question saved without a note";
    EXPECT_EQ(store->latestResume(task.key)->note, std::nullopt);
    EXPECT_EQ(notch->closes, 1) << "closed before the new card";
    EXPECT_EQ(notch->shownCases(), (std::vector<std::string>{"question", "question"}));

    // The engine asks while an offer is shown: the offer stays, the workspace is saved.
    showOnNotch(ResumeOffer{task, "note", clock.now(), {}, false, OfferReason::returned});
    ask(other);
    EXPECT_EQ(notch->shownCases().back(), "resumeOffer");
    EXPECT_EQ(resumeRows(), 2);

    // The user's own question replaces it.
    ask(other, true);
    EXPECT_EQ(notch->shownCases().back(), "question");
    EXPECT_EQ(notch->shown.back().countdown, std::nullopt);
}

TEST_F(ResumeLoopTests, AQuestionWithheldOverAFullScreenWindowIsSavedWithoutANote) {
    desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
    desktop.windows.update(40000, [](platform::fake::FakeWindow& w) {
        w.position = platform::Point{0, 0};
        w.size = platform::Size{1512, 982};
    });
    ask(task);
    EXPECT_TRUE(notch->shown.empty());
    ASSERT_EQ(resumeRows(), 1);
    EXPECT_EQ(store->latestResume(task.key)->note, std::nullopt);
}

struct SuggestionCase {
    std::string name;
    std::function<void(ResumeLoopTests&)> meanwhile;
    QString draft;
    bool isSuggestion;
    qint64 selectAll;
};

TEST_F(ResumeLoopTests, ADraftedNoteLandsOnlyInTheUntouchedFieldOfItsQuestion) {
    languageModel.setAvailability(platform::LanguageModelAvailability::available);
    const std::vector<SuggestionCase> cases{
        {"nothing happened", [](ResumeLoopTests&) {}, "Halfway through the lexer", true, 1},
        {"the user typed",
         [](ResumeLoopTests& t) {
             t.field().setDraft("Mine");
             t.field().setUserHasEdited(true);
         },
         "Mine", false, 0},
        {"another card took the notch",
         [](ResumeLoopTests& t) { t.showOnNotch(NotchToast{"checkmark.circle", "Done", std::nullopt}); }, "", false,
         0},
        {"a question about another context",
         [](ResumeLoopTests& t) { t.showOnNotch(ResumeQuestion{t.other, questionReason::Leaving{}}); }, "", false, 0},
        {"the question was answered", [](ResumeLoopTests& t) { t.m().answerQuestion(std::nullopt); }, "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        languageModel.answer(std::string("Halfway through the lexer"), 1);
        field().setIsInputActive(true);
        const auto token = field().selectAllToken();
        ask(task);
        EXPECT_EQ(field().draft(), "");
        c.meanwhile(*this);
        scheduler.advance(1);
        EXPECT_EQ(field().draft(), c.draft);
        EXPECT_EQ(field().draftIsSuggestion(), c.isSuggestion);
        EXPECT_EQ(field().selectAllToken() - token, c.selectAll);
        notch->close();
    }
}

TEST_F(ResumeLoopTests, AnOfferShownOnReturnHandsTheNoteBackOnce) {
    WorkspaceSnapshot snapshot;
    snapshot.takenAt = clock.now() - 600;
    snapshot.windows.push_back(WindowSnapshot{"code", "Code", "engine.cpp", std::nullopt, {0, 0, 800, 600}, {}});
    ResumeRecord record(task, "Halfway through the lexer", clock.now() - 600, clock.now() - 610, snapshot,
                        ResumeRecord::Kind::leaving);
    store->insert(record);
    store->save();

    // A toast on screen: nothing for this return.
    showOnNotch(NotchToast{"checkmark.circle", "Done", std::nullopt});
    m().offerResume(task.key);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"toast"});
    notch->close();

    // Over a full-screen window: withheld, and the note stays open.
    desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
    desktop.windows.update(40000, [](platform::fake::FakeWindow& w) {
        w.position = platform::Point{0, 0};
        w.size = platform::Size{1512, 982};
    });
    m().offerResume(task.key);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.size(), 1u);
    EXPECT_TRUE(store->latestOpenResume(task.key).has_value());

    desktop.windows.update(40000, [](platform::fake::FakeWindow& w) { w.size = platform::Size{800, 600}; });
    m().offerResume(task.key);
    scheduler.runUntilIdle();
    ASSERT_EQ(notch->shown.size(), 2u);
    const auto* offer = std::get_if<ResumeOffer>(&notch->shown[1].content);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->note, "Halfway through the lexer");
    EXPECT_EQ(offer->writtenAt, record.createdAt);
    EXPECT_EQ(offer->snapshot, snapshot);
    EXPECT_TRUE(offer->canRestore);
    EXPECT_EQ(offer->reason, OfferReason::returned);
    EXPECT_EQ(notch->shown[1].countdown, 15.0);
    EXPECT_FALSE(store->latestOpenResume(task.key).has_value()) << "restituted as soon as shown";
    EXPECT_EQ(m().engine().resume.unreturnedNotes.count(task.key), 0u);

    // Handed back once only.
    notch->close();
    m().offerResume(task.key);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.size(), 2u);
}

TEST_F(ResumeLoopTests, AnOfferCanRestoreOnlyAWorkspaceWithSomethingInItAndWithTheSettingOn) {
    WorkspaceSnapshot tabs;
    tabs.tabs.push_back(BrowserTabs{"firefox", {Url::parse("https://example.org/").value()}});
    struct Case {
        std::string name;
        WorkspaceSnapshot snapshot;
        bool setting;
        bool canRestore;
    };
    for (const auto& c : std::vector<Case>{{"an empty workspace", WorkspaceSnapshot::empty(), true, false},
                                           {"tabs", tabs, true, true},
                                           {"tabs, the setting off", tabs, false, false}}) {
        SCOPED_TRACE(c.name);
        m().settings()->setOfferRestore(c.setting);
        ResumeRecord record(task, "note", clock.now(), clock.now(), c.snapshot, ResumeRecord::Kind::leaving);
        store->insert(record);
        store->save();
        m().offerResume(task.key);
        scheduler.runUntilIdle();
        ASSERT_FALSE(notch->shown.empty());
        EXPECT_EQ(std::get<ResumeOffer>(notch->shown.back().content).canRestore, c.canRestore);
        notch->close();
    }
}

// ---- the parked digest after the question ------------------------------------------------------

TEST_F(ResumeLoopTests, TheArmedDigestOpensOnceTheQuestionHasGone) {
    const Date since = clock.now() - 1500;
    ParkedThought early("Before the session", since - 60, std::nullopt);
    ParkedThought first("Call the bank", since + 60, std::nullopt);
    ParkedThought second("Reply to Ana", since + 120, std::nullopt);
    for (auto* thought : {&early, &first, &second}) store->insert(*thought);
    store->save();

    m().armDigestAfterQuestion(ParkedDigest::Moment::afterFocus, since);
    ask(task, false, questionReason::FocusEnd{25});
    m().answerQuestion(std::nullopt);
    scheduler.advance(0.4);
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"question"});
    scheduler.advance(0.05);
    ASSERT_EQ(notch->shownCases(), (std::vector<std::string>{"question", "parked"}));
    EXPECT_EQ(std::get<ParkedDigest>(notch->shown.back().content),
              (ParkedDigest{ParkedDigest::Moment::afterFocus,
                            {{first.uuid, "Call the bank", false}, {second.uuid, "Reply to Ana", false}}}));
    EXPECT_EQ(notch->shown.back().countdown, 25.0);
    notch->close();

    // Shown at most once.
    ask(task);
    m().answerQuestion(std::nullopt);
    scheduler.advance(1);
    EXPECT_EQ(notch->shownCases().back(), "question");

    // Another card took the notch in the 0.45 seconds: the digest is dropped, not kept for later.
    m().armDigestAfterQuestion(ParkedDigest::Moment::evening, since);
    ask(task, false, questionReason::Evening{});
    m().answerQuestion(std::nullopt);
    showOnNotch(NotchToast{"checkmark.circle", "Done", std::nullopt});
    scheduler.advance(1);
    EXPECT_EQ(notch->shownCases().back(), "toast");
    notch->close();
    scheduler.advance(60);
    EXPECT_EQ(notch->shownCases().back(), "toast");
    EXPECT_EQ(m().pendingDigest(), std::nullopt);

    // Everything ticked off meanwhile: nothing to show.
    store->setThoughtDone(first.uuid, true, clock.now());
    store->setThoughtDone(second.uuid, true, clock.now());
    m().armDigestAfterQuestion(ParkedDigest::Moment::evening, since);
    ask(task, false, questionReason::Evening{});
    m().answerQuestion(std::nullopt);
    scheduler.advance(1);
    EXPECT_EQ(notch->shownCases().back(), "question");
}

} // namespace
} // namespace quenlot
