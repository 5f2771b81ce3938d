// The notch controller on a scripted desktop with virtual time: how cards give way to each
// other, when the panel leaves the screen, the compact activity, screens coming and going, the
// countdown and switcher watches, and typing.
#include "notch/NotchController.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <QInputMethodEvent>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quenlot;
using platform::fake::FakeScreens;

namespace {

class FakeFocus final : public platform::DesktopFocus {
public:
    platform::WindowHandle active = 0;
    std::vector<platform::WindowHandle> activated;

    platform::WindowHandle activeWindow() const override { return active; }
    void activate(platform::WindowHandle window) override {
        activated.push_back(window);
        active = window;
    }
};

class RecordingHaptics final : public platform::HapticFeedback {
public:
    std::vector<platform::HapticPattern> played;
    void perform(platform::HapticPattern pattern) override { played.push_back(pattern); }
};

NotchContent breadcrumb() { return Breadcrumb{}; }
NotchContent question() { return ResumeQuestion{ContextInfo{}, questionReason::Leaving{}}; }
NotchContent toast() { return NotchToast{"checkmark", "Done", std::nullopt}; }
NotchContent park() { return ParkPrompt{}; }
NotchContent switcher() { return TaskSwitcher{}; }
NotchContent dayPlan(int items) {
    DayPlan plan;
    for (int i = 0; i < items; ++i) plan.items.push_back({std::to_string(i), "task", "", std::nullopt, false});
    return plan;
}
CompactActivity focusActivity() { return compactActivity::Focus{Date(0), Date(1500), "org.gnome.gedit"}; }

struct Controller : testing::Test {
    platform::VirtualClock clock{Date(800'000'000)};
    platform::VirtualScheduler scheduler{clock};
    FakeScreens screens;
    FakeFocus focus;
    RecordingHaptics haptics;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
    std::unique_ptr<NotchController> notch;
    int timeouts = 0;

    void SetUp() override {
        screens.setScreens({FakeScreens::builtInNotched(), FakeScreens::external()});
        notch = std::make_unique<NotchController>(
            scheduler, screens, focus, haptics, NotchHostingView::rootView(),
            platform::Logger("test", "Notch", platform::LogConfiguration{platform::LogLevel::debug, false, log}));
        ASSERT_TRUE(notch->viewErrors().isEmpty()) << notch->viewErrors().value(0).toString().toStdString();
        notch->model().onAction = [this](const NotchAction& a) {
            if (std::holds_alternative<action::TimedOut>(a)) ++timeouts;
        };
    }
    void TearDown() override { notch.reset(); }

