// The task switcher shown on hover: its rows from a seeded week of journal lines, the current
// task with its live focus time, and the rules that keep it from replacing anything.
#include "SeededJournal.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using testing::context;
using testing::paris;

struct SwitcherTests : testing::SeededJournal {
    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        onboard();
        // The morning's day plan would take the notch.
        defaults.values.set("dayPlanEnabled", false);
    }
    void hover() {
        notch->hoverSensor().onHover(hoveredScreen());
        scheduler.runUntilIdle();
    }
    const TaskSwitcher& shownSwitcher() const {
        const auto* switcher = lastShown<TaskSwitcher>();
        EXPECT_NE(switcher, nullptr);
        static const TaskSwitcher none;
        return switcher ? *switcher : none;
    }
    static std::vector<std::string> titles(const std::vector<SwitcherTask>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.context.title);
        return out;
    }
};

TEST_F(SwitcherTests, AWeekOfVisitsGivesProjectRowsMergedByNameAndTwoTaskRowsBesideThem) {
    // Current project Quenlot: its other file stays a task row. Four other projects, one of them
    // seen under two spellings, and three tasks without a project.
    const auto alphaOld = context("code", "Code", "a.cpp — Alpha");
    const auto alphaNew = context("code", "Code", "b.cpp — alpha");
    const auto beta = context("code", "Code", "c.cpp — Beta");
    visit(alphaOld, at(0, 8, 0), 1200);
    visit(alphaNew, at(0, 8, 30), 600);
    visit(context("code", "Code", "util.cpp — Quenlot"), at(0, 7, 0), 300);
    visit(beta, at(1, 15), 900);
    visit(context("code", "Code", "d.cpp — Gamma"), at(2, 15), 900);
    visit(context("org.gnome.Terminal", "Terminal", "ana@desk: ~"), at(2, 10), 900);
    visit(context("code", "Code", "e.cpp — Delta"), at(3, 15), 900);
    visit(context("org.inkscape.Inkscape", "Inkscape", "logo.svg"), at(4, 10), 900);
    visit(context("code", "Code", "old.cpp — Omega"), at(8, 10), 900);  // beyond the week
    const auto main = context("code", "Code", "main.cpp — Quenlot");
    visit(main, at(0, 6), 900);
    note(beta, "Wire the parser", at(1, 16), oneWindow(at(1, 16)));
    ParkedThought open("Call the bank", at(0, 8), std::nullopt);
    ParkedThought done("Buy milk", at(0, 8), std::nullopt);
    store->insert(open);
    store->insert(done);
    store->save();
    store->setThoughtDone(done.uuid, true, at(0, 8, 5));

    launch();
    work("code", "Code", "main.cpp — Quenlot");
    stay(300);
    hover();

    const auto& s = shownSwitcher();
    ASSERT_TRUE(s.current.has_value());
    EXPECT_EQ(s.current->context.title, "main.cpp — Quenlot");
    EXPECT_EQ(s.current->lastSeen, std::nullopt);
    // The journal's 900 s of today plus the 300 s of the running visit.
    EXPECT_DOUBLE_EQ(s.current->focusToday, 1200);
    EXPECT_EQ(s.currentProject, "Quenlot");

    ASSERT_EQ(s.projects.size(), 3u);
    EXPECT_EQ(s.projects[0].name, "alpha");  // as resolved for the more recent task
    EXPECT_EQ(s.projects[0].key, "alpha");
    EXPECT_EQ(s.projects[0].lastTask.key, alphaNew.key);
    EXPECT_DOUBLE_EQ(s.projects[0].focusToday, 1800);
    EXPECT_EQ(s.projects[1].name, "Beta");
    EXPECT_EQ(s.projects[1].note, "Wire the parser");
    EXPECT_TRUE(s.projects[1].canRestore);
    EXPECT_EQ(s.projects[2].name, "Gamma");
    EXPECT_FALSE(s.projects[2].canRestore);

    EXPECT_THAT(titles(s.recent), ElementsAre("util.cpp — Quenlot", "ana@desk: ~"));
    EXPECT_EQ(s.recent[0].lastSeen, at(0, 7, 5));
    EXPECT_EQ(s.parkedCount, 1);
    EXPECT_EQ(s.focusMinutes, model->settings()->focusMinutes());
    EXPECT_FALSE(s.isPinned);
    EXPECT_FALSE(s.isDayTask);
    EXPECT_EQ(notch->shown.back().countdown, std::nullopt);
    EXPECT_TRUE(model->tour().hovered);
}

