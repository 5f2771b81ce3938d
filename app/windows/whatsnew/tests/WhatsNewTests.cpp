// The release table's exact lookup, the scripts' moments and their boundaries, and the page
// loop on virtual time: advance, wrap, a lone page replaying, pause and page selection.
#include "windows/whatsnew/WhatsNewView.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenlot;

namespace {

TEST(Changelog, ReleaseMatchesTheVersionExactly) {
    const auto* release = Changelog::release("1.1.0");
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->highlights.size(), 3u);
    EXPECT_EQ(release->highlights[0].scene, WhatsNewScene::reminder);
    EXPECT_EQ(release->highlights[1].scene, WhatsNewScene::yourDay);
    EXPECT_EQ(release->highlights[2].scene, WhatsNewScene::week);
    EXPECT_EQ(release->others.size(), 5u);
    for (const char* other : {"1.1", "1.1.0.0", "v1.1.0", "1.1.0 ", " 1.1.0", "1.1.00", ""}) {
        EXPECT_EQ(Changelog::release(other), nullptr) << '"' << other << '"';
    }
}

struct Scripts : ::testing::Test {
    platform::fake::FakeWorkspace workspace;
    Date now{800'000'000};
    DemoSamples samples = DemoSamples::make(workspace, now);
};

TEST_F(Scripts, DurationsAndMomentBoundaries) {
    struct Case {
        WhatsNewScene scene;
        double duration;
        // The page times at which each moment after the first begins.
        std::vector<double> starts;
    };
    const Case cases[] = {
        {WhatsNewScene::pin, 13.2, {4.0, 4.7, 7.5, 8.2}},
        {WhatsNewScene::focusSession, 11.2, {1.2, 5.2}},
        {WhatsNewScene::timeOnTasks, 10.2, {1.2}},
        {WhatsNewScene::reminder, 11.0, {3.5}},
        {WhatsNewScene::yourDay, 11.9, {3.5, 5.1, 7.7, 8.4}},
        {WhatsNewScene::week, 10.7, {1.2}},
    };
    for (const auto& c : cases) {
        const auto script = whatsNewScript(c.scene, samples, now);
        SCOPED_TRACE(static_cast<int>(c.scene));
        EXPECT_NEAR(scriptDuration(script), c.duration, 1e-9);
        ASSERT_EQ(script.size(), c.starts.size() + 1);
        EXPECT_EQ(momentIndex(script, 0), 0u);
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            // Page times come in steps of 0.05 s: the step before a start still shows the moment
            // before, the step that reaches it shows the next.
            const long startTicks = std::lround(c.starts[i] * 20);
            EXPECT_EQ(momentIndex(script, static_cast<double>(startTicks - 1) / 20.0), i) << c.starts[i];
            EXPECT_EQ(momentIndex(script, static_cast<double>(startTicks) / 20.0), i + 1) << c.starts[i];
        }
        EXPECT_EQ(momentIndex(script, c.duration), script.size() - 1);
        EXPECT_EQ(momentIndex(script, c.duration + 5), script.size() - 1);
    }
    EXPECT_EQ(momentIndex({}, 3), 0u);
}

TEST_F(Scripts, TheSamplesInTheScenes) {
    const auto reminder = whatsNewScript(WhatsNewScene::reminder, samples, now);
    const auto& crumb = std::get<Breadcrumb>(*reminder[1].content);
    EXPECT_EQ(crumb.leftAt, now - 150);
    EXPECT_EQ(crumb.focusEnd, std::optional<Date>(now + 1320));
    EXPECT_EQ(reminder[0].compact, reminder[1].compact);

    const auto day = whatsNewScript(WhatsNewScene::yourDay, samples, now);
    const auto& planned = std::get<DayPlan>(*day[2].content);
    EXPECT_EQ(planned.pickedCount(), 2);
    EXPECT_EQ(planned.items[0].subtitle, "“Guard refactor done, e2e tests left”");
    EXPECT_TRUE(planned.items[2].id.starts_with("site:"));
    EXPECT_EQ(std::get<DayPlan>(*day[0].content).pickedCount(), 0);

    const auto pin = whatsNewScript(WhatsNewScene::pin, samples, now);
    EXPECT_FALSE(std::get<TaskSwitcher>(*pin[0].content).isPinned);
    EXPECT_TRUE(std::get<TaskSwitcher>(*pin[4].content).isPinned);
    EXPECT_EQ(std::get<NotchToast>(*pin[2].content).detail, std::optional<std::string>("AuthGuard.ts"));
}

struct Pager : Scripts {
    platform::VirtualClock clock{Date(800'000'000)};
    platform::VirtualScheduler scheduler{clock};
    int closes = 0;
    std::vector<WhatsNewScene> screensMade;

    std::unique_ptr<WhatsNewView> make(const Changelog::Release* release) {
        WhatsNewView::Services services;
        services.makeScreen = [this](WhatsNewScene scene) {
            screensMade.push_back(scene);
            return std::make_unique<WhatsNewScreen>(scene, whatsNewScript(scene, samples, clock.now()),
                                                    NotchModel::makeDemo(clock, {}),
                                                    QString::fromStdString(samples.sampleNote));
        };
        services.closeWindow = [this] { ++closes; };
        auto view = std::make_unique<WhatsNewView>(release, scheduler, std::move(services));
        view->start();
        return view;
    }
    // Runs the page loop for whole steps of 0.05 s.
    void play(int steps) {
        for (int i = 0; i < steps; ++i) scheduler.advance(WhatsNewView::step);
    }
};

