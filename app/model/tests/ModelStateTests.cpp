// The model's state: what a launch restores from the user defaults, which writes notify and
// which rewrite their key, the what's-new decision, window requests, and the start-up order.
#include "ModelHarness.h"

#include "model/AppDelegate.h"

#include "ContextCore/Json.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using testing::ModelHarness;
using testing::paris;

platform::DefaultsValue::Data bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Counts the emissions of one signal.
template <class Signal>
std::shared_ptr<int> counting(AppModel& model, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(&model, signal, [count] { ++*count; });
    return count;
}

struct ModelStateTests : ModelHarness {};

TEST_F(ModelStateTests, AFirstLaunchStartsFromNothing) {
    const Date launch = clock.now();
    auto& m = make();
    EXPECT_EQ(m.lastActive(), std::nullopt);
    EXPECT_EQ(m.reminderStats(), ReminderStats{});
    EXPECT_EQ(m.dayPicks(), std::nullopt);
    EXPECT_EQ(m.engine().workingSet, WorkingSet{});
    EXPECT_TRUE(m.learnedLinks().empty());
    EXPECT_FALSE(m.hasCompletedOnboarding());
    EXPECT_FALSE(m.opensWhatsNewAtLaunch());
    EXPECT_EQ(m.dayPlanNotBefore(), launch + 10);
    EXPECT_EQ(m.historySection(), HistorySection::today);
    EXPECT_EQ(m.settingsPane(), SettingsPane::general);
    EXPECT_EQ(m.windowRequest(), std::nullopt);
    // Nothing runs before start: no tick, no loop.
    scheduler.advance(5);
    EXPECT_TRUE(notch->compact.empty());
    EXPECT_EQ(m.lastActive(), std::nullopt);
}

TEST_F(ModelStateTests, ALaunchRestoresWhatTheLastOneStored) {
    const Date evening = paris().date(2026, 3, 9, 18, 30);
    defaults.values.set("lastActive", evening);
    defaults.values.set("lastEveningAsk", evening);
    ReminderStats stats;
    stats.recordShown(evening, paris());
    defaults.values.set("reminderStats", bytes(Json(stats).dump()));
    const DayPicks picks(evening, {"project:quenlot", "site:docs.example.org"});
    defaults.values.set("dayPicks", bytes(Json(picks).dump()));
    WorkingSet working;
    working.link(testing::context("org.gnome.Terminal", "Terminal", "ana@desk: ~"), "project:quenlot");
    defaults.values.set("workingSet", bytes(Json(working).dump()));
    defaults.values.set("hasCompletedOnboarding", true);

    auto& m = make();
    EXPECT_EQ(m.lastActive(), evening);
    EXPECT_EQ(m.reminderStats(), stats);
    EXPECT_EQ(m.dayPicks(), picks);
    EXPECT_EQ(m.engine().workingSet, working);
    EXPECT_EQ(m.savedWorkingSet(), working);
    EXPECT_EQ(m.learnedLinks(), working.linkedMembers());
    EXPECT_TRUE(m.hasCompletedOnboarding());
}

TEST_F(ModelStateTests, UnreadableStoredValuesReadAsTheirDefaultsAndStayUntilReplaced) {
    defaults.values.set("lastActive", "yesterday");
    defaults.values.set("lastDayPlan", 12.5);
    defaults.values.set("reminderStats", bytes("{\"thisWeek\": 3"));
    defaults.values.set("dayPicks", "not data");
    defaults.values.set("workingSet", bytes("[1, 2]"));

    auto& m = launch();
    EXPECT_EQ(m.lastActive().has_value(), true);  // the first tick marked activity
    EXPECT_EQ(m.reminderStats(), ReminderStats{});
    EXPECT_EQ(m.dayPicks(), std::nullopt);
    EXPECT_EQ(m.engine().workingSet, WorkingSet{});
    EXPECT_TRUE(m.learnedLinks().empty());
    // Nothing rewrote them: the working set equals its saved copy, and nothing was recorded.
    EXPECT_EQ(defaults.writesOf("workingSet"), 0);
    EXPECT_EQ(defaults.writesOf("reminderStats"), 0);
    EXPECT_EQ(defaults.values.value("dayPicks"), platform::DefaultsValue("not data"));
}

