// The demo steps' scripts and their player on virtual time, and the sample applications.
#include "windows/onboarding/DemoPlayer.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace quenlot;

namespace {

struct Player : ::testing::Test {
    platform::VirtualClock clock{Date(800'000'000)};
    platform::VirtualScheduler scheduler{clock};
    platform::fake::FakeWorkspace workspace;

    std::unique_ptr<DemoPlayer> play(bool workday) {
        const auto samples = DemoSamples::make(workspace, clock.now());
        auto scenes = workday ? workdayScenes(samples, clock.now()) : introScenes(samples, clock.now());
        auto player = std::make_unique<DemoPlayer>(std::move(scenes), NotchModel::makeDemo(clock, {}), scheduler);
        player->start();
        return player;
    }
};

TEST_F(Player, AppliesAtOnceThenEveryIntervalAndWraps) {
    auto player = play(false);
    NotchModel& notch = player->notch();
    // Scene 1 at once: the breadcrumb, the draft empty.
    ASSERT_TRUE(notch.content());
    EXPECT_TRUE(std::holds_alternative<Breadcrumb>(*notch.content()));
    EXPECT_EQ(player->scale(), DemoPlayer::cardScale);

    scheduler.advance(DemoPlayer::sceneInterval - 0.01);
    EXPECT_EQ(player->index(), 0);
    scheduler.advance(0.01);
    EXPECT_EQ(player->index(), 1);
    // The question shows the sample note as a suggestion.
    ASSERT_TRUE(std::holds_alternative<ResumeQuestion>(*notch.content()));
    EXPECT_EQ(notch.draft(), "Guard refactor done, e2e tests left");
    EXPECT_TRUE(notch.draftIsSuggestion());

    // The next scene clears the mark before its content is set.
    bool markedWhenContentChanged = true;
    QObject watching;  // ends the connection before the flag goes, and the player after it
    QObject::connect(&notch, &NotchModel::contentChanged, &watching,
                     [&] { markedWhenContentChanged = notch.draftIsSuggestion(); });
    scheduler.advance(DemoPlayer::sceneInterval);
    EXPECT_EQ(player->index(), 2);
    EXPECT_TRUE(std::holds_alternative<ResumeOffer>(*notch.content()));
    EXPECT_FALSE(markedWhenContentChanged);
    EXPECT_EQ(notch.draft(), "");

    scheduler.advance(DemoPlayer::sceneInterval);
    EXPECT_EQ(player->index(), 0);  // wrapped
    EXPECT_TRUE(std::holds_alternative<Breadcrumb>(*notch.content()));

    player->stop();
    scheduler.advance(10 * DemoPlayer::sceneInterval);
    EXPECT_EQ(player->index(), 0);
}

TEST_F(Player, TheWorkdayFocusSceneShowsOnlyTheTimerLarger) {
    auto player = play(true);
    NotchModel& notch = player->notch();
    EXPECT_TRUE(std::holds_alternative<TaskSwitcher>(*notch.content()));
    scheduler.advance(DemoPlayer::sceneInterval);
    EXPECT_FALSE(notch.content());
    ASSERT_TRUE(notch.compact());
    const auto& focus = std::get<compactActivity::Focus>(*notch.compact());
    EXPECT_EQ(focus.end - focus.start, 3000);
    EXPECT_EQ(player->scale(), DemoPlayer::compactOnlyScale);
    scheduler.advance(DemoPlayer::sceneInterval);
    EXPECT_TRUE(std::holds_alternative<ParkPrompt>(*notch.content()));
    EXPECT_FALSE(notch.compact());
    EXPECT_EQ(notch.draft(), "Reply to Dovan about the release date");
    EXPECT_FALSE(notch.draftIsSuggestion());
    EXPECT_EQ(player->scale(), DemoPlayer::cardScale);
    // The miniature has no way to act.
    EXPECT_FALSE(notch.onAction);
}

TEST_F(Player, TheScriptsDatesComeFromTheirMaking) {
    const Date made = clock.now();
    const auto samples = DemoSamples::make(workspace, made);
    const auto intro = introScenes(samples, made);
    EXPECT_EQ(std::get<Breadcrumb>(*intro[0].content).leftAt, made - 260);
    EXPECT_EQ(std::get<ResumeOffer>(*intro[2].content).writtenAt, made - 7200);
    const auto workday = workdayScenes(samples, made);
    const auto& switcher = std::get<TaskSwitcher>(*workday[0].content);
    EXPECT_EQ(switcher.nextMeeting->start, made + 1500);
    EXPECT_EQ(switcher.projects.at(0).lastTask, samples.sampleDocument);
    EXPECT_EQ(std::get<MorningRecap>(*workday[3].content).day, made - 86400);
}

TEST(DemoSamples, PreferredApplicationsElseLinuxOnesElseStandIns) {
    platform::fake::FakeWorkspace nothing;
    auto samples = DemoSamples::make(nothing, Date(0));
    EXPECT_EQ(samples.codeApp, "org.gnome.Terminal");
    EXPECT_EQ(samples.sampleTask.appName, "Terminal");
    EXPECT_EQ(samples.sampleTask.title, "AuthGuard.ts");
    EXPECT_EQ(samples.writingApp, "org.gnome.TextEditor");
    EXPECT_EQ(samples.sampleDocument.title, "Q3 report");

    platform::fake::FakeWorkspace linux;
    linux.install("code", "Visual Studio Code");
    linux.install("org.gnome.Terminal", "Terminal");
    linux.install("libreoffice-writer", "LibreOffice Writer");
    samples = DemoSamples::make(linux, Date(0));
    EXPECT_EQ(samples.codeApp, "code");
    EXPECT_EQ(samples.sampleTask.appName, "Visual Studio Code");
    EXPECT_EQ(samples.writingApp, "libreoffice-writer");

    platform::fake::FakeWorkspace other;
    other.install("com.apple.dt.Xcode", "Xcode.app");
    other.install("code", "Visual Studio Code");
    samples = DemoSamples::make(other, Date(0));
    EXPECT_EQ(samples.codeApp, "com.apple.dt.Xcode");
    EXPECT_EQ(samples.sampleTask.appName, "Xcode");
}

} // namespace