TEST_F(Pager, ThreePagesAdvanceAfterTheirScriptsAndWrap) {
    auto view = make(Changelog::release("1.1.0"));
    ASSERT_NE(view->screen(), nullptr);
    EXPECT_EQ(view->page(), 0);
    EXPECT_NEAR(view->pageDuration(), 11.0, 1e-9);
    // The first moment shows at once: the focus timer beside the closed notch.
    EXPECT_FALSE(view->screen()->notch().content());
    EXPECT_TRUE(view->screen()->notch().compact());

    play(69);
    EXPECT_EQ(view->screen()->moment(), 0);
    play(1);  // 3.5 s
    EXPECT_EQ(view->screen()->moment(), 1);
    EXPECT_TRUE(std::holds_alternative<Breadcrumb>(*view->screen()->notch().content()));
    play(149);
    EXPECT_EQ(view->page(), 0);
    play(1);  // 11.0 s: the next page, from its start
    EXPECT_EQ(view->page(), 1);
    EXPECT_EQ(view->elapsed(), 0);
    EXPECT_NEAR(view->pageDuration(), 11.9, 1e-9);
    play(238);
    EXPECT_EQ(view->page(), 2);
    play(214);
    EXPECT_EQ(view->page(), 0);  // wrapped
    EXPECT_EQ(screensMade, (std::vector<WhatsNewScene>{WhatsNewScene::reminder, WhatsNewScene::yourDay,
                                                        WhatsNewScene::week, WhatsNewScene::reminder}));
}

TEST_F(Pager, PauseFreezesAndSelectingJumpsAndPlays) {
    auto view = make(Changelog::release("1.1.0"));
    play(40);
    view->togglePause();
    play(400);
    EXPECT_EQ(view->page(), 0);
    EXPECT_DOUBLE_EQ(view->elapsed(), 2.0);
    EXPECT_EQ(view->screen()->moment(), 0);
    view->togglePause();
    play(30);
    EXPECT_EQ(view->screen()->moment(), 1);  // resumed from the same point: 3.5 s

    // The bar of the current page only resumes.
    view->togglePause();
    view->select(0);
    EXPECT_FALSE(view->isPaused());
    EXPECT_DOUBLE_EQ(view->elapsed(), 3.5);
    EXPECT_EQ(screensMade.size(), 1u);

    // Another bar: that page from its start, playing.
    view->togglePause();
    view->select(2);
    EXPECT_EQ(view->page(), 2);
    EXPECT_EQ(view->elapsed(), 0);
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(screensMade.back(), WhatsNewScene::week);
    view->select(3);  // no such page
    EXPECT_EQ(view->page(), 2);

    view->close();
    EXPECT_EQ(closes, 1);
}

TEST_F(Pager, ALonePageReplaysOnTheSameScreen) {
    const Changelog::Release one{"9.9", "Summary", {{WhatsNewScene::timeOnTasks, "Title", "Detail"}}, {}};
    auto view = make(&one);
    WhatsNewScreen* screen = view->screen();
    play(24);
    EXPECT_TRUE(std::holds_alternative<MorningRecap>(*screen->notch().content()));
    play(180);  // 10.2 s: back to the first moment, the notch closed again
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(view->elapsed(), 0);
    EXPECT_EQ(view->screen(), screen);
    EXPECT_EQ(screen->moment(), 0);
    EXPECT_FALSE(screen->notch().content());
    EXPECT_EQ(screensMade.size(), 1u);
}

TEST_F(Pager, WithoutAReleaseOrPagesTheLoopEndsAtOnce) {
    auto none = make(nullptr);
    EXPECT_FALSE(none->isLooping());
    EXPECT_EQ(none->screen(), nullptr);
    EXPECT_TRUE(none->notes().isEmpty());
    EXPECT_TRUE(none->summary().isEmpty());

    const Changelog::Release notesOnly{"9.9", "Summary", {}, {{true, "Fixed"}}};
    auto notes = make(&notesOnly);
    EXPECT_FALSE(notes->isLooping());
    EXPECT_EQ(notes->notes().size(), 1);
    EXPECT_TRUE(screensMade.empty());
}

TEST_F(Pager, TheFocusSessionSceneEndsOnTheSuggestedNote) {
    const Changelog::Release one{"9.9", "Summary", {{WhatsNewScene::focusSession, "Title", "Detail"}}, {}};
    auto view = make(&one);
    play(104);  // 5.2 s
    const NotchModel& notch = view->screen()->notch();
    ASSERT_TRUE(std::holds_alternative<ResumeQuestion>(*notch.content()));
    EXPECT_EQ(notch.draft(), QString::fromStdString(samples.sampleNote));
    EXPECT_TRUE(notch.draftIsSuggestion());

    const Changelog::Release other{"9.9", "Summary", {{WhatsNewScene::week, "Title", "Detail"}}, {}};
    auto plain = make(&other);
    EXPECT_TRUE(plain->screen()->notch().draft().isEmpty());
}

} // namespace
