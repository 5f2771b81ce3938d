// How the model puts cards into the notch (the full-screen rule, the screen, the keyboard),
// the dimmed tray state, the onboarding's sample reminder, the compact activity beside the
// closed notch and the parked digest.
#include "ModelHarness.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using testing::ModelHarness;

struct PresentingTests : ModelHarness {
    AppModel& m() { return *model; }
    ContextInfo task = testing::context("code", "Code", "engine.cpp — quenlot");

    void SetUp() override {
        onboard();
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched(),
                                    platform::fake::FakeScreens::external()});
        launch();
    }

    // Runs a presentation to its end; its answer.
    bool presented(NotchContent content, std::optional<Duration> countdown, bool userInitiated) {
        auto result = std::make_shared<std::optional<bool>>();
        platform::detach([](platform::Task<bool> task, std::shared_ptr<std::optional<bool>> out) -> platform::Task<> {
            *out = co_await std::move(task);
        }(m().present(std::move(content), countdown, userInitiated), result));
        scheduler.runUntilIdle();
        EXPECT_TRUE(result->has_value()) << "the presentation ended";
        return result->value_or(false);
    }

    // A window in front covering the whole built-in screen, or only part of it.
    void frontWindow(double width, double height, double x = 0, std::optional<bool> fullScreenState = std::nullopt) {
        desktop.workspace.addApplication({"mpv", 4300, "mpv"});
        desktop.workspace.setFrontmost(4300);
        platform::fake::FakeWindow w;
        w.handle = 43;
        w.pid = 4300;
        w.focused = true;
        w.position = platform::Point{x, 0};
        w.size = platform::Size{width, height};
        w.fullScreen = fullScreenState;
        desktop.windows.addWindow(w);
    }
};

TEST_F(PresentingTests, QuietInFullScreenWithholdsOnlyCardsTheUserDidNotAskFor) {
    frontWindow(1512, 982);
    const NotchContent crumb = Breadcrumb{task, clock.now() - 60, std::nullopt, true};
    const NotchContent toast = NotchToast{"checkmark.circle", "Done", std::nullopt};

    EXPECT_FALSE(presented(crumb, 8, false));
    EXPECT_TRUE(notch->shown.empty()) << "dropped, not queued";
    EXPECT_EQ(countLogged("Notch", "Plein écran : notch non affiché"), 1u);

    EXPECT_TRUE(presented(toast, 3, true));
    EXPECT_EQ(notch->inputActivations, 1);

    m().settings()->setQuietInFullScreen(false);
    EXPECT_TRUE(presented(crumb, 8, false));
    EXPECT_EQ(notch->shownCases(), (std::vector<std::string>{"toast", "breadcrumb"}));
    EXPECT_EQ(notch->inputActivations, 1) << "only the user's own card takes the keyboard";

    // Without the window permission there is no frame, so nothing is ever full screen.
    m().settings()->setQuietInFullScreen(true);
    desktop.trust.setTrusted(false);
    m().permissions().refresh();
    EXPECT_TRUE(presented(crumb, 8, false));
    EXPECT_EQ(countLogged("Notch", "Plein écran : notch non affiché"), 1u);
}