    NotchModel& model() { return notch->model(); }
    NotchScreen builtIn() const { return NotchDesktop::read(screens).screens.at(0); }
    NotchScreen external() const { return NotchDesktop::read(screens).screens.at(1); }
    std::string shown() { return model().content() ? std::string(caseName(*model().content())) : "none"; }
    void showOn(const NotchScreen& screen, NotchContent content, std::optional<Duration> countdown = std::nullopt) {
        notch->show(std::move(content), screen, false, true, countdown);
    }
    // The pointer at a point in notch coordinates.
    void pointAt(platform::Point p) {
        const auto c = NotchCoordinates::of(screens.screens());
        screens.movePointer({p.x, c.toDesktop(p).y - 1});
    }
};

// ---- cards giving way to each other ------------------------------------------------------------

struct SwapCase {
    const char* name;
    NotchContent first;
    bool closeFirst;
    Duration gap;  // between opening (or closing) the first card and showing the second
    NotchContent second;
    Duration presentedAfter;  // counted from showing the second
    bool openHaptic;
};

TEST_F(Controller, PresentsTheNextCardAfterTheClosingAnimation) {
    const std::vector<SwapCase> cases{
        {"the same kind is updated at once", breadcrumb(), false, 1, breadcrumb(), 0, false},
        {"another kind waits 0.3 s for the close", breadcrumb(), false, 1, question(), 0.3, false},
        {"a toast 0.1 s after a close waits 0.2 s", question(), true, 0.1, toast(), 0.2, false},
        {"a toast after the closed card is forgotten opens at once", question(), true, 0.5, toast(), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notch->close();
        scheduler.advance(5);
        showOn(builtIn(), c.first, 30);
        scheduler.advance(c.closeFirst ? 1 : c.gap);
        if (c.closeFirst) {
            notch->close();
            scheduler.advance(c.gap);
        }
        haptics.played.clear();
        const std::string expected(caseName(c.second));
        showOn(builtIn(), c.second);
        if (c.presentedAfter > 0) {
            EXPECT_EQ(model().countdown(), std::nullopt);  // the old card's is gone at once
            EXPECT_TRUE(notch->panel().ignoresMouseEvents());
            scheduler.advance(c.presentedAfter - 0.001);
            EXPECT_NE(shown(), expected);
            scheduler.advance(0.002);
        }
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(haptics.played.size(), c.openHaptic ? 1u : 0u);
        if (c.openHaptic) {
            EXPECT_EQ(haptics.played.front(), platform::HapticPattern::levelChange);
        }
    }
}

TEST_F(Controller, KeepsTheClosedCardForItsAnimationThenForgetsIt) {
    showOn(builtIn(), toast());
    notch->close();
    EXPECT_EQ(model().change(), NotchChange::closing);
    scheduler.advance(0.449);
    EXPECT_TRUE(model().lastContent().has_value());
    scheduler.advance(0.002);
    EXPECT_FALSE(model().lastContent().has_value());
}

TEST_F(Controller, LaysTheClosedPanelOutForAnotherLookBeforePresenting) {
    // The external screen has no notch: the island look, after a re-layout.
    notch->show(toast(), external(), false, true, std::nullopt);
    EXPECT_EQ(model().style(), NotchStyle::island);
    EXPECT_TRUE(notch->panel().isVisible());
    EXPECT_EQ(shown(), "none");
    EXPECT_TRUE(notch->swapPending());
    scheduler.advance(0.031);
    EXPECT_EQ(shown(), "toast");

    // A question on the built-in screen; typing asked for meanwhile is done after presenting.
    notch->close();
    scheduler.advance(1);
    focus.active = 42;
    notch->show(question(), builtIn(), false, true, std::nullopt);
    notch->activateInput();
    EXPECT_FALSE(model().isInputActive());
    scheduler.advance(0.031);
    EXPECT_EQ(shown(), "question");
    EXPECT_TRUE(model().isInputActive());
    EXPECT_EQ(notch->previousWindow(), 42u);
}

TEST_F(Controller, LogsEachPresentationWithTheStyle) {
    showOn(builtIn(), toast());
    ASSERT_FALSE(log->entries().empty());
    // A plain dynamic string, private by default.
    EXPECT_EQ(log->entries().back().message, "Notch déplié (<private>)");
    EXPECT_EQ(log->entries().back().level, platform::LogLevel::info);
}

TEST_F(Controller, PanelHeightFollowsTheCard) {
    const std::vector<std::pair<NotchContent, double>> heights{
        {switcher(), 500}, {MorningRecap{}, 310}, {ParkedDigest{}, 320}, {dayPlan(3), 341}, {dayPlan(0), 215},
        {WeekSummary{}, 370}, {toast(), 240}, {question(), 240}};
    for (const auto& [content, height] : heights) {
        SCOPED_TRACE(caseName(content));
        EXPECT_EQ(NotchController::panelHeight(content), height);
        notch->close();
        scheduler.advance(1);
        showOn(builtIn(), content);
        scheduler.advance(0.01);
        const platform::Rect frame = notch->panelFrame();
        // 560 wide, centred on the notch from x 656 to 856, hanging from the screen's top.
        EXPECT_EQ(frame.x, 476);
        EXPECT_EQ(frame.width, 560);
        EXPECT_EQ(frame.height, height);
        EXPECT_EQ(frame.maxY(), builtIn().frame.maxY());
    }
}

TEST_F(Controller, HapticsFollowTheSetting) {
    model().play(NotchHaptic::confirm);
    model().play(NotchHaptic::tick);
    EXPECT_EQ(haptics.played,
              (std::vector<platform::HapticPattern>{platform::HapticPattern::generic, platform::HapticPattern::alignment}));
    haptics.played.clear();
    notch->hapticsEnabled = false;
    model().play(NotchHaptic::open);
    showOn(builtIn(), toast());
    EXPECT_TRUE(haptics.played.empty());
}

// ---- the panel leaving the screen, and the compact activity ----------------------------------

TEST_F(Controller, OrdersTheClosedPanelOutAfterItsAnimation) {
    showOn(builtIn(), toast());
    notch->close();
    scheduler.advance(0.69);
    EXPECT_TRUE(notch->panel().isVisible());
    scheduler.advance(0.02);
    EXPECT_FALSE(notch->panel().isVisible());

    // A card shown meanwhile cancels the order-out.
    showOn(builtIn(), toast());
    notch->close();
    scheduler.advance(0.3);
    showOn(builtIn(), breadcrumb());
    scheduler.advance(2);
    EXPECT_TRUE(notch->panel().isVisible());
}

TEST_F(Controller, AnEarlierOrderOutNeverHidesACompactActivityShownSince) {
    showOn(builtIn(), toast());
    notch->close();
    scheduler.advance(0.1);
    notch->close();  // a late action closes again: its order-out replaces the first
    scheduler.advance(0.2);
    notch->setCompact(focusActivity(), builtIn(), false, false);
    scheduler.advance(2);
    EXPECT_TRUE(notch->panel().isVisible());
    EXPECT_EQ(notch->panelFrame().height, NotchController::compactHeight);
}

TEST_F(Controller, ClosingFallsBackToTheCompactLayout) {
    notch->setCompact(focusActivity(), builtIn(), false, false);
    EXPECT_TRUE(notch->panel().isVisible());
    EXPECT_EQ(notch->panelFrame().height, 80);

    // Same screen and look: the panel stays where it is.
    showOn(builtIn(), toast());
    EXPECT_EQ(notch->panelFrame().height, 240);
    notch->close();
    scheduler.advance(2);
    EXPECT_TRUE(notch->panel().isVisible());
    EXPECT_EQ(notch->panelFrame().height, 240);

    // A card on the other screen: the panel comes back to the activity at 80 points 0.6 s later.
    showOn(external(), toast());
    scheduler.advance(0.1);
    EXPECT_EQ(shown(), "toast");
    notch->close();
    scheduler.advance(0.59);
    EXPECT_EQ(notch->panelFrame().height, 240);
    scheduler.advance(0.02);
    EXPECT_EQ(notch->panelFrame().height, 80);
    EXPECT_EQ(notch->panelFrame().x, 476);
    EXPECT_TRUE(notch->panel().isVisible());
}

TEST_F(Controller, SetsTheCompactActivityOnlyWhenItChanges) {
    notch->setCompact(focusActivity(), builtIn(), false, true);
    EXPECT_FALSE(model().showsIsland());  // a notched screen draws no island
    int notifications = 0;
    QObject counting;  // ends the connections before `notifications` goes: the model outlives the test's body
    QObject::connect(&model(), &NotchModel::compactChanged, &counting, [&] { ++notifications; });
    QObject::connect(&model(), &NotchModel::showsIslandChanged, &counting, [&] { ++notifications; });
    QObject::connect(&model(), &NotchModel::styleChanged, &counting, [&] { ++notifications; });
    for (int i = 0; i < 3; ++i) notch->setCompact(focusActivity(), builtIn(), false, true);
    EXPECT_EQ(notifications, 0);

    // The same activity on another screen: the panel moves there.
    notch->setCompact(focusActivity(), external(), false, true);
    EXPECT_TRUE(model().showsIsland());
    EXPECT_EQ(notch->panelFrame().x, external().frame.midX() - 280);
    EXPECT_TRUE(notch->panel().isVisible());

    // While a card is shown, only the model follows.
    showOn(external(), toast());
    scheduler.advance(0.1);
    const platform::Rect frame = notch->panelFrame();
    notch->setCompact(compactActivity::Drift{"org.gnome.gedit"}, builtIn(), false, true);
    EXPECT_TRUE(std::holds_alternative<compactActivity::Drift>(*model().compact()));
    EXPECT_EQ(notch->panelFrame(), frame);

    // No screen: nothing beside the notch, and the panel leaves 0.7 s later.
    notch->close();
    scheduler.advance(1);
    notch->setCompact(focusActivity(), std::nullopt, false, true);
    EXPECT_FALSE(model().compact().has_value());
    EXPECT_FALSE(model().showsIsland());
    scheduler.advance(0.69);
    EXPECT_TRUE(notch->panel().isVisible());
    scheduler.advance(0.02);
    EXPECT_FALSE(notch->panel().isVisible());
}

// ---- screens ------------------------------------------------------------------------------------

TEST_F(Controller, EndsACardWhoseScreenIsGoneAfterTheScreensSettle) {
    showOn(external(), question());
    scheduler.advance(0.1);
    ASSERT_EQ(shown(), "question");
    // A burst of changes, the last without the external screen: one re-layout, 0.5 s after it.
    screens.setScreens({FakeScreens::builtInNotched(), FakeScreens::external()});
    scheduler.advance(0.2);
    screens.setScreens({FakeScreens::builtInNotched(), FakeScreens::external(1600)});
    scheduler.advance(0.2);
    screens.setScreens({FakeScreens::builtInNotched()});
    scheduler.advance(0.49);
    EXPECT_EQ(timeouts, 0);
    scheduler.advance(0.02);
    EXPECT_EQ(timeouts, 1);
}

TEST_F(Controller, ReLaysACardOutOnItsScreenWhenAnotherIsPlugged) {
    screens.setScreens({FakeScreens::builtInNotched()});
    showOn(builtIn(), question());
    scheduler.advance(0.1);
    // The built-in screen moves in the desktop when a screen is plugged in left of it.
    auto moved = FakeScreens::builtInNotched();
    moved.frame.x = moved.visibleFrame.x = 1920;
    moved.notch->x += 1920;
    auto left = FakeScreens::external(0);
    screens.setScreens({moved, left});
    scheduler.advance(0.6);
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(notch->panelFrame().x, 1920 + 476);
    EXPECT_EQ(notch->hoverAnchor().midX(), 1920 + 756);
}

TEST_F(Controller, AWorkspaceSwitchDoesNotBringAnOrderedOutPanelBack) {
    showOn(builtIn(), toast());
    emit focus.workspaceChanged();
    EXPECT_TRUE(notch->panel().isVisible());
    notch->close();
    scheduler.advance(1);
    emit focus.workspaceChanged();
    EXPECT_FALSE(notch->panel().isVisible());
}

// ---- the watches ----------------------------------------------------------------------------------

TEST_F(Controller, CountdownPausesWhileHoveredOrTyping) {
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "typing" : "hovering");
        notch->close();
        scheduler.advance(2);
        timeouts = 0;
        showOn(builtIn(), question(), 30);
        scheduler.advance(5);
        if (typing) notch->activateInput();
        else model().setIsHovering(true);
        scheduler.advance(10);
        if (typing) notch->panelDidResignKey();  // the user clicked elsewhere
        else model().setIsHovering(false);
        scheduler.advance(24.8);
        EXPECT_EQ(timeouts, 0);
        scheduler.advance(0.45);
        EXPECT_EQ(timeouts, 1);
        EXPECT_FALSE(notch->dismissWatchRunning());
    }
}

