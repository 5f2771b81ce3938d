// The notch action dispatcher: each action with its card on the notch, with another card, and
// with nothing shown, over the scripted desktop and virtual time.
#include "ModelHarness.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace quenlot {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing::ModelHarness;

SwitcherTask taskRow(ContextInfo context) {
    SwitcherTask row;
    row.context = std::move(context);
    return row;
}

SwitcherProject projectRow(std::string name, std::string key, ContextInfo lastTask) {
    SwitcherProject row;
    row.name = std::move(name);
    row.key = std::move(key);
    row.lastTask = std::move(lastTask);
    return row;
}

struct ActionTests : ModelHarness {
    AppModel& m() { return *model; }

    void SetUp() override {
        onboard();
        launch();
        // The editor in front is the task; the terminal is a recent one.
        front(4200, "org.gnome.Terminal", "Terminal", "build — zsh");
        front(4100, "code", "Code", "engine.cpp — quenlot");
    }
    ContextInfo editor() const { return *model->engine().foreground(); }
    ContextInfo terminal() const {
        return ContextInfo(testing::event(Date(), "org.gnome.Terminal", "Terminal", "build — zsh", std::nullopt,
                                          std::nullopt, 4200));
    }
    void showOnNotch(NotchContent content) { notch->show(std::move(content), std::nullopt, false, false, std::nullopt); }
    void send(const NotchAction& action) {
        m().handle(action);
        scheduler.runUntilIdle();
    }
    TaskSwitcher switcher() const {
        TaskSwitcher s;
        s.current = taskRow(editor());
        s.recent = {taskRow(terminal())};
        s.projects = {projectRow("Atlas", "atlas", terminal())};
        return s;
    }
    // How often the application's window was raised so far.
    long raises(std::int32_t pid) const {
        const auto log = desktop.windows.log();
        return std::count(log.begin(), log.end(), "raise " + std::to_string(pid * 10));
    }
    std::optional<NotchToast> lastToast() const {
        if (notch->shown.empty()) return std::nullopt;
        const auto* toast = std::get_if<NotchToast>(&notch->shown.back().content);
        return toast ? std::optional(*toast) : std::nullopt;
    }
};

// An action whose card is gone only closes the notch: nothing is recorded, pinned, parked,
// restored or started.
TEST_F(ActionTests, AnActionForACardNoLongerShownOnlyClosesTheNotch) {
    const ParkedDigest::Item item{Uuid::random(), "call the bank", false};
    const std::vector<std::pair<std::string, NotchAction>> actions{
        {"submitNote", action::SubmitNote{"where I was"}},
        {"switchTo", action::SwitchTo{terminal().key}},
        {"restoreTask", action::RestoreTask{editor().key}},
        {"switchToProject", action::SwitchToProject{"atlas"}},
        {"restoreProject", action::RestoreProject{"atlas"}},
        {"pin", action::Pin{terminal().key}},
        {"pinProject", action::PinProject{"atlas"}},
        {"submitPark", action::SubmitPark{"buy milk"}},
        {"toggleThought", action::ToggleThought{item.id}},
        {"toggleDayTask", action::ToggleDayTask{"code"}},
        {"goBack", action::GoBack{}},
        {"snooze", action::Snooze{}},
        {"dismissQuestion", action::DismissQuestion{}},
        {"restoreWorkspace", action::RestoreWorkspace{}},
        {"acceptGentle", action::AcceptGentle{}},
        {"notATask", action::NotATask{}},
        {"partOfTask", action::PartOfTask{}},
        {"confirmDay", action::ConfirmDay{}},
        {"timedOut", action::TimedOut{}},
    };
    ResumeRecord record(editor(), "tests", clock.now() - 60, clock.now() - 60, WorkspaceSnapshot::empty(),
                        ResumeRecord::Kind::leaving);
    store->insert(record);
    store->save();
    // The park card for the question's actions, the toast for the rest: neither is their card.
    for (const bool withCard : {true, false}) {
        for (const auto& [name, action] : actions) {
            SCOPED_TRACE(name + (withCard ? " over another card" : " over nothing"));
            notch->shown.clear();
            if (withCard) {
                const bool forQuestion = name == "submitNote" || name == "dismissQuestion";
                if (forQuestion) showOnNotch(ParkPrompt{editor()});
                else showOnNotch(NotchToast{"checkmark", "Saved", std::nullopt});
            }
            const auto stats = m().reminderStats();
            const int closes = notch->closes;
            const int thoughts = count("ParkedThought");
            const auto log = desktop.windows.log().size();
            const auto shown = notch->shown.size();
            send(action);
            EXPECT_EQ(notch->closes, closes + 1);
            EXPECT_EQ(notch->model().content(), std::nullopt);
            EXPECT_EQ(notch->shown.size(), shown);
            EXPECT_EQ(m().reminderStats(), stats);
            EXPECT_EQ(count("ParkedThought"), thoughts);
            EXPECT_EQ(desktop.windows.log().size(), log);
            EXPECT_FALSE(m().isTaskPinned());
            EXPECT_EQ(m().dayPicks(), std::nullopt);
            EXPECT_EQ(m().lastRestoreReport(), std::nullopt);
            EXPECT_EQ(m().settings()->sensitivity(), Sensitivity::balanced);
            EXPECT_TRUE(m().settings()->notTaskKeys().isEmpty());
            EXPECT_EQ(m().dismissalsToday().count, 0);
        }
    }
}

