// A whole hour of work on the scripted desktop, through the activity monitor, the engine, the
// decision applier and the store.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::Contains;
using testing::ModelHarness;

struct ScriptedHourTests : ModelHarness {
    int samples = 0;

    void SetUp() override {
        desktop.files.addPath("/home/ana/src/quenlot/.git");
        desktop.browsers.setSupported({"firefox"});
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
        // The desktop's focus filter asks for reminders: the task counts as declared work.
        launch([](AppServices& s) { s.focusFilter = std::make_unique<testing::ScriptedFocusFilter>(true); });
    }

    void editor(const std::string& file, Duration minutes) {
        front(4000, "code", "Code", file + " — quenlot", "file:///home/ana/src/quenlot/src/" + file);
        ++samples;
        stay(minutes * 60);
    }
    void browser(const std::string& url, const std::string& title, Duration minutes) {
        desktop.browsers.setTabs("firefox", {url});
        front(4100, "firefox", "Firefox", title);
        ++samples;
        stay(minutes * 60);
    }
    void terminal(Duration minutes) {
        front(4200, "org.gnome.Terminal", "Terminal", "ana@desk: ~/src/quenlot");
        ++samples;
        stay(minutes * 60);
    }
};

TEST_F(ScriptedHourTests, AnHourOfWorkWithADriftEndsInTheJournalTheStatisticsAndTheStore) {
    editor("engine.cpp", 12);
    editor("timeline.cpp", 13);
    browser("https://www.youtube.com/watch?v=abc", "A video - YouTube", 5);
    editor("timeline.cpp", 20);
    terminal(4);
    editor("engine.cpp", 6);

    const auto& m = *model;
    // Every sample stored once.
    EXPECT_EQ(activityRows(), samples);
    EXPECT_EQ(m.recentEvents().size(), static_cast<std::size_t>(samples));
    EXPECT_EQ(m.recentEvents().front().project, std::nullopt);  // the event as the monitor made it

    // The task: the editor's file of the project.
    ASSERT_TRUE(m.anchor().has_value());
    EXPECT_EQ(m.anchor()->bundleID, "code");
    ASSERT_TRUE(m.anchorProject().has_value());
    EXPECT_EQ(m.anchorProject()->name, "quenlot");

    // The drift to the video was caught, shown and counted, and the return journalled.
    EXPECT_GE(journalRows("drift"), 1);
    EXPECT_GE(journalRows("returned"), 1);
    EXPECT_THAT(notch->shownCases(), Contains("breadcrumb"));
    EXPECT_GE(m.reminderStats().allTime.shown, 1);
    EXPECT_EQ(defaults.values.value("reminderStats").has_value(), true);
    EXPECT_GE(countLogged("Engine", "Décision : "), 4u);
    EXPECT_EQ(m.lastActive(), clock.now());
}

} // namespace
} // namespace quenlot
