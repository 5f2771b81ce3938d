#include "MonitorTesting.h"

#include "sensing/IdleMonitor.h"

#include "platform/fake/FakeDesktop.h"

#include <gmock/gmock.h>

#include <charconv>
#include <sstream>

namespace quenlot {
namespace {

using ::testing::ElementsAre;

struct IdleMonitorTests : testing::VirtualTime {
    std::vector<IdleChange> received;
    platform::fake::FakeIdleSession session;
    std::unique_ptr<IdleMonitor> monitor;

    void start(double threshold) {
        monitor = std::make_unique<IdleMonitor>(session, scheduler, threshold, logger());
        platform::detach(testing::collect(monitor->changes(), received));
        monitor->start();
        scheduler.runUntilIdle();  // the first poll, at once
    }

    // One step of a script: "idle N" lets the next poll (two seconds on) read N seconds
    // without input; "lock", "unlock", "sleep", "wake", "away", "back" are the session's
    // notifications; "threshold N" changes the threshold; "unreadable" makes the idle time
    // unreadable from the next poll on.
    void perform(const std::string& action) {
        std::istringstream words(action);
        std::string verb;
        double value = 0;
        words >> verb >> value;
        if (verb == "idle") {
            session.idleSeconds = value;
            scheduler.advance(2);
        } else if (verb == "unreadable") {
            session.idleSeconds = std::nullopt;
            scheduler.advance(2);
        } else if (verb == "threshold") {
            monitor->setThreshold(value);
        } else if (verb == "lock") session.lock();
        else if (verb == "unlock") session.unlock();
        else if (verb == "sleep") session.sleep();
        else if (verb == "wake") session.wake();
        else if (verb == "away") session.switchAway();
        else if (verb == "back") session.switchBack();
        else FAIL() << "unknown action " << action;
        scheduler.runUntilIdle();
    }

    // "began-60" is a `began` whose `since` lies 60 s before now; "ended" is `ended`.
    IdleChange expected(const std::string& text) const {
        if (text == "ended") return IdleChange::ended();
        double ago = 0;
        const std::string_view digits = std::string_view(text).substr(std::string_view("began-").size());
        std::from_chars(digits.data(), digits.data() + digits.size(), ago);
        return IdleChange::began(clock.now() - ago);
    }
};

struct Step {
    std::string action;
    std::vector<std::string> published;
};

struct Script {
    std::string name;
    std::vector<Step> steps;
};

TEST_F(IdleMonitorTests, PublishesOnlyTheFlipsOfTheMergedAwayState) {
    const std::vector<Script> scripts{
        {"input idle crossing the threshold",
         {{"idle 30", {}}, {"idle 59.5", {}}, {"idle 60", {"began-60"}}, {"idle 62", {}}, {"idle 1", {"ended"}}}},
        {"locked while already idle for input",
         {{"idle 75", {"began-75"}}, {"lock", {}}, {"unlock", {}}, {"idle 0.5", {"ended"}}}},
        {"locked and unlocked before the threshold",
         {{"idle 5", {}}, {"lock", {"began-0"}}, {"idle 30", {}}, {"unlock", {"ended"}}}},
        {"locked for longer than the threshold",
         {{"lock", {"began-0"}}, {"idle 61", {}}, {"idle 63", {}}, {"unlock", {}}, {"idle 0.2", {"ended"}}}},
        {"sleep and wake", {{"sleep", {"began-0"}}, {"wake", {"ended"}}}},
        {"a session switch away and back", {{"away", {"began-0"}}, {"back", {"ended"}}}},
        {"asleep and locked: only the last reason to clear ends the absence",
         {{"sleep", {"began-0"}}, {"lock", {}}, {"wake", {}}, {"unlock", {"ended"}}}},
        {"duplicate and unmatched notifications",
         {{"unlock", {}}, {"wake", {}}, {"back", {}}, {"lock", {"began-0"}}, {"lock", {}}, {"unlock", {"ended"}},
          {"unlock", {}}}},
        {"a lowered threshold counts at the next poll",
         {{"idle 30", {}}, {"threshold 20", {}}, {"idle 32", {"began-32"}}, {"threshold 40", {}},
          {"idle 34", {"ended"}}}},
        {"an unreadable idle time keeps missing input as it was",
         {{"unreadable", {}}, {"lock", {"began-0"}}, {"unlock", {"ended"}}, {"idle 61", {"began-61"}},
          {"unreadable", {}}, {"idle 0", {"ended"}}}},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        received.clear();
        session.idleSeconds = 0.0;
        start(60);
        EXPECT_TRUE(testing::take(received).empty());
        for (const auto& step : script.steps) {
            SCOPED_TRACE(step.action);
            perform(step.action);
            std::vector<IdleChange> want;
            for (const auto& text : step.published) want.push_back(expected(text));
            EXPECT_EQ(testing::take(received), want);
        }
        monitor.reset();
        scheduler.runUntilIdle();
    }
}

TEST_F(IdleMonitorTests, TheFirstPollIsImmediateThenEveryTwoSecondsAndEachFlipIsLogged) {
    session.idleSeconds = 300.0;
    const Date startedAt = clock.now();
    start(120);
    EXPECT_THAT(testing::take(received), ElementsAre(IdleChange::began(startedAt - 300)));

    session.idleSeconds = 0.0;
    scheduler.advance(1.9);
    EXPECT_TRUE(received.empty());
    scheduler.advance(0.1);
    scheduler.runUntilIdle();
    EXPECT_THAT(testing::take(received), ElementsAre(IdleChange::ended()));
    EXPECT_THAT(logLines(), ElementsAre("info Inactivité : début", "info Inactivité : fin"));

    // The poll is the monitor's own: it stops with it.
    monitor.reset();
    scheduler.runUntilIdle();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    session.lock();  // nobody listens any more
}

TEST(IdleChange, BeganValuesAreEqualByTheirInstantOnly) {
    EXPECT_EQ(IdleChange::began(Date(5)), IdleChange::began(Date(5)));
    EXPECT_NE(IdleChange::began(Date(5)), IdleChange::began(Date(6)));
    EXPECT_NE(IdleChange::began(Date(5)), IdleChange::ended());
    EXPECT_EQ(IdleChange::ended(), IdleChange::ended());
}

} // namespace
} // namespace quenlot