TEST_F(ActionTests, ActionsForAnyCardActOnWhateverIsShown) {
    showOnNotch(NotchToast{"checkmark", "Saved", std::nullopt});
    send(action::ActivateInput{});
    EXPECT_EQ(notch->inputActivations, 1);
    EXPECT_NE(notch->model().content(), std::nullopt);

    // A stale "Start Focus" from a closed switcher still starts a session, over the newer card.
    send(action::StartFocus{});
    ASSERT_TRUE(m().focusSession().has_value());
    EXPECT_EQ(m().focusSession()->context, editor());
    send(action::StopFocus{});
    EXPECT_EQ(m().focusSession(), std::nullopt);

    send(action::Acknowledge{});
    EXPECT_EQ(notch->model().content(), std::nullopt);
}

TEST_F(ActionTests, PinningFromTheSwitcherBringsTheTaskForwardUnlessItIsInFront) {
    showOnNotch(switcher());
    const long editorRaises = raises(4100);
    send(action::Pin{editor().key});
    EXPECT_TRUE(m().isTaskPinned());
    EXPECT_EQ(m().engine().anchor()->key, editor().key);
    EXPECT_EQ(raises(4100), editorRaises);
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(lastToast()->title, "Pinned as your task");

    showOnNotch(switcher());
    const long terminalRaises = raises(4200);
    send(action::Pin{terminal().key});
    EXPECT_EQ(m().engine().anchor()->key, terminal().key);
    EXPECT_EQ(raises(4200), terminalRaises + 1);

    // A key the switcher does not hold pins nothing.
    showOnNotch(switcher());
    const int closes = notch->closes;
    send(action::Pin{ContextKey("org.gnome.gedit")});
    EXPECT_EQ(notch->closes, closes + 1);
    EXPECT_EQ(m().engine().anchor()->key, terminal().key);
}

TEST_F(ActionTests, PinningAProjectAlwaysBringsItsLastTaskForward) {
    TaskSwitcher s = switcher();
    s.projects = {projectRow("Quenlot", "quenlot", editor())};
    showOnNotch(s);
    const long before = raises(4100);
    send(action::PinProject{"quenlot"});
    EXPECT_TRUE(m().isTaskPinned());
    EXPECT_EQ(m().engine().anchor()->key, editor().key);
    EXPECT_EQ(raises(4100), before + 1);
}

TEST_F(ActionTests, SwitchingGoesBackToTheTaskOrTheProjectFound) {
    const long before = raises(4200);
    showOnNotch(switcher());
    send(action::SwitchTo{terminal().key});
    EXPECT_EQ(raises(4200), before + 1);
    EXPECT_EQ(notch->model().content(), std::nullopt);

    showOnNotch(switcher());
    send(action::SwitchToProject{"atlas"});
    EXPECT_EQ(raises(4200), before + 2);
}

TEST_F(ActionTests, RestoresFindTheNewestRecordOrTheProjectsWorkspace) {
    // The key's newest record, though the key is not in the switcher.
    ContextInfo notes = testing::context("org.gnome.gedit", "Text Editor", "notes.txt");
    ResumeRecord record(notes, "draft", clock.now() - 60, clock.now() - 60, WorkspaceSnapshot::empty(),
                        ResumeRecord::Kind::leaving);
    store->insert(record);
    store->save();
    showOnNotch(switcher());
    send(action::RestoreTask{notes.key});
    EXPECT_NE(m().lastRestoreReport(), std::nullopt);

    // A project with neither a stored workspace nor a record of its last task: nothing.
    TaskSwitcher s = switcher();
    s.projects = {projectRow("Atlas", "atlas", editor())};
    const auto before = m().lastRestoreReport();
    showOnNotch(s);
    stay(5);
    send(action::RestoreProject{"atlas"});
    EXPECT_EQ(m().lastRestoreReport(), before);

    // With a stored workspace it is restored.
    store->saveProjectState("Atlas", WorkspaceSnapshot::empty(), clock.now());
    showOnNotch(s);
    stay(5);
    send(action::RestoreProject{"atlas"});
    ASSERT_NE(m().lastRestoreReport(), std::nullopt);
    EXPECT_NE(m().lastRestoreReport(), before);
}

