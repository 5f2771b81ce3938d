// The morning recap: its plain sentence, the day it recaps and where that day stopped, the note
// handed back, and the language model's sentence replacing the plain one only on the same
// day's card still on screen.
#include "SeededJournal.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::context;
using testing::paris;

struct RecapTests : testing::SeededJournal {
    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        defaults.values.set("dayPlanEnabled", false);
        onboard();
    }
    // Monday 2026-03-09 at 09:00; the Friday before is the last day with work.
    void launchOnMonday() {
        clock.setWallTime(paris().date(2026, 3, 9, 9, 0));
        launch();
    }
    Date friday(int hour) const { return paris().date(2026, 3, 6, hour); }
};

TEST_F(RecapTests, ThePlainSentenceSpellsTheTotalWithAbbreviatedUnitsAndNeverComesOutEmpty) {
    struct Case {
        std::vector<DaySummary::TaskTime> tasks;
        Duration total;
        QString sentence;
    };
    const std::vector<DaySummary::TaskTime> parser{{"parser.cpp", "Code", 1}};
    const std::vector<Case> cases{
        {{}, 0, "Here’s where you stopped."},
        {{}, 5400, "Here’s where you stopped."},
        {parser, 0, "<1 min on your tasks, mostly on parser.cpp."},
        {parser, 59, "<1 min on your tasks, mostly on parser.cpp."},
        {parser, 60, "1 min on your tasks, mostly on parser.cpp."},
        {parser, 45 * 60, "45 min on your tasks, mostly on parser.cpp."},
        {parser, 5400, "1 h 30 min on your tasks, mostly on parser.cpp."},
        {parser, 7200, "2 h on your tasks, mostly on parser.cpp."},
        {parser, 7500 + 59, "2 h 5 min on your tasks, mostly on parser.cpp."},
        // A title is text, never a place for arguments.
        {{{"%1 and %2", "Code", 1}}, 600, "10 min on your tasks, mostly on %1 and %2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        EXPECT_EQ(AppModel::plainRecapText(c.tasks, c.total), c.sentence);
    }
}

TEST_F(RecapTests, FirstLaunchHasNothingToRecap) {
    launch();
    model->showMorningRecap(clock.now());
    scheduler.runUntilIdle();
    EXPECT_TRUE(notch->shown.empty());
}

TEST_F(RecapTests, AfterAWeekendFridayIsRecappedFromItsLastVisitWithoutANoteOrRestore) {
    const auto parser = context("code", "Code", "parser.cpp — quenlot");
    const auto docs = context("org.gnome.gedit", "Text Editor", "notes.md");
    visit(parser, friday(10), 5000);
    visit(docs, friday(15), 400);
    journal(JournalEntry::Kind::drift, parser, friday(11), 60);
    launchOnMonday();
    model->showMorningRecap(clock.now());
    scheduler.runUntilIdle();

    const auto* recap = lastShown<MorningRecap>();
    ASSERT_NE(recap, nullptr);
    EXPECT_EQ(recap->day, paris().startOfDay(friday(10)));
    ASSERT_TRUE(recap->context.has_value());
    EXPECT_EQ(recap->context->key, docs.key);  // the day's last visit
    EXPECT_EQ(recap->note, std::nullopt);
    EXPECT_EQ(recap->summary, "1 h 30 min on your tasks, mostly on parser.cpp — quenlot.");
    EXPECT_FALSE(recap->summaryIsAI);
    EXPECT_EQ(recap->snapshot, WorkspaceSnapshot::empty());
    EXPECT_FALSE(recap->canRestore);
    EXPECT_EQ(notch->shown.back().countdown, 25);
}

TEST_F(RecapTests, AnEveningNoteAloneIsWhereTheDayStoppedAndIsHandedBackOnce) {
    const auto parser = context("code", "Code", "parser.cpp — quenlot");
    // The day's journal holds a drift, but no visit.
    journal(JournalEntry::Kind::drift, parser, friday(17), 60);
    note(parser, "Finish the error paths", friday(18), oneWindow(friday(18)), ResumeRecord::Kind::evening);
    launchOnMonday();
    ASSERT_TRUE(model->engine().resume.unreturnedNotes.contains(parser.key));
    model->showMorningRecap(clock.now());
    scheduler.runUntilIdle();

    const auto* recap = lastShown<MorningRecap>();
    ASSERT_NE(recap, nullptr);
    EXPECT_EQ(recap->context->key, parser.key);
    EXPECT_EQ(recap->note, "Finish the error paths");
    EXPECT_EQ(recap->summary, "Here’s where you stopped.");
    EXPECT_TRUE(recap->canRestore);
    EXPECT_EQ(store->latestOpenResume(parser.key), std::nullopt);
    EXPECT_EQ(store->latestResume(parser.key)->restitutedAt, clock.now());
    EXPECT_FALSE(model->engine().resume.unreturnedNotes.contains(parser.key));
}

TEST_F(RecapTests, TheModelsSentenceReplacesThePlainOneOnlyOnTheSameDaysCardStillShown) {
    struct Case {
        std::string name;
        std::function<void(RecapTests&)> meanwhile;
        bool replaced;
    };
    const std::vector<Case> cases{
        {"card still shown", [](RecapTests&) {}, true},
        {"card dismissed", [](RecapTests& t) { t.notch->close(); }, false},
        {"another card on screen",
         [](RecapTests& t) { t.notch->show(NotchToast{"checkmark", "Saved", std::nullopt}, std::nullopt, false, false, 2); },
         false},
        {"another day's recap on screen",
         [](RecapTests& t) {
             auto other = std::get<MorningRecap>(*t.notch->model().content());
             other.day = testing::paris().startOfDay(t.clock.now());
             t.notch->show(other, std::nullopt, false, false, 25);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        visit(context("code", "Code", "parser.cpp — quenlot"), friday(10), 5400);
        languageModel.setAvailability(platform::LanguageModelAvailability::available);
        languageModel.answer(std::string("A long, steady day on the parser."), 1);
        launchOnMonday();
        model->showMorningRecap(clock.now());
        scheduler.runUntilIdle();
        ASSERT_NE(lastShown<MorningRecap>(), nullptr);
        c.meanwhile(*this);
        stay(1);
        const auto& content = notch->model().content();
        const auto* shown = content ? std::get_if<MorningRecap>(&*content) : nullptr;
        const bool replaced = shown && shown->summaryIsAI;
        EXPECT_EQ(replaced, c.replaced);
        if (replaced) {
            EXPECT_EQ(shown->summary, "A long, steady day on the parser.");
            EXPECT_EQ(notch->shown.size(), 1u);  // in place, no new presentation
        } else if (shown) {
            EXPECT_EQ(shown->summary, "1 h 30 min on your tasks, mostly on parser.cpp — quenlot.");
        }
    }
}

TEST_F(RecapTests, TheFirstActivityAfterTheNightOpensTheRecap) {
    visit(context("code", "Code", "parser.cpp — quenlot"), friday(10), 5400);
    defaults.values.set(AppModel::Keys::lastActive, friday(18));
    launchOnMonday();
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"morning"});
}

} // namespace
} // namespace quenlot