TEST_F(ModelStateTests, WritesNotifyOnlyOnChangeAndPersistedOnesRewriteTheirKeyEveryTime) {
    auto& m = make();
    const auto anchors = counting(m, &AppModel::anchorChanged);
    const auto stats = counting(m, &AppModel::reminderStatsChanged);
    const auto links = counting(m, &AppModel::learnedLinksChanged);
    const auto tours = counting(m, &AppModel::tourChanged);
    const auto onboarding = counting(m, &AppModel::hasCompletedOnboardingChanged);

    const auto task = testing::context("code", "Code", "engine.cpp — quenlot");
    m.apply({decision::AnchorChanged{task}});
    m.apply({decision::AnchorChanged{task}});
    EXPECT_EQ(*anchors, 1);

    m.setReminderStats(ReminderStats{});
    EXPECT_EQ(*stats, 0);
    EXPECT_EQ(defaults.writesOf("reminderStats"), 1);

    // No equality: every write is news.
    m.saveWorkingSet();
    m.saveWorkingSet();
    EXPECT_EQ(*links, 2);

    m.setTour(TourProgress{});
    EXPECT_EQ(*tours, 0);
    m.setTour(TourProgress{true, false, false});
    EXPECT_EQ(*tours, 1);

    m.setHasCompletedOnboarding(false);
    m.setHasCompletedOnboarding(false);
    EXPECT_EQ(*onboarding, 0);
    EXPECT_EQ(defaults.writesOf("hasCompletedOnboarding"), 2);
    EXPECT_EQ(defaults.values.value("hasCompletedOnboarding"), platform::DefaultsValue(false));

    m.setDayPicks(DayPicks(clock.now(), {"project:quenlot"}));
    ASSERT_TRUE(defaults.values.value("dayPicks").has_value());
    m.setDayPicks(std::nullopt);
    EXPECT_EQ(defaults.values.value("dayPicks"), std::nullopt);
    model.reset();
    EXPECT_EQ(make().dayPicks(), std::nullopt);
}

struct WhatsNewCase {
    std::string name;
    bool onboarded;
    bool hasNotes;
    std::vector<bool> opensAtLaunches;  // of version 1.1.0, one after the other
};

