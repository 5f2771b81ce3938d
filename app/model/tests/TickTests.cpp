// The per-tick work: the settings reaching the engine (shorter delays in a focus session), the
// relatedness check, the focus session's countdown and journal, and the cadences on the
// monotonic clock.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::ModelHarness;

struct TickTests : ModelHarness {
    AppModel& m() { return *model; }

    // An editor in front, then the user stays on it.
    void work(std::int32_t pid, const std::string& bundleID, const std::string& title) {
        m().monitor().events().send(testing::event(clock.now(), bundleID, bundleID, title, std::nullopt, std::nullopt, pid));
        scheduler.runUntilIdle();
    }
    void launchLongAfterFirstUse() {
        // Past the first day, whose caps would hide the presets' values.
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
        launch();
    }
};

struct CapsCase {
    std::string name;
    std::function<void(AppSettings&)> configure;
    Thresholds withoutSession;
    Thresholds withSession;
};

Thresholds capped(Thresholds t, Duration focusMin, Duration distraction, Duration absence, Duration snooze,
                  Duration cooldown) {
    t.focusMinDuration = focusMin;
    t.distractionDelay = distraction;
    t.absenceDelay = absence;
    t.snoozeDuration = snooze;
    t.cooldown = cooldown;
    return t;
}

TEST_F(TickTests, AFocusSessionShortensFiveThresholdsToTheirCaps) {
    const auto balanced = Thresholds::forSensitivity(Sensitivity::balanced, 15 * 60);
    const auto strict = Thresholds::forSensitivity(Sensitivity::strict, 15 * 60);
    const std::vector<CapsCase> cases{
        {"balanced", [](AppSettings&) {}, balanced, capped(balanced, 60, 60, 360, 300, 300)},
        {"strict", [](AppSettings& s) { s.setSensitivity(Sensitivity::strict); }, strict,
         capped(strict, 60, strict.distractionDelay, strict.absenceDelay, strict.snoozeDuration, strict.cooldown)},
        {"presentation", [](AppSettings& s) { s.setDemoMode(true); }, Thresholds::presentation(),
         Thresholds::presentation()},
    };
    ASSERT_EQ(balanced.focusMinDuration, 180);
    ASSERT_LE(strict.distractionDelay, 60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        launchLongAfterFirstUse();
        c.configure(*m().settings());
        stay(1);
        EXPECT_EQ(m().engine().thresholds, c.withoutSession);
        work(4000, "code", "engine.cpp");
        m().startFocusSession(25);
        stay(1);
        EXPECT_EQ(m().engine().thresholds, c.withSession);
        EXPECT_EQ(m().idle().threshold(), c.withSession.idleThreshold);
        m().stopFocusSession();
        stay(1);
        EXPECT_EQ(m().engine().thresholds, c.withoutSession);
    }
}

TEST_F(TickTests, ThresholdsAreReplacedAndLoggedOnlyWhenTheyChange) {
    launchLongAfterFirstUse();
    const auto updates = [&] { return countLogged("Engine", "Seuils mis à jour"); };
    stay(10);
    EXPECT_EQ(updates(), 0u);
    work(4000, "code", "engine.cpp");
    m().startFocusSession(25);
    stay(10);
    EXPECT_EQ(updates(), 1u);
    EXPECT_THAT(logged("Engine"), ::testing::Contains("Seuils mis à jour (présentation : false)"));
    m().stopFocusSession();
    stay(10);
    EXPECT_EQ(updates(), 2u);
}

TEST_F(TickTests, MinutesLeftRoundUpAndTheJournalFollowsTheSessionEveryFifteenSeconds) {
    launchLongAfterFirstUse();
    work(4000, "code", "engine.cpp");
    // Started a fifth of a second after a tick: the ticks fall 0.8 s into each second of it.
    stay(0.2);
    const Date start = clock.now();
    m().startFocusSession(10);
    const auto duration = [&] {
        const auto visits = store->journalVisits(start, start + 1, JournalEntry::Kind::focus);
        return visits.empty() ? -1.0 : visits.front().duration;
    };
    stay(0.8);
    EXPECT_EQ(m().focusMinutesLeft(), 10);  // 599.2 s left
    stay(59);
    EXPECT_EQ(m().focusMinutesLeft(), 10);  // 540.2 s
    stay(1);
    EXPECT_EQ(m().focusMinutesLeft(), 9);  // 539.2 s

    // Whole seconds since the start: written at 0 (the first tick), then at 15, 30, ...
    // The tick 60.8 s in wrote the active time until then.
    EXPECT_NEAR(duration(), 60.8, 1e-6);
    stay(14);
    EXPECT_NEAR(duration(), 60.8, 1e-6);  // 74.8 s in
    stay(1);
    EXPECT_NEAR(duration(), 75.8, 1e-6);

    stay(600);
    EXPECT_EQ(m().focusSession(), std::nullopt);
    EXPECT_EQ(m().focusMinutesLeft(), std::nullopt);
}

