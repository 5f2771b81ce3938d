// The prompts of the time of day (day plan, week review, evening question) with their latches
// and gates, and the screen the notch lives on.
#include "SeededJournal.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace quenlot {
namespace {

using testing::context;
using testing::paris;

// Friday 2026-03-13 in Paris, when the week review and the evening question come.
Date friday(int hour, int minute, int second = 0) { return testing::paris().date(2026, 3, 13, hour, minute, second); }

struct DailyPromptTests : testing::SeededJournal {
    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
    }
    int shownOf(std::string_view kind) const {
        const auto cases = notch->shownCases();
        return static_cast<int>(std::ranges::count(cases, std::string(kind)));
    }
};

struct PromptCase {
    std::string name;
    std::string card;      // what the prompt shows
    std::string latchKey;  // its user-defaults latch
    std::vector<std::string> othersOff;
    Date launchAt;  // shortly before it is due
};

struct GateCase {
    std::string name;
    std::function<void(DailyPromptTests&)> block;
    std::function<void(DailyPromptTests&)> unblock;
};

TEST_F(DailyPromptTests, EachPromptWaitsForItsGateAndShowsOnceWithItsLatchWritten) {
    const std::vector<PromptCase> prompts{
        {"day plan", "dayPlan", "lastDayPlan", {"weekReviewEnabled", "eveningQuestionEnabled"}, friday(9, 0)},
        {"week review", "week", "lastWeekShown", {"dayPlanEnabled", "eveningQuestionEnabled"}, friday(14, 59, 30)},
        {"evening question", "question", "lastEveningAsk", {"dayPlanEnabled", "weekReviewEnabled"},
         friday(18, 29, 30)},
    };
    const std::vector<GateCase> gates{
        {"a breadcrumb on screen",
         [](DailyPromptTests& t) {
             t.notch->show(Breadcrumb{context("code", "Code", "a.cpp — quenlot"), t.clock.now(), std::nullopt, true},
                           std::nullopt, false, false, 8);
         },
         [](DailyPromptTests& t) { t.notch->close(); }},
        {"a pause", [](DailyPromptTests& t) { t.model->pause(t.clock.now() + 3600); },
         [](DailyPromptTests& t) { t.model->pause(std::nullopt); }},
        {"onboarding not done", [](DailyPromptTests& t) { t.model->setHasCompletedOnboarding(false); },
         [](DailyPromptTests& t) { t.model->setHasCompletedOnboarding(true); }},
        {"idle",
         [](DailyPromptTests& t) {
             t.desktop.idle.idleSeconds = 400;
             t.stay(5);
             ASSERT_TRUE(t.model->isIdle());
         },
         [](DailyPromptTests& t) {
             t.desktop.idle.idleSeconds = 0;
             t.work("code", "Code", "a.cpp — quenlot");
         }},
    };
    for (const auto& prompt : prompts) {
        for (const auto& gate : gates) {
            SCOPED_TRACE(prompt.name + " behind " + gate.name);
            model.reset();
            for (const auto* key : {"lastDayPlan", "lastWeekShown", "lastEveningAsk", "lastActive"}) {
                defaults.values.remove(key);
            }
            for (const auto* key : {"dayPlanEnabled", "weekReviewEnabled", "eveningQuestionEnabled"}) {
                defaults.values.set(key, true);
            }
            for (const auto& key : prompt.othersOff) defaults.values.set(key, false);
            defaults.writes.clear();
            onboard();
            store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
            clock.setWallTime(prompt.launchAt);
            visit(context("code", "Code", "a.cpp — quenlot"), friday(8, 0), 1800);
            launch();
            work("code", "Code", "a.cpp — quenlot");
            gate.block(*this);
            stay(45);
            EXPECT_EQ(shownOf(prompt.card), 0);
            EXPECT_EQ(defaults.writesOf(prompt.latchKey), 0);

            gate.unblock(*this);
            stay(45);
            EXPECT_EQ(shownOf(prompt.card), 1);
            EXPECT_EQ(defaults.writesOf(prompt.latchKey), 1);
            notch->close();
            stay(45);
            EXPECT_EQ(shownOf(prompt.card), 1);
        }
    }
}

TEST_F(DailyPromptTests, TheDayPlanWaitsTenSecondsAtLaunchAndItsDaySurvivesARestart) {
    visit(context("code", "Code", "a.cpp — quenlot"), at(1, 10), 1800);
    launch();
    stay(9);
    EXPECT_TRUE(notch->shown.empty());
    stay(1);
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"dayPlan"});
    EXPECT_EQ(*defaults.values.value("lastDayPlan")->date(), clock.now());

    model.reset();
    launch();
    stay(60);
    EXPECT_TRUE(notch->shown.empty());

    model.reset();
    // The next day the morning recap comes first; the plan waits until it has gone.
    clock.setWallTime(at(-1, 9));
    launch();
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"morning"});
    stay(20);
    notch->close();
    stay(1);
    EXPECT_EQ(notch->shownCases(), (std::vector<std::string>{"morning", "dayPlan"}));
}