TEST_F(SwitcherTests, WithoutProjectsFourTaskRowsShowAndRestoreNeedsAWorkspaceAndTheSetting) {
    const std::vector<ContextInfo> tasks{
        context("org.gnome.Terminal", "Terminal", "one"), context("org.gnome.Terminal", "Terminal", "two"),
        context("org.gnome.Terminal", "Terminal", "three"), context("org.gnome.Terminal", "Terminal", "four"),
        context("org.gnome.Terminal", "Terminal", "five")};
    for (std::size_t i = 0; i < tasks.size(); ++i) visit(tasks[i], at(1, 10 + static_cast<int>(i)), 600);
    note(tasks[4], "with windows", at(1, 16), oneWindow(at(1, 16)));
    note(tasks[3], "nothing open", at(1, 16));

    launch();
    hover();
    auto s = shownSwitcher();
    EXPECT_EQ(s.current, std::nullopt);
    EXPECT_EQ(s.currentProject, std::nullopt);
    EXPECT_THAT(titles(s.recent), ElementsAre("five", "four", "three", "two"));
    EXPECT_TRUE(s.recent[0].canRestore);
    EXPECT_FALSE(s.recent[1].canRestore);
    EXPECT_EQ(s.recent[1].note, "nothing open");

    notch->close();
    model->settings()->setOfferRestore(false);
    hover();
    EXPECT_FALSE(shownSwitcher().recent[0].canRestore);
}

TEST_F(SwitcherTests, HoveringShowsNothingBeforeOnboardingOverACardOrWithTheSwitcherOff) {
    defaults.values.set(AppModel::Keys::hasCompletedOnboarding, false);
    launch();
    hover();
    EXPECT_TRUE(notch->shown.empty());

    model->setHasCompletedOnboarding(true);
    notch->show(NotchToast{"checkmark", "Saved", std::nullopt}, std::nullopt, false, false, 2);
    hover();
    EXPECT_EQ(notch->shown.size(), 1u);

    notch->close();
    model->settings()->setSwitcherOnHover(false);
    hover();
    EXPECT_EQ(notch->shown.size(), 1u);
    EXPECT_FALSE(model->tour().hovered);
}

TEST_F(SwitcherTests, APendingDriftHintShowsAsABreadcrumbOnceThenTheSwitcherFollows) {
    launch();
    const auto task = context("code", "Code", "engine.cpp — quenlot");
    model->apply({decision::DriftHint{task, clock.now() - 30}});
    ASSERT_TRUE(model->driftHint().has_value());
    // The hint shows even with the switcher off.
    model->settings()->setSwitcherOnHover(false);
    hover();
    ASSERT_EQ(notch->shownCases(), std::vector<std::string>{"breadcrumb"});
    EXPECT_EQ(notch->shown.back().countdown, 8);
    EXPECT_EQ(std::get<Breadcrumb>(notch->shown.back().content).anchor, task);
    EXPECT_EQ(model->driftHint(), std::nullopt);
    EXPECT_EQ(model->reminderStats().allTime.shown, 1);
    EXPECT_EQ(notch->lastCompact(), std::nullopt);
    EXPECT_FALSE(model->tour().hovered);

    notch->close();
    model->settings()->setSwitcherOnHover(true);
    hover();
    EXPECT_EQ(notch->shownCases(), (std::vector<std::string>{"breadcrumb", "switcher"}));
    EXPECT_EQ(model->reminderStats().allTime.shown, 1);
}

TEST_F(SwitcherTests, APinnedTaskIsTheCurrentRowAndTodaysPickCountsOnlyUnpinned) {
    launch();
    work("code", "Code", "engine.cpp — quenlot");
    stay(400);
    ASSERT_TRUE(model->anchor().has_value());
    const auto taskKey = model->anchor()->taskKey();
    model->setDayPicks(DayPicks(clock.now(), {taskKey}));
    stay(1);
    hover();
    EXPECT_TRUE(shownSwitcher().isDayTask);

    notch->close();
    // What the pin operation does to the engine.
    auto& engine = const_cast<ContextEngine&>(model->engine());
    model->apply(engine.pin(*model->anchor()));
    work("org.gnome.Terminal", "Terminal", "ana@desk: ~");
    hover();
    const auto& s = shownSwitcher();
    ASSERT_TRUE(s.current.has_value());
    EXPECT_EQ(s.current->context.title, "engine.cpp — quenlot");
    EXPECT_TRUE(s.isPinned);
    EXPECT_FALSE(s.isDayTask);
}

TEST_F(SwitcherTests, ADocumentWhoseRootIsNotKnownShowsWithoutItsProjectUntilTheLookupAnswers) {
    desktop.files.addPath("/home/ana/src/zeta/.git");
    visit(context("org.gnome.gedit", "Text Editor", "notes.md", "file:///home/ana/src/zeta/docs/notes.md"), at(1, 10),
          600);
    launch();
    notch->hoverSensor().onHover(hoveredScreen());  // built at once, before the walk answers
    EXPECT_TRUE(shownSwitcher().projects.empty());
    EXPECT_THAT(titles(shownSwitcher().recent), ElementsAre("notes.md"));

    scheduler.runUntilIdle();
    notch->close();
    hover();
    ASSERT_EQ(shownSwitcher().projects.size(), 1u);
    EXPECT_EQ(shownSwitcher().projects[0].name, "zeta");
    EXPECT_TRUE(shownSwitcher().recent.empty());
}

} // namespace
} // namespace quenlot
