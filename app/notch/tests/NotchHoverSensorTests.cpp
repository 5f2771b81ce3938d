#include "notch/NotchHoverSensor.h"

#include "platform/fake/FakeDesktop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quenlot;
using platform::Point;
using platform::Rect;
using platform::fake::FakeScreens;

namespace {

// The laptop (1512 × 982, primary, camera housing 185 × 32 in the middle of its top edge) and
// an external screen to its right; pointer moves are scripted in desktop coordinates.
struct Sensor : testing::Test {
    FakeScreens desktop;
    std::unique_ptr<NotchHoverSensor> sensor;
    std::vector<std::string> hovers;  // the screens entered, by id
    int moves = 0;

    void SetUp() override {
        desktop.setScreens({FakeScreens::builtInNotched(), FakeScreens::external()});
        sensor = std::make_unique<NotchHoverSensor>(desktop);
        sensor->onHover = [this](const NotchScreen& s) { hovers.push_back(s.id); };
        sensor->onMove = [this](Point) { ++moves; };
        sensor->refreshNotchZones();
        sensor->startMonitors();
    }

    void move(double x, double y) { desktop.movePointer({x, y}); }
};

} // namespace

TEST_F(Sensor, BuildsZonesFromNotchedScreensOnly) {
    EXPECT_EQ(sensor->notches(), (std::vector<NotchHoverSensor::Zone>{{{663.5, 948, 185, 36}, "eDP-1"}}));

    auto flat = FakeScreens::builtInNotched();
    flat.notch = Rect{756, 0, 0, 32};  // a housing without width
    desktop.setScreens({flat, FakeScreens::external()});
    sensor->refreshNotchZones();
    EXPECT_TRUE(sensor->notches().empty());
}

TEST_F(Sensor, ReportsEachEntryOnce) {
    struct Step {
        std::string what;
        Point at;
        int hoversAfter;
        bool inside;
    };
    const std::vector<Step> steps{
        {"beside the notch", {600, 10}, 0, false},
        {"into the notch", {756, 10}, 1, true},
        {"within it", {800, 20}, 1, true},
        {"the screen's top row above it", {800, 0}, 1, true},
        {"1 point below its bottom edge", {800, 32}, 1, true},
        {"2 points below", {800, 33}, 1, true},
        {"3 points below: out", {800, 34}, 1, false},
        {"back in", {700, 5}, 2, true},
        {"out on the external screen", {2000, 5}, 2, false},
    };
    for (const auto& step : steps) {
        move(step.at.x, step.at.y);
        EXPECT_EQ(static_cast<int>(hovers.size()), step.hoversAfter) << step.what;
        EXPECT_EQ(sensor->isInside(), step.inside) << step.what;
    }
    EXPECT_EQ(moves, static_cast<int>(steps.size()));
    EXPECT_EQ(hovers, (std::vector<std::string>{"eDP-1", "eDP-1"}));
}

TEST_F(Sensor, WithoutNotchOrExtraZoneNothingIsEntered) {
    desktop.setScreens({FakeScreens::external(0)});
    for (double x : {900.0, 960.0, 1000.0}) move(x, 5);
    EXPECT_TRUE(hovers.empty());
    EXPECT_EQ(moves, 3);
}

TEST_F(Sensor, AnExtraZoneCountsLikeANotch) {
    // A drawn surface at the top of the external screen, whose top edge is level with the
    // laptop's (notch coordinates).
    const Rect surface{2400, 982 - 40, 200, 40};
    std::optional<Rect> zone = surface;
    sensor->extraZone = [&] { return zone; };

    move(2500, 10);
    EXPECT_EQ(hovers, std::vector<std::string>{"DP-1"});
    // From the extra zone straight into the notch: still the same entry.
    move(756, 10);
    EXPECT_EQ(hovers.size(), 1u);
    move(600, 500);
    move(2500, 10);
    EXPECT_EQ(hovers.size(), 2u);
    // The owner withdraws the zone: the pointer is out.
    zone.reset();
    move(2501, 10);
    EXPECT_FALSE(sensor->isInside());
}

TEST_F(Sensor, AScreenRemovedWhileThePointerRestsInItsZone) {
    move(756, 10);
    ASSERT_EQ(hovers.size(), 1u);

    desktop.setScreens({FakeScreens::external()});
    EXPECT_TRUE(sensor->notches().empty());
    move(757, 10);
    EXPECT_FALSE(sensor->isInside());
    EXPECT_EQ(hovers.size(), 1u);

    desktop.setScreens({FakeScreens::builtInNotched(), FakeScreens::external()});
    move(756, 10);
    EXPECT_EQ(hovers, (std::vector<std::string>{"eDP-1", "eDP-1"}));
}

TEST_F(Sensor, StoppingForgetsThePointerAndStopsTracking) {
    move(756, 10);
    sensor->stopMonitors();
    EXPECT_FALSE(sensor->isInside());
    EXPECT_FALSE(desktop.isTracking());
    move(757, 10);
    EXPECT_EQ(moves, 1);

    sensor->startMonitors();
    sensor->startMonitors();  // never twice
    move(756, 10);
    EXPECT_EQ(hovers.size(), 2u);
    EXPECT_EQ(moves, 2);

    sensor.reset();
    EXPECT_FALSE(desktop.isTracking());
    move(600, 10);  // reaches nobody
}

TEST_F(Sensor, FollowsMovesOverOurOwnWindows) {
    QWindow window;
    const auto moveOverWindow = [&](double x, double y) {
        // The desktop's pointer, and Qt's event for the window below it.
        desktop.stopPointerTracking();
        desktop.movePointer({x, y});
        desktop.startPointerTracking();
        QMouseEvent event(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    moveOverWindow(756, 10);
    EXPECT_EQ(hovers, std::vector<std::string>{"eDP-1"});
    EXPECT_EQ(moves, 1);

    // The same move seen by both monitors is handled once.
    move(760, 10);
    QMouseEvent again(QEvent::MouseMove, QPointF(760, 10), QPointF(760, 10), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &again);
    EXPECT_EQ(moves, 2);

    sensor->stopMonitors();
    moveOverWindow(600, 10);
    EXPECT_EQ(moves, 2);
}

// A pointer put somewhere at once (a warp) moves no device: our window hears it arrive and
// leave, and nothing else does.
TEST_F(Sensor, APointerTakenAwayAndPutBackAtOnceEntersAgain) {
    QWindow window;
    const auto warp = [&](double x, double y, QEvent::Type type) {
        desktop.stopPointerTracking();
        desktop.movePointer({x, y});
        desktop.startPointerTracking();
        if (type == QEvent::Enter) {
            QEnterEvent event(QPointF(x, y), QPointF(x, y), QPointF(x, y));
            QCoreApplication::sendEvent(&window, &event);
        } else {
            QEvent event(type);
            QCoreApplication::sendEvent(&window, &event);
        }
    };
    for (const double back : {756.0, 764.0, 786.0}) {
        SCOPED_TRACE(back);
        hovers.clear();
        warp(756, 10, QEvent::Enter);
        ASSERT_EQ(hovers.size(), 1u);
        warp(756, 400, QEvent::Leave);
        EXPECT_FALSE(sensor->isInside());
        warp(back, 10, QEvent::Enter);
        EXPECT_EQ(hovers.size(), 2u) << "put back on the notch, the pointer opened nothing";
        warp(756, 400, QEvent::Leave);
    }
}