TEST_F(Controller, CountdownWatchEndsWithItsCountdown) {
    showOn(builtIn(), toast());
    EXPECT_FALSE(notch->dismissWatchRunning());
    showOn(builtIn(), toast(), 5);
    scheduler.advance(1);
    EXPECT_TRUE(notch->dismissWatchRunning());
    model().setCountdown(std::nullopt);
    scheduler.advance(0.11);
    EXPECT_FALSE(notch->dismissWatchRunning());
    scheduler.advance(10);
    EXPECT_EQ(timeouts, 0);
}

TEST_F(Controller, SwitcherClosesWhenThePointerStaysAway) {
    const platform::Rect notchRect = NotchGeometry::notchGeometry(builtIn(), false).notchRect;
    pointAt({notchRect.midX(), notchRect.midY()});
    showOn(builtIn(), switcher());
    EXPECT_TRUE(model().isHovering());
    scheduler.advance(0.001);

    // Away for 0.1 s and back: it stays.
    pointAt({100, 100});
    scheduler.advance(0.1);
    pointAt({notchRect.midX(), notchRect.midY()});
    scheduler.advance(1);
    EXPECT_EQ(timeouts, 0);
    // Just beside the notch still counts as inside.
    pointAt({notchRect.maxX() + 1.5, notchRect.midY()});
    scheduler.advance(1);
    EXPECT_EQ(timeouts, 0);

    // Away for good: closed between 0.15 s and 0.18 s after the first pass that saw it outside.
    pointAt({100, 100});
    ASSERT_TRUE(scheduler.runNext());  // the first pass that sees it outside
    scheduler.advance(0.149);
    EXPECT_EQ(timeouts, 0);
    scheduler.advance(0.035);
    EXPECT_EQ(timeouts, 1);
}