// A quit (SIGTERM, SIGHUP, "Quit", the session's end) takes the model down: the focus session
// running then ends as stopping it would, with its time up to the quit between two of its 15 s
// marks, or no line under a minute.
TEST_F(TickTests, AQuitEndsTheFocusSessionAsStoppingItDoes) {
    struct Case {
        std::string name;
        Duration worked;
        // The process stopped that long before the quit ended it.
        Duration stopped;
        std::optional<Duration> stored;
    };
    const std::vector<Case> cases{
        {"80 s, five after a mark", 80, 0, 80},
        {"20 s", 20, 0, std::nullopt},
        {"59.5 s", 59.5, 0, std::nullopt},
        // Away from the last look, at the tick 0.2 s before the stop.
        {"80 s, then stopped an hour", 80, 3600, 79.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
        launchLongAfterFirstUse();
        work(4000, "code", "engine.cpp");
        stay(0.2);
        const Date start = clock.now();
        m().startFocusSession(25);
        stay(c.worked);
        clock.advance(c.stopped);
        model.reset();
        scheduler.runUntilIdle();

        const auto visits = store->journalVisits(start, start + 1, JournalEntry::Kind::focus);
        if (!c.stored) {
            EXPECT_TRUE(visits.empty()) << visits.front().duration;
            continue;
        }
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_NEAR(visits.front().duration, *c.stored, 1e-6);
    }
}

TEST_F(TickTests, AWindowKeptBesideTheTaskIsAskedAboutOnceAfterFifteenSeconds) {
    languageModel.setAvailability(platform::LanguageModelAvailability::available);
    languageModel.answer(true, 0.5);
    languageModel.answer(false, 0.5);
    launchLongAfterFirstUse();
    m().setFocusModeDeclares(true);
    work(4000, "code", "engine.cpp — quenlot");
    stay(200);
    ASSERT_TRUE(m().anchor().has_value());
    const auto taskKey = m().anchor()->taskKey();
    const auto requests = [&] {
        std::size_t n = 0;
        for (const auto& session : languageModel.sessions()) n += session->requests.size();
        return n;
    };

    // The watch starts at the tick after the switch.
    work(4100, "org.inkscape.Inkscape", "logo.svg");
    stay(1);
    EXPECT_EQ(m().relatednessCandidate(), taskKey + "|org.inkscape.Inkscape");
    stay(13);
    // Replaced before its fifteen seconds: not asked; the new pair starts its own wait.
    work(4200, "org.gimp.GIMP", "photo.xcf");
    stay(15);
    EXPECT_EQ(requests(), 0u);
    stay(1);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(m().askedRelated(), std::set<std::string>{taskKey + "|org.gimp.GIMP"});
    EXPECT_EQ(m().relatednessCandidate(), std::nullopt);
    stay(1);
    EXPECT_THAT(logged("Intelligence"), ::testing::Contains("Lié à la tâche par Apple Intelligence : photo.xcf"));
    EXPECT_TRUE(m().engine().related.at(taskKey).contains("org.gimp.GIMP"));

    // A no is final for the run, also after a return to that window.
    work(4100, "org.inkscape.Inkscape", "logo.svg");
    stay(16);
    EXPECT_EQ(requests(), 2u);
    work(4200, "org.gimp.GIMP", "photo.xcf");
    stay(20);
    work(4100, "org.inkscape.Inkscape", "logo.svg");
    stay(20);
    EXPECT_EQ(requests(), 2u);

    // With suggestions off nothing is watched.
    m().settings()->setAiSuggestionsEnabled(false);
    work(4300, "org.kde.krita", "sketch.kra");
    stay(30);
    EXPECT_EQ(m().relatednessCandidate(), std::nullopt);
    EXPECT_EQ(requests(), 2u);
}

TEST_F(TickTests, SettingsReachTheEngineAndTheNotchEveryTick) {
    launch();
    m().settings()->setNotTaskKeys({"site:news.example.com"});
    m().settings()->setDistractionHosts({"videos.example.com"});
    m().setDayPicks(DayPicks(clock.now() - 86400, {"project:quenlot"}));
    m().pause(clock.now() + 5);
    stay(1);
    EXPECT_EQ(m().engine().notTaskKeys, std::unordered_set<std::string>{"site:news.example.com"});
    EXPECT_EQ(m().engine().distractionHosts, std::unordered_set<std::string>{"videos.example.com"});
    EXPECT_TRUE(m().engine().ignoredBundleIDs.contains("com.quenlot.app"));
    // Yesterday's picks count for nothing today; today's do.
    EXPECT_TRUE(m().engine().dayTaskKeys.empty());
    EXPECT_EQ(m().engine().pausedUntil, m().pausedUntil());
    m().setDayPicks(DayPicks(clock.now(), {"project:quenlot"}));
    // The pause ends in the tick that finds it past, and the engine hears it in that tick.
    stay(5);
    EXPECT_EQ(m().engine().dayTaskKeys, std::unordered_set<std::string>{"project:quenlot"});
    EXPECT_EQ(m().pausedUntil(), std::nullopt);
    EXPECT_EQ(m().engine().pausedUntil, std::nullopt);

    m().settings()->setHapticFeedback(false);
    m().settings()->setSwitcherOnHover(false);
    stay(1);
    EXPECT_FALSE(notch->hapticsEnabled);
    EXPECT_FALSE(notch->hoverEnabled);
    // Before the onboarding, a pending hint does not enable hover; after it, it does.
    m().apply({decision::DriftHint{testing::context("code", "Code", "engine.cpp"), clock.now()}});
    stay(1);
    EXPECT_FALSE(notch->hoverEnabled);
    m().setHasCompletedOnboarding(true);
    const auto updates = notch->hoverUpdates;
    stay(1);
    EXPECT_TRUE(notch->hoverEnabled);
    EXPECT_EQ(notch->hoverUpdates, updates + 1);
}

// A backlog larger than one tick's share, in the day the cutoff falls in, goes over the ticks
// that follow, not at once; a whole older day goes at once; what is recent stays.
TEST_F(TickTests, APurgeBacklogGoesOverSeveralTicks) {
    const auto batch = static_cast<int>(AppModel::purgeBatch);
    // The cutoff falls at 08:00 UTC: the backlog and the sample kept after it share its day.
    const Date cutoff = clock.now() - AppModel::activityRetention;
    for (int i = 0; i < 2 * batch + 1; ++i) {
        ActivityRecord old(testing::event(cutoff - (2 * batch + 1) + i, "code", "Code", "old"));
        store->insert(old);
    }
    for (int i = 0; i < 3; ++i) {
        ActivityRecord older(testing::event(cutoff - 86400 - i, "code", "Code", "older"));
        store->insert(older);
    }
    ActivityRecord kept(testing::event(cutoff + 60, "code", "Code", "kept"));
    ActivityRecord recent(testing::event(clock.now() - 3600, "code", "Code", "recent"));
    store->insert(kept);
    store->insert(recent);
    store->save();

    launch();
    EXPECT_EQ(activityRows(), batch + 3);
    stay(1);
    EXPECT_EQ(activityRows(), 3);
    stay(1);
    EXPECT_EQ(activityRows(), 2);
    stay(10);
    EXPECT_EQ(activityRows(), 2);
}

TEST_F(TickTests, MeetingChecksAndThePurgeKeepTheirCadenceWhenTheWallClockIsSetBack) {
    ActivityRecord old(testing::event(clock.now() - 8 * 86400, "code", "Code", "old"));
    store->insert(old);
    store->save();
    platform::CalendarEvent standUp;
    standUp.identifier = "standup";
    standUp.title = "Stand-up";
    standUp.start = clock.now() + 1800;
    standUp.end = clock.now() + 2700;
    standUp.attendees = {{true, false}, {false, false}};
    desktop.calendar.allEvents = {standUp};

    launch();
    // The first tick checks the calendar and purges.
    EXPECT_EQ(desktop.calendar.queries, 1);
    EXPECT_EQ(activityRows(), 0);
    ASSERT_TRUE(m().nextMeeting().has_value());
    EXPECT_EQ(m().nextMeeting()->title, "Stand-up");

    stay(19);
    EXPECT_EQ(desktop.calendar.queries, 1);
    stay(1);
    EXPECT_EQ(desktop.calendar.queries, 2);

    // The user sets the clock back an hour: nothing stalls.
    clock.setWallTime(clock.now() - 3600);
    stay(20);
    EXPECT_EQ(desktop.calendar.queries, 3);
    ActivityRecord older(testing::event(clock.now() - 9 * 86400, "code", "Code", "older"));
    store->insert(older);
    store->save();
    stay(3600 - 40);
    EXPECT_EQ(activityRows(), 1);  // an hour has not passed since the last purge
    stay(1);
    EXPECT_EQ(activityRows(), 0);

    // Demo mode checks every five seconds; with both meeting options off there is no meeting.
    m().settings()->setDemoMode(true);
    m().settings()->setMeetingNotesEnabled(false);
    m().settings()->setMeetingCountdownEnabled(false);
    const auto queries = desktop.calendar.queries;
    stay(20);
    EXPECT_EQ(desktop.calendar.queries, queries);
    EXPECT_EQ(m().nextMeeting(), std::nullopt);
}

TEST_F(TickTests, AChangeOfTheSystemTimeZoneReachesTheEngineAndTheModel) {
    launch();
    EXPECT_EQ(m().engine().calendar.timeZoneID(), "Europe/Paris");
    clock.setCalendar(Calendar("America/New_York", "en_US"));
    stay(1);
    EXPECT_EQ(m().userCalendar().timeZoneID(), "America/New_York");
    EXPECT_EQ(m().engine().calendar.timeZoneID(), "America/New_York");
}

} // namespace
} // namespace quenlot
