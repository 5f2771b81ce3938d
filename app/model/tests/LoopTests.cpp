// The loops: every event remembered and stored, idleness reaching the engine, and a new day
// recognised only after a long absence.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::ModelHarness;
using testing::paris;

struct LoopTests : ModelHarness {
    // The user leaves: the next input poll finds two minutes without input.
    void goIdle() {
        desktop.idle.idleSeconds = 120;
        stay(2);
        ASSERT_TRUE(model->isIdle());
    }
    void comeBack() {
        desktop.idle.idleSeconds = 0;
        stay(2);
        ASSERT_FALSE(model->isIdle());
    }
    // A journal line of the day before, for the recap to recall.
    void workedYesterday() {
        JournalEntry entry(JournalEntry::Kind::anchor, testing::context("code", "Code", "engine.cpp"),
                           paris().date(2026, 3, 9, 16, 0), 1800);
        store->insert(entry);
        store->save();
    }
};

TEST_F(LoopTests, KeepsTheThirtyNewestEventsAndStoresAllButIgnoredOnes) {
    auto& m = launch();
    for (int i = 0; i < 31; ++i) {
        m.monitor().events().send(testing::event(clock.now(), "code", "Code", "file " + std::to_string(i)));
        scheduler.runUntilIdle();
    }
    ASSERT_EQ(m.recentEvents().size(), 30u);
    EXPECT_EQ(m.recentEvents().front().windowTitle, "file 30");
    EXPECT_EQ(m.recentEvents().back().windowTitle, "file 1");
    EXPECT_EQ(activityRows(), 31);

    const auto decisions = countLogged("Engine", "Décision");
    m.monitor().events().send(testing::event(clock.now(), "com.quenlot.app", "Quenlot", "Settings"));
    scheduler.runUntilIdle();
    EXPECT_EQ(m.recentEvents().front().bundleID, "com.quenlot.app");
    EXPECT_EQ(activityRows(), 31);
    EXPECT_EQ(countLogged("Engine", "Décision"), decisions);
}

TEST_F(LoopTests, AnEventCarriesTheProjectOfItsDocumentsRoot) {
    desktop.files.addPath("/home/ana/src/quenlot/.git");
    auto& m = launch();
    m.monitor().events().send(testing::event(clock.now(), "org.gnome.gedit", "Text Editor", "timeline.cpp",
                                             "file:///home/ana/src/quenlot/src/timeline.cpp"));
    scheduler.runUntilIdle();
    // The engine made it the foreground with its project.
    ASSERT_TRUE(m.engine().foreground().has_value());
    EXPECT_EQ(m.engine().foreground()->project, "quenlot");
}

struct NewDayCase {
    std::string name;
    Date idleFrom;
    Date back;
    bool questionOnScreen = false;
    bool opensDay;
    bool showsRecap;
    // A window's title that changes by itself while the user is away.
    std::optional<Date> titleChange = std::nullopt;
};