TEST_F(Controller, HoverSensorRunsWhileACardIsShownOrHoverIsWanted) {
    EXPECT_FALSE(screens.isTracking());
    showOn(builtIn(), toast());
    EXPECT_TRUE(screens.isTracking());
    notch->close();
    EXPECT_FALSE(screens.isTracking());
    notch->hoverEnabled = true;
    notch->updateHoverMonitoring();
    EXPECT_TRUE(screens.isTracking());
}

TEST_F(Controller, TakesTheMouseOnlyWhereASurfaceIsDrawn) {
    showOn(builtIn(), toast());
    EXPECT_FALSE(model().surfaceFrame().isEmpty());
    EXPECT_FALSE(notch->panel().ignoresMouseEvents());
    EXPECT_EQ(notch->panel().surface(), model().surfaceFrame());
    model().setSurfaceFrame(QRectF());
    EXPECT_TRUE(notch->panel().ignoresMouseEvents());
    notch->close();
    EXPECT_TRUE(notch->panel().ignoresMouseEvents());
}

TEST_F(Controller, SwitcherRowsTickOnlyForAPointerThatMoved) {
    notch->hapticsEnabled = true;
    screens.movePointer({700, 12});
    showOn(builtIn(), switcher());
    scheduler.advance(0.1);
    ASSERT_EQ(shown(), "switcher");
    haptics.played.clear();
    // The rows report desktop coordinates: where the pointer was when the switcher opened is no move.
    model().hoverTick(QPointF(700, 12));
    EXPECT_TRUE(haptics.played.empty());
    model().hoverTick(QPointF(700, 40));
    EXPECT_EQ(haptics.played.size(), 1u);
}

