// The day plan's candidates, titles, subtitles and picks from a seeded week, the week review's
// week and content, and the toasts when the user asked and there is nothing to show.
#include "SeededJournal.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using testing::context;
using testing::paris;

struct DayPlanTests : testing::SeededJournal {
    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        // Only what the test asks for shows.
        for (const auto* key : {"dayPlanEnabled", "weekReviewEnabled", "eveningQuestionEnabled"}) {
            defaults.values.set(key, false);
        }
        onboard();
    }
    const DayPlan* askForPlan(std::optional<Date> date = std::nullopt) {
        model->showDayPlan(date);
        scheduler.runUntilIdle();
        return lastShown<DayPlan>();
    }
    static std::vector<std::string> titles(const DayPlan& plan) {
        std::vector<std::string> out;
        for (const auto& item : plan.items) out.push_back(item.title);
        return out;
    }
    static ContextInfo tab(std::string url, std::string title) {
        return ContextInfo(testing::event(Date(), "firefox", "Firefox", std::move(title), std::nullopt, std::move(url)));
    }
};

TEST_F(DayPlanTests, TheFiveMostRecentTaskCandidatesOfTheWeekOneItemPerProject) {
    desktop.files.addPath("/home/ana/src/quenlot/.git");
    const auto doc = [](const std::string& file) {
        return context("org.gnome.gedit", "Text Editor", file, "file:///home/ana/src/quenlot/" + file);
    };
    // Three windows of one project, the most recent with a note already handed back.
    visit(doc("README.md"), at(1, 9), 600);
    visit(doc("docs/design.md"), at(1, 11), 600);
    const auto latest = doc("src/main.rs");
    visit(latest, at(0, 8), 600);
    note(latest, "Split the parser", at(0, 8, 10));
    store->markRestituted(latest.key, at(0, 8, 20));
    // Not tasks: an ignored application, a distracting site, a key declared not a task.
    visit(context("com.quenlot.app", "Quenlot", "Settings"), at(0, 8, 30), 600);
    visit(tab("https://www.youtube.com/watch?v=abc", "A video - YouTube"), at(0, 8, 40), 600);
    visit(tab("https://news.example.com/today", "Today's news"), at(0, 8, 50), 600);
    // Six more candidates, one of them too old.
    for (int i = 0; i < 5; ++i) {
        visit(context("org.gnome.Terminal", "Terminal", "shell " + std::to_string(i)), at(2, 9 + i), 600);
    }
    visit(context("org.gnome.Terminal", "Terminal", "last week"), at(8, 9), 600);

    launch();
    model->settings()->setNotTaskKeys({"site:news.example.com"});
    stay(1);
    const auto* plan = askForPlan();
    ASSERT_NE(plan, nullptr);
    EXPECT_THAT(titles(*plan), ElementsAre("quenlot", "shell 4", "shell 3", "shell 2", "shell 1"));
    const auto& project = plan->items[0];
    EXPECT_EQ(project.id, "project:quenlot");
    EXPECT_EQ(project.subtitle, "“Split the parser”");
    EXPECT_EQ(project.bundleID, std::nullopt);
    EXPECT_EQ(plan->items[1].subtitle, "Terminal");
    EXPECT_EQ(plan->items[1].bundleID, "org.gnome.Terminal");
    EXPECT_EQ(notch->shown.back().countdown, 40);
    EXPECT_EQ(notch->inputActivations, 1);  // the user asked
}

TEST_F(DayPlanTests, TodaysPicksComeBackPickedAndYesterdaysDoNot) {
    const auto shell = context("org.gnome.Terminal", "Terminal", "shell");
    const auto notes = context("org.gnome.gedit", "Text Editor", "notes.txt");
    visit(shell, at(1, 9), 600);
    visit(notes, at(1, 10), 600);
    launch();
    model->setDayPicks(DayPicks(at(1, 9), {shell.taskKey()}));
    auto plan = *askForPlan(clock.now());
    EXPECT_FALSE(plan.items[0].isPicked);
    EXPECT_FALSE(plan.items[1].isPicked);
    EXPECT_EQ(notch->inputActivations, 0);  // offered on its own

    notch->close();
    model->setDayPicks(DayPicks(at(0, 8), {shell.taskKey()}));
    plan = *askForPlan(clock.now());
    EXPECT_FALSE(plan.items[0].isPicked);
    EXPECT_TRUE(plan.items[1].isPicked);
}

TEST_F(DayPlanTests, NothingToShowIsAToastOnlyWhenTheUserAsked) {
    struct Case {
        std::string name;
        std::function<void(AppModel&, std::optional<Date>)> show;
        std::string symbol;
        std::string title;
    };
    const std::vector<Case> cases{
        {"day plan", [](AppModel& m, std::optional<Date> d) { m.showDayPlan(d); }, "sun.max",
         "Open what you want to work on first"},
        {"week review", [](AppModel& m, std::optional<Date> d) { m.showWeekReview(d); }, "calendar",
         "Nothing to show yet this week"},
    };
    // A task of last week only.
    visit(context("org.gnome.Terminal", "Terminal", "shell"), at(8, 9), 600);
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notch->shown.clear();
        c.show(*model, clock.now());
        scheduler.runUntilIdle();
        EXPECT_TRUE(notch->shown.empty());
        c.show(*model, std::nullopt);
        scheduler.runUntilIdle();
        ASSERT_EQ(notch->shown.size(), 1u);
        EXPECT_EQ(notch->shown[0].content, NotchContent(NotchToast{c.symbol, c.title, std::nullopt}));
        EXPECT_EQ(notch->shown[0].countdown, 3);
        notch->close();
    }
}

TEST_F(DayPlanTests, TheWeekReviewCountsFromTheLocalesFirstWeekdayAndShowsForASessionAlone) {
    // Sunday 2026-03-08: the first day of the week in the United States, the last in France.
    const auto shell = context("org.gnome.Terminal", "Terminal", "shell");
    visit(shell, at(2, 10), 3600);
    journal(JournalEntry::Kind::focus, shell, at(0, 8), 0);  // a session, no time yet
    struct Case {
        std::string locale;
        Duration total;
    };
    for (const auto& c : std::vector<Case>{{"fr_FR", 0}, {"en_US", 3600}}) {
        SCOPED_TRACE(c.locale);
        model.reset();
        clock.setCalendar(Calendar("Europe/Paris", c.locale));
        launch();
        model->showWeekReview(std::nullopt);
        scheduler.runUntilIdle();
        const auto* week = lastShown<WeekSummary>();
        ASSERT_NE(week, nullptr);
        EXPECT_EQ(week->totalFocus, c.total);
        EXPECT_EQ(week->sessions, 1);
        EXPECT_EQ(notch->shown.back().countdown, 30);
        EXPECT_EQ(notch->inputActivations, 0);  // the week card never takes the keyboard
    }
}

} // namespace
} // namespace quenlot