TEST_F(DailyPromptTests, TheWeekReviewIsDueOnFridayFromThreeOnceAWeekAndTheMenuWritesNoLatch) {
    // A task this week and one the next.
    visit(context("code", "Code", "a.cpp — quenlot"), paris().date(2026, 3, 9, 10), 1800);
    visit(context("code", "Code", "a.cpp — quenlot"), paris().date(2026, 3, 16, 10), 1800);
    launch();
    const auto& cal = paris();
    struct Step {
        std::string name;
        Date at;
        bool shown;
    };
    // Through the menu on Tuesday: shown, but the Friday offer still comes.
    model->showWeekReview(std::nullopt);
    scheduler.runUntilIdle();
    EXPECT_EQ(shownOf("week"), 1);
    EXPECT_EQ(model->lastWeekShown(), std::nullopt);
    const std::vector<Step> steps{
        {"Friday 14:59", cal.date(2026, 3, 13, 14, 59), false},
        {"Friday 15:00", cal.date(2026, 3, 13, 15, 0), true},
        {"Friday 17:00, again", cal.date(2026, 3, 13, 17, 0), false},
        {"Saturday", cal.date(2026, 3, 14, 16, 0), false},
        {"the next Friday", cal.date(2026, 3, 20, 15, 30), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        notch->close();
        const auto before = shownOf("week");
        model->checkWeekReview(step.at);
        scheduler.runUntilIdle();
        EXPECT_EQ(shownOf("week") - before, step.shown ? 1 : 0);
        if (step.shown) {
            EXPECT_EQ(model->lastWeekShown(), step.at);
        }
    }
}

TEST_F(DailyPromptTests, TheEveningQuestionNeedsItsMinuteADayWithATaskAndAWindowInFront) {
    launch();
    model->settings()->setDayPlanEnabled(false);
    const auto& cal = paris();
    const Date early = cal.date(2026, 3, 10, 18, 29);
    const Date onTime = cal.date(2026, 3, 10, 18, 30);

    // No window in front yet, then a window but no task today.
    model->checkEveningQuestion(onTime);
    work("code", "Code", "a.cpp — quenlot");
    model->checkEveningQuestion(onTime);
    // A task yesterday does not count.
    visit(context("code", "Code", "a.cpp — quenlot"), at(1, 10), 1800);
    model->checkEveningQuestion(onTime);
    EXPECT_TRUE(notch->shown.empty());
    EXPECT_EQ(model->lastEveningAsk(), std::nullopt);

    visit(context("code", "Code", "a.cpp — quenlot"), at(0, 8), 1800);
    model->checkEveningQuestion(early);
    scheduler.runUntilIdle();
    EXPECT_TRUE(notch->shown.empty());
    model->checkEveningQuestion(onTime);
    scheduler.runUntilIdle();
    ASSERT_EQ(notch->shownCases(), std::vector<std::string>{"question"});
    const auto& question = std::get<ResumeQuestion>(notch->shown.back().content);
    EXPECT_EQ(question.reason, QuestionReason(questionReason::Evening{}));
    EXPECT_EQ(question.context.title, "a.cpp — quenlot");
    EXPECT_EQ(model->lastEveningAsk(), onTime);
    // The workspace waits for the evening note.
    EXPECT_TRUE(model->pendingSnapshots().contains(question.context.key));

    notch->close();
    model->checkEveningQuestion(onTime + 3600);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.size(), 1u);
}

TEST_F(DailyPromptTests, TheNotchFollowsTheActiveWindowAfterFourSecondsAndALostScreenAtOnce) {
    auto third = platform::fake::FakeScreens::external(3432);
    third.id = "HDMI-1";
    desktop.screens.setScreens(
        {platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external(), third});
    launch();
    const auto onScreen = [&](double x) { model->trackActiveScreen(platform::Rect{x + 100, 100, 800, 600}); };
    Date now = clock.now();
    const auto check = [&](Duration after) {
        now = now + after;
        model->checkScreenChange(now);
    };

    onScreen(0);
    check(0);
    EXPECT_EQ(model->homeScreenID(), "eDP-1");  // no home yet: taken at once

    onScreen(1512);
    check(1);
    check(2);  // 3 s there
    onScreen(0);
    check(1);
    EXPECT_EQ(model->homeScreenID(), "eDP-1");

    onScreen(1512);
    check(1);
    check(2);
    onScreen(3432);  // a third screen starts the wait again
    check(1);
    check(3);
    EXPECT_EQ(model->homeScreenID(), "eDP-1");
    check(1);
    EXPECT_EQ(model->homeScreenID(), "HDMI-1");
    EXPECT_EQ(model->homeScreen()->id, "HDMI-1");

    // The home screen unplugged: the notch moves to the target without waiting.
    onScreen(1512);
    desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external()});
    check(1);
    EXPECT_EQ(model->homeScreenID(), "DP-1");

    // Under the built-in target the home follows the built-in display at once.
    model->settings()->setDisplayTarget(AppSettings::DisplayTarget::builtIn);
    check(1);
    EXPECT_EQ(model->homeScreenID(), "eDP-1");
}

} // namespace
} // namespace quenlot