TEST_F(Controller, TheDrawnIslandAloneTakesTheMouse) {
    // The idle island on a screen without a notch: its surface takes the clicks (its menu).
    notch->setCompact(std::nullopt, external(), false, true);
    model().setSurfaceFrame(QRectF(246, 2, 68, 20));
    EXPECT_FALSE(notch->panel().ignoresMouseEvents());
    EXPECT_EQ(notch->panel().surface(), QRectF(246, 2, 68, 20));
    // Its corners are round, so that without a compositor the black beyond them does not show.
    const QRegion region = notch->panel().surfaceRegion();
    EXPECT_TRUE(region.contains(QPoint(280, 12)));
    EXPECT_FALSE(region.contains(QPoint(246, 2)));
    EXPECT_FALSE(region.contains(QPoint(313, 21)));
    // A card and its close keep it so; the island gone, the panel lets every click through.
    showOn(external(), toast());
    notch->close();
    EXPECT_FALSE(notch->panel().ignoresMouseEvents());
    notch->setCompact(std::nullopt, external(), false, false);
    EXPECT_TRUE(notch->panel().ignoresMouseEvents());
}

TEST_F(Controller, PointingAtTheCompactActivityCountsAsHoveringTheNotch) {
    notch->setCompact(focusActivity(), external(), false, true);  // the island, on a screen without a notch
    notch->hoverEnabled = true;
    notch->updateHoverMonitoring();
    ASSERT_TRUE(notch->extraHoverZone().has_value());
    std::optional<std::string> hovered;
    notch->hoverSensor().onHover = [&](const NotchScreen& s) { hovered = s.id; };
    const platform::Rect zone = *notch->extraHoverZone();
    // From the compact activity up to the screen's top edge, over a top panel there.
    EXPECT_EQ(zone.maxY(), external().frame.maxY());
    pointAt({zone.midX(), zone.maxY() - 0.5});
    EXPECT_EQ(hovered, "DP-1");
}