TEST_F(ActionTests, ADayPlanKeepsAtMostThreePicks) {
    DayPlan plan;
    for (const char* id : {"a", "b", "c", "d"}) plan.items.push_back({id, id, "", std::nullopt, std::string(id) != "d"});
    showOnNotch(plan);
    send(action::ToggleDayTask{"d"});
    EXPECT_EQ(std::get<DayPlan>(*notch->model().content()), plan);
    send(action::ToggleDayTask{"b"});
    EXPECT_EQ(std::get<DayPlan>(*notch->model().content()).pickedCount(), 2);
    send(action::ToggleDayTask{"d"});
    const auto after = std::get<DayPlan>(*notch->model().content());
    EXPECT_TRUE(after.items[3].isPicked);
    EXPECT_FALSE(after.items[1].isPicked);
    send(action::ToggleDayTask{"nothing"});
    EXPECT_EQ(std::get<DayPlan>(*notch->model().content()), after);

    send(action::ConfirmDay{});
    ASSERT_TRUE(m().dayPicks().has_value());
    EXPECT_THAT(m().dayPicks()->taskKeys, ElementsAre("a", "c", "d"));
    EXPECT_EQ(m().engine().dayTaskKeys, (ContextEngine::StringSet{"a", "c", "d"}));
    EXPECT_EQ(defaults.writesOf(AppModel::Keys::dayPicks), 1);
}

TEST_F(ActionTests, ConfirmingAnEmptyDayStillSetsTheDay) {
    showOnNotch(DayPlan{{{"a", "a", "", std::nullopt, false}}});
    send(action::ConfirmDay{});
    ASSERT_TRUE(m().dayPicks().has_value());
    EXPECT_TRUE(m().dayPicks()->taskKeys.empty());
    EXPECT_EQ(m().dayPicks()->day, clock.now());
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(*lastToast(),
              (NotchToast{"sun.max.fill", "Your day is set", "Reminders are on for these tasks until tonight."}));
    EXPECT_EQ(notch->shown.back().countdown, 3);
}

TEST_F(ActionTests, BreadcrumbAnswersAreCountedExceptOnTheSampleReminder) {
    const ContextInfo sample = testing::context("com.quenlot.app", "Quenlot", "This is how a reminder looks");
    showOnNotch(Breadcrumb{sample, clock.now() - 240, std::nullopt, false});
    send(action::GoBack{});
    EXPECT_EQ(m().reminderStats().allTime, ReminderStats::Tally{});
    EXPECT_EQ(notch->model().content(), std::nullopt);

    showOnNotch(Breadcrumb{sample, clock.now() - 240, std::nullopt, false});
    send(action::Snooze{});
    EXPECT_EQ(m().reminderStats().allTime.notNow, 0);
    EXPECT_EQ(m().dismissalsToday().count, 1);

    showOnNotch(Breadcrumb{terminal(), clock.now() - 90, std::nullopt, true});
    send(action::Snooze{});
    EXPECT_EQ(m().reminderStats().allTime.notNow, 1);
    EXPECT_EQ(m().dismissalsToday().count, 2);
    EXPECT_EQ(m().engine().drift.dismissals.at(terminal().key), 1);

    const long before = raises(4200);
    showOnNotch(Breadcrumb{terminal(), clock.now() - 90, std::nullopt, true});
    send(action::GoBack{});
    EXPECT_EQ(m().reminderStats().allTime.wentBack, 1);
    EXPECT_EQ(raises(4200), before + 1);
}

TEST_F(ActionTests, GoingBackFromAnOfferOrARecap) {
    const long before = raises(4200);
    showOnNotch(ResumeOffer{terminal(), "tests", clock.now(), WorkspaceSnapshot::empty(), true, OfferReason::returned});
    send(action::GoBack{});
    EXPECT_EQ(raises(4200), before + 1);

    // A recap without a task leads nowhere.
    const auto log = desktop.windows.log().size();
    MorningRecap recap;
    showOnNotch(recap);
    send(action::GoBack{});
    EXPECT_EQ(notch->model().content(), std::nullopt);
    EXPECT_EQ(desktop.windows.log().size(), log);

    showOnNotch(recap);
    send(action::RestoreWorkspace{});
    EXPECT_NE(m().lastRestoreReport(), std::nullopt);
}

TEST_F(ActionTests, TheGentleSuggestionIsAcceptedOnlyWhileShown) {
    showOnNotch(GentleSuggestion{});
    send(action::AcceptGentle{});
    EXPECT_EQ(m().settings()->sensitivity(), Sensitivity::gentle);
    EXPECT_EQ(notch->model().content(), std::nullopt);
}

TEST_F(ActionTests, NotATaskAppliesToTheSwitchersCurrentTask) {
    showOnNotch(switcher());
    send(action::NotATask{});
    EXPECT_EQ(m().settings()->notTaskKeys(), QStringList{"code"});

    TaskSwitcher empty;
    showOnNotch(empty);
    send(action::NotATask{});
    EXPECT_EQ(m().settings()->notTaskKeys(), QStringList{"code"});
    EXPECT_EQ(notch->model().content(), std::nullopt);
}

TEST_F(ActionTests, QuestionsEndThroughTheirAnswer) {
    for (const NotchAction& action : {NotchAction(action::SubmitNote{"half way"}), NotchAction(action::DismissQuestion{}),
                                      NotchAction(action::TimedOut{})}) {
        showOnNotch(ResumeQuestion{editor(), questionReason::Leaving{}});
        send(action);
        EXPECT_EQ(notch->model().content(), std::nullopt) << caseName(action);
    }
}

} // namespace
} // namespace quenlot