TEST_F(PresentingTests, TheWindowManagersFullScreenStateOutranksTheFrame) {
    const NotchContent crumb = Breadcrumb{task, clock.now() - 60, std::nullopt, true};
    struct Case {
        const char* name;
        double width;
        std::optional<bool> state;
        bool shown;
    };
    const std::vector<Case> cases{
        {"maximized over a whole screen without panels", 1512, false, true},
        {"full screen by the manager's word", 1512, true, false},
        {"full screen by the manager, its frame not yet grown", 800, true, false},
        {"a manager that does not tell: the frame judges", 1512, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windows.removeWindow(43);
        frontWindow(c.width, 982, 0, c.state);
        EXPECT_EQ(presented(crumb, 8, false), c.shown);
        notch->close();
        scheduler.runUntilIdle();
    }
}

TEST_F(PresentingTests, ACardOnAnotherScreenMovesTheHomeScreenAndTheCompactActivityFirst) {
    m().settings()->setDisplayTarget(AppSettings::DisplayTarget::activeWindow);
    frontWindow(800, 600, 1600);  // on the external screen
    const auto compactCalls = notch->compact.size();

    EXPECT_TRUE(presented(NotchToast{"checkmark.circle", "Done", std::nullopt}, 3, false));
    EXPECT_EQ(m().homeScreenID(), "DP-1");
    ASSERT_EQ(notch->compact.size(), compactCalls + 1);
    ASSERT_TRUE(notch->compact.back().screen.has_value());
    EXPECT_EQ(notch->compact.back().screen->id, "DP-1");
    ASSERT_EQ(notch->shown.size(), 1u);
    EXPECT_EQ(notch->shown.back().screen->id, "DP-1");
    EXPECT_EQ(notch->shown.back().countdown, 3.0);

    // The same screen again: nothing moves.
    EXPECT_TRUE(presented(NotchToast{"checkmark.circle", "Again", std::nullopt}, 3, false));
    EXPECT_EQ(notch->compact.size(), compactCalls + 1);
}

TEST_F(PresentingTests, TheTrayDimsWhilePausedOrWithoutThePermission) {
    int changes = 0;
    QObject counting;  // ends the connection before `changes` goes: the model outlives the test's body
    QObject::connect(&m(), &AppModel::isInactiveChanged, &counting, [&] { ++changes; });
    EXPECT_FALSE(m().isInactive());

    // A date already past still counts until the tick resumes.
    m().pause(clock.now() - 1);
    EXPECT_TRUE(m().isInactive());
    EXPECT_EQ(changes, 1);
    stay(1);
    EXPECT_FALSE(m().isInactive());
    EXPECT_EQ(changes, 2);

    desktop.trust.setTrusted(false);
    m().permissions().refresh();
    EXPECT_TRUE(m().isInactive());
    m().pause(clock.now() + 3600);
    EXPECT_TRUE(m().isInactive());
    EXPECT_EQ(changes, 3) << "no news while it stays dimmed";
}

TEST_F(PresentingTests, TheSampleReminderShowsThisApplicationEvenOverAFullScreenWindow) {
    frontWindow(1512, 982);
    const Date now = clock.now();
    m().showSampleReminder();
    scheduler.runUntilIdle();

    ASSERT_EQ(notch->shown.size(), 1u);
    const auto* crumb = std::get_if<Breadcrumb>(&notch->shown[0].content);
    ASSERT_NE(crumb, nullptr);
    EXPECT_EQ(crumb->anchor.bundleID, "com.quenlot.app");
    EXPECT_FALSE(crumb->anchor.appName.empty());
    EXPECT_EQ(crumb->anchor.windowTitle, "This is how a reminder looks");
    EXPECT_EQ(crumb->leftAt, now - 240);
    EXPECT_FALSE(crumb->canLink);
    EXPECT_EQ(crumb->focusEnd, std::nullopt);
    EXPECT_EQ(notch->shown[0].countdown, 6.0);
}

// ---- the compact activity ----------------------------------------------------------------------

struct CompactCase {
    std::string name;
    std::function<void(PresentingTests&)> before;  // before the launch
    std::function<void(PresentingTests&)> after;   // after it
    std::optional<CompactActivity> expected;
    bool island = true;
};

TEST_F(PresentingTests, TheCompactActivityChoosesDriftThenFocusThenASoonMeeting) {
    const auto meetingIn = [](Duration seconds) {
        return [seconds](PresentingTests& t) {
            platform::CalendarEvent e;
            e.identifier = "standup";
            e.title = "Standup";
            e.start = t.clock.now() + seconds;
            e.end = e.start + 900;
            e.attendees = {platform::CalendarAttendee{false, false}};
            t.desktop.calendar.allEvents = {e};
        };
    };
    const auto drift = [](PresentingTests& t) { t.m().apply({decision::DriftHint{t.task, t.clock.now() - 90}}); };
    const auto focus = [](PresentingTests& t) {
        t.front(4000, "code", "Code", "engine.cpp — quenlot");
        t.m().startFocusSession(25);
    };
    const auto nothing = [](PresentingTests&) {};
    const Date start = clock.now();
    const std::vector<CompactCase> cases{
        {"nothing", nothing, nothing, std::nullopt},
        {"a meeting in 15 minutes", meetingIn(900), nothing, compactActivity::Meeting{"Standup", start + 900}},
        {"a meeting a second later", meetingIn(901), nothing, std::nullopt},
        {"the meeting countdown switched off",
         [&](PresentingTests& t) {
             meetingIn(600)(t);
             t.defaults.values.set("meetingCountdownEnabled", false);
         },
         nothing, std::nullopt},
        // Started while the meeting is far enough not to shorten it; 15 minutes later the
        // meeting is close, and the session still wins.
        {"a focus session before the meeting", meetingIn(1800),
         [&](PresentingTests& t) {
             focus(t);
             t.clock.advance(900);
         },
         compactActivity::Focus{start, start + 1500, "code"}},
        {"a drift hint before the focus session", nothing,
         [&](PresentingTests& t) {
             focus(t);
             drift(t);
         },
         compactActivity::Drift{"code"}},
        {"prompting not allowed before the onboarding",
         [](PresentingTests& t) { t.defaults.values.set(AppModel::Keys::hasCompletedOnboarding, false); }, drift,
         std::nullopt, false},
        {"reminders paused", nothing,
         [&](PresentingTests& t) {
             drift(t);
             t.m().pause(t.clock.now() + 3600);
         },
         std::nullopt, false},
        // Without a tray the island is the way to the menu: shown during a pause, bare.
        {"reminders paused without a tray", nothing,
         [&](PresentingTests& t) {
             t.m().setMenuOnlyOnIsland(true);
             drift(t);
             t.m().pause(t.clock.now() + 3600);
         },
         std::nullopt, true},
        {"before the onboarding without a tray",
         [](PresentingTests& t) { t.defaults.values.set(AppModel::Keys::hasCompletedOnboarding, false); },
         [&](PresentingTests& t) {
             t.m().setMenuOnlyOnIsland(true);
             drift(t);
         },
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        desktop.calendar.allEvents.clear();
        defaults.values.remove("meetingCountdownEnabled");
        onboard();
        c.before(*this);
        launch();
        c.after(*this);
        m().refreshCompactActivity();
        ASSERT_FALSE(notch->compact.empty());
        EXPECT_EQ(notch->compact.back().activity, c.expected);
        EXPECT_EQ(notch->compact.back().showIsland, c.island);
        ASSERT_TRUE(notch->compact.back().screen.has_value()) << "always on a screen";
    }
}

// The notch follows a pause, its end and a tray that comes at once, without waiting for a tick.
TEST_F(PresentingTests, ThePausedIslandFollowsThePauseAndTheTrayAtOnce) {
    m().setMenuOnlyOnIsland(true);
    front(4000, "code", "Code", "engine.cpp — quenlot");
    m().startFocusSession(25);
    ASSERT_TRUE(notch->lastCompact().has_value());

    m().pause(clock.now() + 3600);
    EXPECT_EQ(notch->compact.back().activity, std::nullopt);
    EXPECT_TRUE(notch->compact.back().showIsland);
    m().setMenuOnlyOnIsland(false);
    EXPECT_FALSE(notch->compact.back().showIsland);
    m().pause(std::nullopt);
    EXPECT_TRUE(notch->compact.back().showIsland);
    EXPECT_TRUE(notch->lastCompact().has_value()) << "the focus countdown came back";
}

TEST_F(PresentingTests, ClearingTheDriftHintBringsTheCountdownBack) {
    front(4000, "code", "Code", "engine.cpp — quenlot");
    m().startFocusSession(25);
    m().apply({decision::DriftHint{task, clock.now() - 90}});
    EXPECT_TRUE(std::holds_alternative<compactActivity::Drift>(*notch->lastCompact()));
    m().apply({decision::ShowBreadcrumb{task, clock.now() - 90}});
    scheduler.runUntilIdle();
    ASSERT_TRUE(notch->lastCompact().has_value());
    EXPECT_TRUE(std::holds_alternative<compactActivity::Focus>(*notch->lastCompact()));
}

} // namespace
} // namespace quenlot