TEST_F(Controller, TheTopEdgeThatOpensTheSwitcherKeepsItOpen) {
    // Top panels of several heights put the island lower and lower; the screen's top row above it
    // opens the switcher, and the pointer resting there keeps it open.
    for (const double panelHeight : {24.0, 27.0, 32.0}) {
        SCOPED_TRACE(panelHeight);
        platform::ScreenInfo info = FakeScreens::external(0);
        info.visibleFrame = {0, panelHeight, info.frame.width, info.frame.height - panelHeight};
        screens.setScreens({info});
        scheduler.advance(1);
        const NotchScreen screen = NotchDesktop::read(screens).screens.at(0);
        notch->setCompact(std::nullopt, screen, false, true);
        // The island as the view draws it, in the panel's own coordinates.
        const platform::Rect island = NotchGeometry::notchGeometry(screen, false).notchRect;
        const platform::Rect frame = notch->panelFrame();
        model().setSurfaceFrame(QRectF(island.x - frame.x, frame.maxY() - island.maxY(), island.width, island.height));

        const platform::Point topRow{island.midX(), 0};
        screens.movePointer(topRow);
        ASSERT_TRUE(notch->extraHoverZone().has_value());
        ASSERT_TRUE(notch->extraHoverZone()->contains(NotchCoordinates::of(screens.screens()).pointer(topRow)));
        showOn(screen, switcher());
        // The switcher's card grows down from the island's top.
        model().setSurfaceFrame(QRectF(80, frame.maxY() - island.maxY(), 400, 200));
        scheduler.advance(2);
        EXPECT_EQ(shown(), "switcher");
        EXPECT_EQ(timeouts, 0);

        notch->close();
        scheduler.advance(1);
        timeouts = 0;
    }
}

// A HiDPI session: Qt scales its windows by 2 on a 3840-pixel screen. The panel is asked of Qt in
// its points, so that it shows at the top centre, whole and twice as large, and the island drawn
// there opens the switcher where it shows.
TEST_F(Controller, LaysThePanelOutInQtsPointsOnAScaledScreen) {
    platform::ScreenInfo wide = FakeScreens::external(0);
    wide.frame = wide.visibleFrame = {0, 0, 3840, 1200};
    screens.setScreens({wide});
    scheduler.advance(1);
    notch->qtScreens = [] { return std::vector<ScreenScale>{{{0, 0, 3840, 1200}, 2}}; };
    const NotchScreen screen = NotchDesktop::read(screens).screens.at(0);

    notch->setCompact(std::nullopt, screen, false, true);
    EXPECT_EQ(notch->panel().geometry(), QRect(680, 0, 560, 80));
    EXPECT_EQ(NotchCoordinates::of(screens.screens()).toDesktop(notch->panelFrame()), (platform::Rect{1360, 0, 1120, 160}));
    EXPECT_EQ(model().notchSize(), QSizeF(68, 20));
    EXPECT_EQ(model().islandTop(), 2);

    // The island as the view draws it, in points of the panel; the pointer on its lower left,
    // in device pixels.
    model().setSurfaceFrame(QRectF(246, 2, 68, 20));
    notch->hoverEnabled = true;
    notch->updateHoverMonitoring();
    std::optional<std::string> hovered;
    notch->hoverSensor().onHover = [&](const NotchScreen& s) { hovered = s.id; };
    screens.movePointer({1860, 38});
    EXPECT_EQ(hovered, "DP-1");

    // A card opens at the same place, as tall as it asks in points.
    showOn(screen, park());
    EXPECT_EQ(notch->panel().geometry().topLeft(), QPoint(680, 0));
    EXPECT_EQ(notch->panel().geometry().width(), 560);
}

