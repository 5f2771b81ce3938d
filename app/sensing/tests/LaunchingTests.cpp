#include "sensing/AppName.h"
#include "sensing/WorkspaceRestorer.h"

#include "WorkspaceTesting.h"

namespace quenlot {
namespace {

using testing::runToEnd;
using Call = platform::fake::FakeWorkspace::Call;

struct LaunchingTest : testing::DesktopOnVirtualTime {
    WorkspaceRestorer::Services services{desktop.workspace, desktop.screens, scheduler, logger()};

    void SetUp() override {
        desktop.workspace.install("org.gnome.TextEditor", "Text Editor");
        desktop.workspace.install("org.example.Broken", "Broken");
        desktop.workspace.failLaunches("org.example.Broken", "the program is missing");
        desktop.workspace.failOpens("org.example.Broken", "it refused");
    }
};

TEST_F(LaunchingTest, ALaunchIsTrueWhenItStartedAndOnlyAWorkspaceErrorIsLogged) {
    EXPECT_TRUE(runToEnd(scheduler, WorkspaceRestorer::launch(services, "org.gnome.TextEditor", true)).value());
    EXPECT_FALSE(runToEnd(scheduler, WorkspaceRestorer::launch(services, "org.example.Missing", false)).value());
    EXPECT_FALSE(runToEnd(scheduler, WorkspaceRestorer::launch(services, "org.example.Broken", false)).value());
    EXPECT_EQ(desktop.workspace.calls(), (std::vector<Call>{{"launch", "org.gnome.TextEditor", {}, true},
                                                            {"launch", "org.example.Missing", {}, false},
                                                            {"launch", "org.example.Broken", {}, false}}));
    EXPECT_EQ(logged(),
              std::vector<std::string>{"Activation impossible de org.example.Broken : the program is missing"});
}

TEST_F(LaunchingTest, AnOpenHandsAllItsUrlsInOneRequestAndNoneAsksNothing) {
    const std::vector<Url> urls{Url::fileUrl("/home/ana/a b.txt"), *Url::parse("https://example.com/x")};
    EXPECT_FALSE(runToEnd(scheduler, WorkspaceRestorer::open(services, {}, "org.gnome.TextEditor", false)).value());
    EXPECT_TRUE(desktop.workspace.calls().empty());
    EXPECT_TRUE(runToEnd(scheduler, WorkspaceRestorer::open(services, urls, "org.gnome.TextEditor", false)).value());
    EXPECT_FALSE(runToEnd(scheduler, WorkspaceRestorer::open(services, urls, "org.example.Missing", true)).value());
    EXPECT_FALSE(runToEnd(scheduler, WorkspaceRestorer::open(services, urls, "org.example.Broken", true)).value());
    ASSERT_EQ(desktop.workspace.calls().size(), 3u);
    EXPECT_EQ(desktop.workspace.calls()[0],
              (Call{"open", "org.gnome.TextEditor", {"file:///home/ana/a%20b.txt", "https://example.com/x"}, false}));
    EXPECT_EQ(logged(), std::vector<std::string>{"Ouverture impossible avec org.example.Broken : it refused"});
}

TEST_F(LaunchingTest, AFrameBelongsToTheScreenOfItsCentreWithTheLeftAndBottomEdgesInside) {
    auto& screens = desktop.screens;
    EXPECT_EQ(WorkspaceRestorer::screenName(screens, {0, 0, 100, 100}), std::nullopt);  // no screens
    // A 1512×982 screen and a 1920×1080 one to its right.
    screens.setScreens({platform::fake::FakeScreens::builtInNotched(), platform::fake::FakeScreens::external()});
    // A third one below the first.
    auto below = platform::fake::FakeScreens::external();
    below.name = "Below";
    below.frame = {0, 982, 1512, 982};
    auto all = screens.screens();
    all.push_back(below);
    screens.setScreens(all);

    struct Case {
        platform::Rect frame;
        std::optional<std::string> screen;
    };
    const std::vector<Case> cases{
        {{100, 100, 400, 300}, "Built-in Display"},
        {{1412, 100, 200, 300}, "External Display"},     // centre on the shared vertical edge
        {{1411, 100, 200, 300}, "Built-in Display"},
        {{100, 882, 400, 200}, "Built-in Display"},      // centre on the shared horizontal edge
        {{100, 883, 400, 200}, "Below"},
        {{100, -100, 400, 200}, std::nullopt},           // centre on the top edge of the desktop
        {{3500, 100, 400, 300}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkspaceRestorer::screenName(screens, c.frame), c.screen) << c.frame.x << "," << c.frame.y;
    }
}

TEST(AppName, TheInstalledNameWithoutATrailingAppElseTheIdentifier) {
    platform::fake::FakeWorkspace workspace;
    workspace.install("org.example.Notes", "Notes.app");
    workspace.install("org.example.Apps", "My.apps");
    workspace.install("org.gnome.TextEditor", "Text Editor");
    EXPECT_EQ(appNameForBundleID(workspace, "org.example.Notes"), "Notes");
    EXPECT_EQ(appNameForBundleID(workspace, "org.example.Apps"), "My.apps");
    EXPECT_EQ(appNameForBundleID(workspace, "org.gnome.TextEditor"), "Text Editor");
    EXPECT_EQ(appNameForBundleID(workspace, "org.example.Gone"), "org.example.Gone");
}

} // namespace
} // namespace quenlot