TEST_F(ModelStateTests, TheWhatsNewWindowOpensOnceAtTheFirstLaunchOfAVersion) {
    const std::vector<WhatsNewCase> cases{
        {"onboarded", true, true, {true, false}},
        {"not onboarded yet", false, true, {false, false}},
        {"no release notes", true, false, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CountingDefaults fresh;
        fresh.values.set("hasCompletedOnboarding", c.onboarded);
        std::vector<bool> opened;
        for (std::size_t i = 0; i < c.opensAtLaunches.size(); ++i) {
            // Onboarding done after the first launch does not bring back a version already seen.
            if (i == 1) fresh.values.set("hasCompletedOnboarding", true);
            opened.push_back(AppModel::shouldOpenWhatsNewAtLaunch(
                fresh, "1.1.0", [&](std::string_view version) { return c.hasNotes && version == "1.1.0"; }));
            EXPECT_EQ(fresh.values.value("whatsNewLastSeenVersion"), platform::DefaultsValue("1.1.0"));
        }
        EXPECT_EQ(opened, c.opensAtLaunches);
    }
}

TEST_F(ModelStateTests, EveryWindowRequestIsANewValueAndReachesTheShell) {
    auto& m = launch();
    const auto requests = counting(m, &AppModel::windowRequestChanged);
    m.requestWindow("update");
    const auto first = m.windowRequest();
    m.requestWindow("update");
    EXPECT_NE(m.windowRequest(), first);
    EXPECT_EQ(*requests, 2);
    ASSERT_EQ(opener->opened.size(), 2u);
    EXPECT_EQ(opener->opened[1].id, "update");
}

// A store that could only start in memory: once it moves into its file, the notes the file
// holds are offered like the ones written since.
TEST_F(ModelStateTests, TheNotesOfAFileOpenedAfterAllAreLoadedIntoTheEngine) {
    QTemporaryDir home;
    const std::filesystem::path folder = home.path().toStdString() + "/com.quenlot.app";
    const auto path = folder / "Quenlot.store";
    const ContextKey key = testing::context("code", "Code", "engine.cpp").key;
    {
        Store earlier(Store::Location::file(path), logger("Persistence"));
        ResumeRecord note(testing::context("code", "Code", "engine.cpp"), "fix the tick", clock.now() - 600,
                          clock.now() - 600, WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
        ASSERT_TRUE(earlier.insert(note) && earlier.save());
    }
    const std::filesystem::path aside = home.path().toStdString() + "/aside";
    std::filesystem::rename(folder, aside);
    std::ofstream(folder) << "in the way";
    store = std::make_unique<Store>(Store::Location::file(path), logger("Persistence"));
    ASSERT_TRUE(store->isInMemory());
    store->retryWith(scheduler);
    auto& m = launch();
    EXPECT_TRUE(m.engine().resume.unreturnedNotes.empty());

    std::filesystem::remove(folder);
    std::filesystem::rename(aside, folder);
    scheduler.advance(5);
    ASSERT_FALSE(store->isInMemory());
    EXPECT_TRUE(m.engine().resume.unreturnedNotes.contains(key));
}

// A store in memory for a file it could not open: what the user was told was not saved stays
// out of the file once it opens; what was not told so moves in.
TEST_F(ModelStateTests, WhatWasToldNotSavedStaysOutOfAFileOpenedAfterAll) {
    QTemporaryDir home;
    const std::filesystem::path folder = home.path().toStdString() + "/com.quenlot.app";
    std::ofstream(folder) << "in the way";
    store = std::make_unique<Store>(Store::Location::file(folder / "Quenlot.store"), logger("Persistence"));
    ASSERT_TRUE(store->isInMemory());
    store->retryWith(scheduler);
    onboard();
    auto& m = launch();
    const auto code = testing::context("code", "Code", "engine.cpp");

    EXPECT_FALSE(m.parkThought("water the plants"));
    m.submitPark("call the bank", code);
    notch->show(ResumeQuestion{code, questionReason::Leaving{}}, std::nullopt, false, false, std::nullopt);
    m.answerQuestion("fix the tick");
    scheduler.runUntilIdle();
    ASSERT_FALSE(notch->shown.empty());
    const auto* toast = std::get_if<NotchToast>(&notch->shown.back().content);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "Your note wasn\u2019t saved");
    // A question left unanswered and a journal line: nothing was said of them.
    EXPECT_FALSE(m.saveResumeNote(testing::context("firefox", "Firefox", "Docs"), std::nullopt, ResumeRecord::Kind::leaving));
    JournalEntry visit(JournalEntry::Kind::focus, code, clock.now(), 1500);
    ASSERT_TRUE(store->insert(visit) && store->save());

    std::filesystem::remove(folder);
    scheduler.advance(5);
    ASSERT_FALSE(store->isInMemory());
    EXPECT_EQ(count("ParkedThought"), 0);
    EXPECT_EQ(count("JournalEntry"), 1);
    // The note's record keeps its workspace and loses the note: it is not offered back.
    EXPECT_EQ(count("ResumeRecord"), 2);
    EXPECT_EQ(count("ResumeRecord", " WHERE note IS NOT NULL"), 0);
    EXPECT_TRUE(m.engine().resume.unreturnedNotes.empty());

    // From now on what the user parks is saved and said to be.
    EXPECT_TRUE(m.parkThought("renew the passport"));
    EXPECT_EQ(count("ParkedThought"), 1);
}

TEST_F(ModelStateTests, StartsTheServicesShortcutsCallbacksAndLoopsInOrder) {
    // A note waiting to be offered, which start-up loads into the engine.
    ResumeRecord note(testing::context("code", "Code", "engine.cpp"), "fix the tick", clock.now() - 600,
                      clock.now() - 600, WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
    store->insert(note);
    store->save();
    desktop.audio.setDefaultInput({0, 7});

    auto& m = make([&](AppServices& s) {
        s.updater = std::make_unique<testing::TracingUpdater>(trace);
        s.shortcuts = std::make_unique<testing::TracingShortcuts>(trace);
    });
    // At each step, what has started before it.
    trace.onStep = [&](const std::string& step) {
        const bool notesLoaded = !m.engine().resume.unreturnedNotes.empty();
        const bool microphone = !desktop.audio.watchedDevices().empty();
        const bool hover = static_cast<bool>(m.notch().hoverSensor().onHover);
        trace.steps.back() = step + (notesLoaded ? " notes" : "") + (hover ? " hover" : "") + (microphone ? " mic" : "");
    };
    m.start();
    EXPECT_THAT(trace.steps, ElementsAre("updater", "shortcut askResumeNote notes", "shortcut parkThought notes",
                                         "shortcut toggleFocus notes"));
    EXPECT_TRUE(m.notch().hoverSensor().onHover);
    EXPECT_EQ(desktop.audio.watchedDevices(), std::set<platform::AudioDevice>{7});
    // The loops and the tick run once start-up returns.
    EXPECT_EQ(m.lastActive(), std::nullopt);
    scheduler.runUntilIdle();
    EXPECT_EQ(m.lastActive(), clock.now());
}

TEST_F(ModelStateTests, TheFocusFilterDecidesWhetherTheAnchorCountsAsDeclaredWork) {
    const std::vector<std::pair<std::optional<bool>, bool>> cases{{true, true}, {false, false}, {std::nullopt, false}};
    for (const auto& [read, declares] : cases) {
        sink = std::make_shared<platform::RecordingLogSink>();
        auto& m = launch([read = read](AppServices& s) { s.focusFilter = std::make_unique<testing::ScriptedFocusFilter>(read); });
        EXPECT_EQ(m.engine().focusModeDeclares, declares);
        EXPECT_THAT(logged("Engine"),
                    ::testing::Contains(std::string("Concentration : tâche déclarée ") + (declares ? "true" : "false")));
        model.reset();
    }
}

TEST_F(ModelStateTests, TheActiveScreenFallsBackToTheBuiltInThenTheMainScreen) {
    auto& m = make();
    desktop.screens.setScreens({platform::fake::FakeScreens::external(0), platform::fake::FakeScreens::builtInNotched()});
    m.trackActiveScreen(std::nullopt);
    EXPECT_EQ(m.activeScreenID(), platform::fake::FakeScreens::builtInNotched().id);

    auto external = platform::fake::FakeScreens::external(0);
    desktop.screens.setScreens({external});
    desktop.screens.movePointer({10, 10});
    m.trackActiveScreen(std::nullopt);
    EXPECT_EQ(m.activeScreenID(), external.id);

    // A window's centre names its screen.
    desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external()});
    m.trackActiveScreen(platform::Rect{1600, 100, 400, 300});
    EXPECT_EQ(m.activeScreenID(), platform::fake::FakeScreens::external().id);
}

TEST(AppDelegateTests, URLsWaitForTheHandlerAndAreNeverDeliveredTwice) {
    AppDelegate delegate;
    delegate.deliver({"quenlot://a", "quenlot://b"});
    EXPECT_THAT(delegate.pending, ElementsAre("quenlot://a", "quenlot://b"));
    std::vector<std::string> handled;
    delegate.openURL = [&](const std::string& url) { handled.push_back(url); };
    delegate.deliver({"quenlot://c"});
    EXPECT_THAT(handled, ElementsAre("quenlot://c"));
    EXPECT_EQ(delegate.pending.size(), 2u);
}

} // namespace
} // namespace quenlot