TEST_F(LoopTests, ANewDayOpensOnlyAfterFourHoursAwayAcrossMidnight) {
    const std::vector<NewDayCase> cases{
        {"idle 23:30 to 08:00", paris().date(2026, 3, 10, 23, 30), paris().date(2026, 3, 11, 8, 0), false, true, true},
        {"idle 23:00 to 00:30", paris().date(2026, 3, 10, 23, 0), paris().date(2026, 3, 11, 0, 30), false, false, false},
        {"idle 06:00 to 10:00 the same day", paris().date(2026, 3, 10, 6, 0), paris().date(2026, 3, 10, 10, 0), false,
         false, false},
        {"a question on screen at 08:00", paris().date(2026, 3, 10, 23, 30), paris().date(2026, 3, 11, 8, 0), true,
         true, false},
        {"idle 23:00 to 08:00, a title changing at 01:00", paris().date(2026, 3, 10, 23, 0),
         paris().date(2026, 3, 11, 8, 0), false, true, true, paris().date(2026, 3, 11, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        workedYesterday();
        onboard();
        clock.setWallTime(c.idleFrom - 2);
        auto& m = launch();
        const Date launchPlan = m.dayPlanNotBefore();
        goIdle();
        if (c.titleChange) {
            scheduler.advance(*c.titleChange - clock.now());
            m.monitor().events().send(testing::event(clock.now(), "org.xterm", "XTerm", "01:00 top"));
            scheduler.runUntilIdle();
            EXPECT_TRUE(m.isIdle());
            EXPECT_EQ(m.dayPlanNotBefore(), launchPlan);
        }
        scheduler.advance(c.back - clock.now() - 2);
        if (c.questionOnScreen) {
            notch->show(ResumeQuestion{testing::context("code", "Code", "engine.cpp"), questionReason::Leaving{}},
                        std::nullopt, false, false, 20.0);
        }
        const auto cardsBefore = notch->shown.size();
        comeBack();
        if (c.opensDay) {
            EXPECT_GE(m.dayPlanNotBefore(), c.back + 5);
            EXPECT_LE(m.dayPlanNotBefore(), c.back + 7);
        } else {
            EXPECT_EQ(m.dayPlanNotBefore(), launchPlan);
        }
        const bool recap = notch->shown.size() > cardsBefore && caseName(notch->shown.back().content) == "morning";
        EXPECT_EQ(recap, c.showsRecap);
        EXPECT_EQ(std::ranges::count(notch->shownCases(), "morning"), c.showsRecap ? 1 : 0);
        model.reset();
        scheduler.runUntilIdle();
    }
}

TEST_F(LoopTests, AUserActiveAcrossMidnightOpensNoNewDay) {
    workedYesterday();
    onboard();
    clock.setWallTime(paris().date(2026, 3, 10, 23, 50));
    auto& m = launch();
    const Date launchPlan = m.dayPlanNotBefore();
    stay(20 * 60);
    EXPECT_EQ(m.dayPlanNotBefore(), launchPlan);
    // The day's plan may come; the morning recap may not.
    EXPECT_THAT(notch->shownCases(), ::testing::Not(::testing::Contains("morning")));
}

TEST_F(LoopTests, AMorningLaunchAfterAnEveningOfWorkOpensANewDayAtTheFirstTick) {
    workedYesterday();
    onboard();
    defaults.values.set("lastActive", paris().date(2026, 3, 9, 19, 0));
    auto& m = launch();
    EXPECT_EQ(m.dayPlanNotBefore(), paris().date(2026, 3, 10, 9, 0) + 5);
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"morning"});
}

TEST_F(LoopTests, IdlenessReachesTheEngineAndAStartInTheFutureIsTakenAsNow) {
    auto& m = launch();
    m.idle().changes().send(IdleChange::began(clock.now() + 2));
    scheduler.runUntilIdle();
    EXPECT_TRUE(m.isIdle());
    EXPECT_EQ(m.engine().timeline.idleSince, clock.now());
    stay(30);
    m.idle().changes().send(IdleChange::ended());
    scheduler.runUntilIdle();
    EXPECT_FALSE(m.isIdle());
    EXPECT_FALSE(m.engine().timeline.isIdle());
    ASSERT_EQ(m.engine().timeline.closedIdle.size(), 1u);
    EXPECT_EQ(m.engine().timeline.closedIdle[0].duration(), 30);
}

TEST_F(LoopTests, LastActiveIsWrittenAtMostOnceAMinute) {
    auto& m = make();
    m.markActive();
    stay(30);
    m.markActive();
    EXPECT_EQ(defaults.writesOf("lastActive"), 1);
    stay(31);
    m.markActive();
    EXPECT_EQ(defaults.writesOf("lastActive"), 2);
    EXPECT_EQ(defaults.values.value("lastActive"), platform::DefaultsValue(clock.now()));
}

} // namespace
} // namespace quenlot
