// The three operations behind the global shortcuts: the note, the park card and the focus
// toggle, reached through the handlers the model registers at start.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::ModelHarness;

struct ShortcutOperationTests : ModelHarness {
    testing::TracingShortcuts* shortcuts = nullptr;

    void SetUp() override {
        onboard();
        launch([this](AppServices& s) {
            auto tracing = std::make_unique<testing::TracingShortcuts>(trace);
            shortcuts = tracing.get();
            s.shortcuts = std::move(tracing);
        });
    }
    AppModel& m() { return *model; }
    void press(const std::string& name) {
        shortcuts->handlers.at(name)();
        scheduler.runUntilIdle();
    }
    void work() { front(4100, "code", "Code", "engine.cpp — quenlot"); }
    ContextInfo editor() const { return *model->engine().foreground(); }
    void showOnNotch(NotchContent content) { notch->show(std::move(content), std::nullopt, false, false, std::nullopt); }
};

TEST_F(ShortcutOperationTests, TheNoteShortcutAsksAboutTheTaskInFront) {
    press("askResumeNote");
    EXPECT_TRUE(notch->shown.empty());

    work();
    showOnNotch(TaskSwitcher{});
    const Date pressedAt = clock.now();
    press("askResumeNote");
    ASSERT_EQ(notch->shownCases().back(), "question");
    EXPECT_EQ(std::get<ResumeQuestion>(notch->shown.back().content),
              (ResumeQuestion{editor(), questionReason::Leaving{}}));
    // The user's own request: it waits for the user.
    EXPECT_EQ(notch->shown.back().countdown, std::nullopt);
    ASSERT_EQ(m().pendingSnapshots().count(editor().key), 1u);
    EXPECT_EQ(m().pendingSnapshots().at(editor().key).leftAt, pressedAt);

    // Pressed again over the question: it takes typing, nothing new is asked.
    const auto shown = notch->shown.size();
    const int activations = notch->inputActivations;
    press("askResumeNote");
    EXPECT_EQ(notch->shown.size(), shown);
    EXPECT_EQ(notch->inputActivations, activations + 1);
}

TEST_F(ShortcutOperationTests, TheParkShortcutReplacesAQuestionWithAnEmptyParkCard) {
    work();
    showOnNotch(ResumeQuestion{editor(), questionReason::Leaving{}});
    notch->model().setDraft("half a note");
    notch->model().setUserHasEdited(true);
    notch->model().setDraftIsSuggestion(true);
    const int closes = notch->closes;
    press("parkThought");
    // The question was answered (without a note) before the park card came.
    EXPECT_EQ(notch->closes, closes + 1);
    EXPECT_EQ(notch->shownCases().back(), "park");
    EXPECT_EQ(std::get<ParkPrompt>(notch->shown.back().content), ParkPrompt{editor()});
    EXPECT_EQ(notch->shown.back().countdown, std::nullopt);
    EXPECT_EQ(notch->model().draft(), QString());
    EXPECT_FALSE(notch->model().userHasEdited());
    EXPECT_FALSE(notch->model().draftIsSuggestion());

    // Twice: the card shows once, then takes typing.
    const auto shown = notch->shown.size();
    const int activations = notch->inputActivations;
    press("parkThought");
    EXPECT_EQ(notch->shown.size(), shown);
    EXPECT_EQ(notch->inputActivations, activations + 1);
}

TEST_F(ShortcutOperationTests, TheFocusShortcutTogglesASessionOfTheDefaultLength) {
    work();
    m().settings()->setFocusMinutes(40);
    press("toggleFocus");
    ASSERT_TRUE(m().focusSession().has_value());
    EXPECT_EQ(m().focusSession()->end, clock.now() + 40 * 60);
    stay(600);
    press("toggleFocus");
    EXPECT_EQ(m().focusSession(), std::nullopt);
    EXPECT_EQ(notch->shownCases().back(), "question");
}

TEST_F(ShortcutOperationTests, AShortcutAfterTheModelIsGoneDoesNothing) {
    auto handlers = shortcuts->handlers;
    model.reset();
    for (auto& [name, handler] : handlers) handler();
    scheduler.runUntilIdle();
    EXPECT_THAT(trace.steps, ::testing::Contains("shortcut toggleFocus"));
}

} // namespace
} // namespace quenlot