// ---- typing -----------------------------------------------------------------------------------------

TEST_F(Controller, OnlyTextCardsTakeTyping) {
    focus.active = 42;
    for (const auto& content : {breadcrumb(), toast(), switcher()}) {
        notch->close();
        scheduler.advance(1);
        showOn(builtIn(), content);
        notch->activateInput();
        EXPECT_FALSE(model().isInputActive());
        EXPECT_FALSE(notch->panel().allowsKey());
        EXPECT_EQ(notch->previousWindow(), std::nullopt);
    }
}

TEST_F(Controller, GivesTheKeyboardBackWhenTypingEnds) {
    focus.active = 42;
    showOn(builtIn(), question());
    notch->activateInput();
    EXPECT_TRUE(model().isInputActive());
    EXPECT_TRUE(notch->panel().allowsKey());
    focus.active = 7;  // the panel's own activation, as the window manager reports it
    notch->activateInput();
    EXPECT_EQ(notch->previousWindow(), 42u);

    // Question to park prompt: typing carries over.
    showOn(builtIn(), park());
    scheduler.advance(0.31);
    ASSERT_EQ(shown(), "park");
    EXPECT_TRUE(model().isInputActive());
    EXPECT_TRUE(focus.activated.empty());

    // Park prompt to toast: typing ends and the window that had the keyboard gets it back.
    showOn(builtIn(), toast());
    EXPECT_FALSE(model().isInputActive());
    EXPECT_FALSE(notch->panel().allowsKey());
    EXPECT_EQ(focus.activated, std::vector<platform::WindowHandle>{42});

    // Closing a question while typing gives it back too.
    notch->close();
    scheduler.advance(1);
    showOn(builtIn(), question());
    notch->activateInput();
    notch->close();
    EXPECT_EQ(focus.activated, (std::vector<platform::WindowHandle>{42, 42}));
}

// The screen under a card went (undocking), and before the card has been ended or moved the
// user asks to type into it: what they type would go into a card no one sees.
TEST_F(Controller, ACardOffEveryScreenDoesNotTakeTheKeyboard) {
    focus.active = 42;
    showOn(external(), park());
    scheduler.advance(0.1);
    screens.setScreens({FakeScreens::builtInNotched()});
    notch->activateInput();
    EXPECT_FALSE(model().isInputActive());
    EXPECT_FALSE(notch->panel().allowsKey());

    // Laid out on a screen that shows it, it takes the keyboard again.
    showOn(builtIn(), park());
    notch->activateInput();
    EXPECT_TRUE(model().isInputActive());
    EXPECT_TRUE(notch->panel().allowsKey());
}

TEST_F(Controller, TheUserLeavingTheFieldKeepsTheKeyboardWhereTheyWent) {
    focus.active = 42;
    showOn(builtIn(), question());
    notch->activateInput();
    notch->panelDidResignKey();
    EXPECT_FALSE(model().isInputActive());
    EXPECT_FALSE(notch->panel().allowsKey());
    notch->close();
    EXPECT_TRUE(focus.activated.empty());
}

TEST_F(Controller, ComposingWithAnInputMethodKeepsTyping) {
    focus.active = 42;
    showOn(builtIn(), question());
    notch->activateInput();
    QQuickItem* field = notch->panel().contentItem();
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    notch->panelDidResignKey();  // the candidate window took the keyboard
    EXPECT_TRUE(model().isInputActive());

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(field, &committed);
    notch->panelDidResignKey();
    EXPECT_FALSE(model().isInputActive());
}

} // namespace
