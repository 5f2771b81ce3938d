#include "notch/NotchGeometry.h"

#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quenlot;
using platform::Point;
using platform::Rect;
using platform::ScreenInfo;
using platform::fake::FakeScreens;
using Target = AppSettings::DisplayTarget;

namespace {

// A screen given directly in notch coordinates.
NotchScreen screen(std::string id, Rect frame, double menuBar, bool builtIn = false) {
    NotchScreen s;
    s.id = std::move(id);
    s.frame = frame;
    s.visibleFrame = {frame.x, frame.y, frame.width, frame.height - menuBar};
    s.isBuiltIn = builtIn;
    return s;
}

// The laptop of the scripted desktop, alone, as the rules see it.
NotchScreen laptop() {
    const ScreenInfo info = FakeScreens::builtInNotched();
    return NotchCoordinates(info.frame).screen(info);
}

} // namespace

TEST(NotchGeometry, ReadsTheCameraHousingOfANotchedScreen) {
    const NotchScreen s = laptop();
    EXPECT_EQ(s.frame, (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(s.safeAreaTopInset, 32);
    EXPECT_EQ(s.auxiliaryTopLeftArea, (Rect{0, 950, 663.5, 32}));
    EXPECT_EQ(s.auxiliaryTopRightArea, (Rect{848.5, 950, 663.5, 32}));
    EXPECT_TRUE(s.isBuiltIn);

    // A housing at the very edge leaves no strip on that side.
    ScreenInfo edge = FakeScreens::builtInNotched();
    edge.notch = Rect{0, 0, 185, 32};
    const NotchScreen atEdge = NotchCoordinates(edge.frame).screen(edge);
    EXPECT_FALSE(atEdge.auxiliaryTopLeftArea);
    EXPECT_TRUE(atEdge.auxiliaryTopRightArea);
}

TEST(NotchGeometry, PlacesTheNotchPillOrIsland) {
    NotchScreen noRightArea = laptop();
    noRightArea.auxiliaryTopRightArea.reset();
    NotchScreen hiddenBar = screen("DP-1", {0, 0, 1440, 900}, 0);
    NotchScreen thinBar = screen("DP-1", {0, 0, 1440, 900}, 10);

    struct Case {
        std::string what;
        NotchScreen screen;
        bool forcePill;
        NotchPlacement expected;
    };
    const Rect laptopFrame{0, 0, 1512, 982};
    const Rect plainFrame{0, 0, 1440, 900};
    const std::vector<Case> cases{
        {"notch", laptop(), false, {NotchStyle::notch, {663.5, 950, 185, 32}, 37, laptopFrame}},
        {"pill on a notched screen", laptop(), true, {NotchStyle::pill, {756, 945, 0, 37}, 37, laptopFrame}},
        {"island below a 24-point bar", screen("DP-1", plainFrame, 24), false,
         {NotchStyle::island, {686, 878, 68, 20}, 24, plainFrame}},
        {"pill look without a notch", screen("DP-1", plainFrame, 24), true,
         {NotchStyle::glassIsland, {686, 878, 68, 20}, 24, plainFrame}},
        {"hidden top panel", hiddenBar, false, {NotchStyle::island, {686, 878, 68, 20}, 24, plainFrame}},
        {"thin top panel", thinBar, false, {NotchStyle::island, {686, 878, 68, 20}, 24, plainFrame}},
        {"inset without a right strip", noRightArea, false,
         {NotchStyle::island, {722, 953.5, 68, 20}, 37, laptopFrame}},
    };
    for (const auto& c : cases) EXPECT_EQ(NotchGeometry::notchGeometry(c.screen, c.forcePill), c.expected) << c.what;
}

TEST(NotchGeometry, ConvertsBetweenDesktopAndNotchCoordinates) {
    // The primary screen sits 100 pixels lower than the external one to its right.
    const Rect primary{0, 100, 1512, 982};
    const Rect external{1512, 0, 1920, 1080};
    const NotchCoordinates coordinates(primary);

    EXPECT_EQ(coordinates.toNotch(primary), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(coordinates.toNotch(external), (Rect{1512, 2, 1920, 1080}));
    EXPECT_EQ(coordinates.toNotch(Point{20, 100}), (Point{20, 982}));
    for (const Rect r : {primary, external, Rect{-30, -40, 10, 5}}) {
        EXPECT_EQ(coordinates.toDesktop(coordinates.toNotch(r)), r);
        EXPECT_EQ(coordinates.toNotch(coordinates.toDesktop(r)), r);
    }
    EXPECT_EQ(coordinates.toDesktop(coordinates.toNotch(Point{7, 9})), (Point{7, 9}));

    // A window frame takes the same way through the rules' own conversion.
    const std::vector<NotchScreen> screens{coordinates.screen({"eDP-1", "", primary, primary, true, std::nullopt})};
    const Rect window{1600, 30, 400, 300};
    EXPECT_EQ(NotchGeometry::toScreenCoordinates(coordinates.windowFrame(window), screens), coordinates.toNotch(window));
    EXPECT_EQ(NotchGeometry::toScreenCoordinates(std::nullopt, screens), std::nullopt);
    EXPECT_EQ(NotchGeometry::toScreenCoordinates(window, {}), std::nullopt);
}

TEST(NotchGeometry, ChoosesTheScreenForEachTarget) {
    const NotchScreen builtIn = screen("eDP-1", {0, 0, 1512, 982}, 37, true);
    const NotchScreen external = screen("DP-1", {1512, 0, 1920, 1080}, 24);
    NotchScreen anonymousBuiltIn = builtIn;
    anonymousBuiltIn.id.clear();
    const NotchScreen key = screen("HDMI-1", {-1920, 0, 1920, 1080}, 24);

    const Rect onExternal{1600, 100, 400, 300};  // top-left form
    const Rect nowhere{5000, 100, 400, 300};
    struct Case {
        std::string what;
        std::vector<NotchScreen> screens;
        std::optional<Rect> frontmost;
        Target target;
        std::optional<NotchScreen> keyScreen;
        std::optional<std::string> expected;  // the chosen screen's id
    };
    const std::vector<Case> cases{
        {"window on the external screen", {builtIn, external}, onExternal, Target::activeWindow, key, "DP-1"},
        {"window nowhere: built-in", {external, builtIn}, nowhere, Target::activeWindow, key, "eDP-1"},
        {"no window: built-in", {external, builtIn}, std::nullopt, Target::activeWindow, key, "eDP-1"},
        {"window nowhere, no built-in: key screen", {external}, nowhere, Target::activeWindow, key, "HDMI-1"},
        {"nothing to go by", {external}, std::nullopt, Target::activeWindow, std::nullopt, std::nullopt},
        {"built-in", {external, builtIn}, std::nullopt, Target::builtIn, key, "eDP-1"},
        {"built-in without an id is not one", {external, anonymousBuiltIn}, std::nullopt, Target::builtIn, key, "DP-1"},
        {"main is the first", {external, builtIn}, onExternal, Target::main, key, "DP-1"},
        {"no screens", {}, onExternal, Target::main, key, std::nullopt},
        {"no screens, built-in", {}, std::nullopt, Target::builtIn, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = NotchGeometry::screenForTarget(c.frontmost, c.target, c.screens, c.keyScreen);
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(NotchGeometry, FullScreenWithinTwoPoints) {
    // The external screen is taller and to the right; window frames are top-left.
    const NotchCoordinates coordinates(Rect{0, 0, 1512, 982});
    const std::vector<NotchScreen> screens{
        coordinates.screen(FakeScreens::builtInNotched()),
        coordinates.screen(FakeScreens::external()),
    };
    struct Case {
        std::string what;
        std::optional<Rect> frame;
        bool expected;
    };
    const std::vector<Case> cases{
        {"exactly the laptop", Rect{0, 0, 1512, 982}, true},
        // Once flipped: x, y, width and height each 1.9 off.
        {"1.9 off in every value", Rect{1.9, 0, 1513.9, 980.1}, true},
        {"2 off in x", Rect{2, 0, 1512, 982}, false},
        {"2 off in height", Rect{0, 0, 1512, 984}, false},
        {"the external screen", Rect{1512, 0, 1920, 1080}, true},
        {"a window", Rect{100, 100, 800, 600}, false},
        {"no frame", std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NotchGeometry::isFullScreenWindow(c.frame, screens), c.expected) << c.what;
    EXPECT_FALSE(NotchGeometry::isFullScreenWindow(Rect{0, 0, 1512, 982}, {}));

    // The window manager's word goes first.
    EXPECT_TRUE(NotchGeometry::isFullScreen(true, Rect{100, 100, 800, 600}, screens));
    EXPECT_FALSE(NotchGeometry::isFullScreen(false, Rect{0, 0, 1512, 982}, screens));
    EXPECT_TRUE(NotchGeometry::isFullScreen(std::nullopt, Rect{0, 0, 1512, 982}, screens));
}

TEST(NotchGeometry, KnowsWhetherAnyScreenHasANotch) {
    const NotchCoordinates coordinates(Rect{0, 0, 1512, 982});
    const NotchScreen external = coordinates.screen(FakeScreens::external());
    EXPECT_FALSE(NotchGeometry::anyScreenHasNotch({}));
    EXPECT_FALSE(NotchGeometry::anyScreenHasNotch(std::vector{external}));
    EXPECT_TRUE(NotchGeometry::anyScreenHasNotch(std::vector{external, laptop()}));
}

TEST(NotchGeometry, ReadsTheDesktopAfresh) {
    FakeScreens desktop;
    EXPECT_TRUE(NotchDesktop::read(desktop).screens.empty());
    desktop.setScreens({FakeScreens::builtInNotched(), FakeScreens::external()});
    desktop.movePointer({2000, 500});
    const NotchDesktop d = NotchDesktop::read(desktop);
    ASSERT_EQ(d.screens.size(), 2u);
    EXPECT_EQ(d.screens[0], laptop());
    ASSERT_TRUE(d.keyScreen());
    EXPECT_EQ(d.keyScreen()->id, "DP-1");

    // A pointer on no screen (in a gap between two, or past the edge of one that went) leaves
    // the main screen, not none: without a window to tell, no screen would mean no island.
    desktop.movePointer({5000, 500});
    const NotchDesktop off = NotchDesktop::read(desktop);
    ASSERT_TRUE(off.keyScreen());
    EXPECT_EQ(off.keyScreen()->id, "eDP-1");
}

// The pointer is a round trip to the display server: a reading asks for it only when the
// choice of a screen comes down to where the pointer is, and once.
TEST(NotchGeometry, AsksForThePointerOnlyWhenTheChoiceNeedsIt) {
    struct CountingScreens final : platform::Screens {
        std::vector<platform::ScreenInfo> infos{FakeScreens::external(0), FakeScreens::external(1920)};
        mutable int pointerReads = 0;
        std::vector<platform::ScreenInfo> screens() const override { return infos; }
        platform::Point pointerPosition() const override {
            ++pointerReads;
            return {2500, 500};
        }
        void startPointerTracking() override {}
        void stopPointerTracking() override {}
    } desktop;
    using Target = AppSettings::DisplayTarget;
    const NotchDesktop d = NotchDesktop::read(desktop);
    EXPECT_EQ(NotchGeometry::screenForTarget(std::nullopt, Target::main, d), d.screens.front());
    EXPECT_EQ(NotchGeometry::screenForTarget(std::nullopt, Target::builtIn, d), d.screens.front());
    EXPECT_EQ(desktop.pointerReads, 0);
    const auto onPointer = NotchGeometry::screenForTarget(std::nullopt, Target::activeWindow, d);
    ASSERT_TRUE(onPointer);
    EXPECT_EQ(onPointer, d.screens.at(1));
    EXPECT_EQ(NotchGeometry::screenForTarget(std::nullopt, Target::activeWindow, d), onPointer);
    EXPECT_EQ(desktop.pointerReads, 1);
}

namespace {

ScreenInfo monitor(std::string id, Rect frame, double topPanel = 0) {
    ScreenInfo s;
    s.id = std::move(id);
    s.name = s.id;
    s.frame = frame;
    s.visibleFrame = {frame.x, frame.y + topPanel, frame.width, frame.height - topPanel};
    return s;
}

} // namespace

// The panel on the screen of the window in front, at the scale Qt gives that screen: drawn at the
// top centre, whole, its size in points times the ratio, and Qt asked for the place that it turns
// into that one (its coordinates keep each screen's corner and divide the distances from it).
TEST(NotchGeometry, LaysThePanelOutOnTheActiveScreenAtItsScale) {
    struct Case {
        const char* name;
        double ratio;
        std::vector<ScreenInfo> monitors;  // the primary first
        Rect window;                       // the window in front, desktop coordinates
        std::string screen;                // the screen chosen for it
        Rect panel;                        // desktop coordinates, device pixels
        Rect qt;                           // what Qt is asked for
        Rect island;                       // as drawn, desktop coordinates, device pixels
        double islandTop;                  // the gap above the island, points
    };
    const std::vector<Case> cases{
        {"one screen, scale 1", 1, {monitor("A", {0, 0, 3840, 1200})}, {100, 100, 800, 600}, "A",
         {1640, 0, 560, 80}, {1640, 0, 560, 80}, {1886, 2, 68, 20}, 2},
        {"one screen, scale 2", 2, {monitor("A", {0, 0, 3840, 1200})}, {100, 100, 800, 600}, "A",
         {1360, 0, 1120, 160}, {680, 0, 560, 80}, {1852, 4, 136, 40}, 2},
        {"a top panel of 64 pixels is 32 points", 2, {monitor("A", {0, 0, 3840, 1200}, 64)}, {100, 100, 800, 600}, "A",
         {1360, 0, 1120, 160}, {680, 0, 560, 80}, {1852, 12, 136, 40}, 6},
        {"the window on the second screen, right of the primary", 2,
         {monitor("A", {0, 0, 1920, 1200}), monitor("B", {1920, 0, 1920, 1200})}, {2000, 100, 800, 600}, "B",
         {2320, 0, 1120, 160}, {2120, 0, 560, 80}, {2812, 4, 136, 40}, 2},
        {"the primary on the right, the window left of it", 2,
         {monitor("B", {1920, 0, 1920, 1200}), monitor("A", {0, 0, 1920, 1200})}, {100, 100, 800, 600}, "A",
         {400, 0, 1120, 160}, {200, 0, 560, 80}, {892, 4, 136, 40}, 2},
        {"scale 1.5, a lower screen beside", 1.5,
         {monitor("A", {0, 0, 2560, 1440}), monitor("B", {2560, 360, 1920, 1080})}, {2600, 400, 800, 600}, "B",
         {3100, 360, 840, 120}, {2920, 360, 560, 80}, {3469, 363, 102, 30}, 2},
        {"a portrait screen narrower than the panel", 2,
         {monitor("A", {0, 0, 1920, 1200}), monitor("P", {1920, 0, 1080, 1920})}, {2000, 100, 800, 600}, "P",
         {1900, 0, 1120, 160}, {1910, 0, 560, 80}, {2392, 4, 136, 40}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NotchCoordinates coordinates = NotchCoordinates::of(c.monitors);
        const auto screens = coordinates.screens(c.monitors);
        std::vector<ScreenScale> qt;
        for (const auto& m : c.monitors) qt.push_back({m.frame, c.ratio});

        const auto screen = NotchGeometry::screenForTarget(coordinates.windowFrame(c.window), Target::activeWindow,
                                                           screens, std::nullopt);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->id, c.screen);
        const ScreenScale scale = NotchGeometry::scaleAt(coordinates.toDesktop(screen->frame), qt);
        const PanelLayout layout = NotchGeometry::panelLayout(*screen, coordinates, scale, false, {560, 80});

        EXPECT_EQ(layout.frame, c.panel);
        EXPECT_EQ(layout.window, c.qt);
        // Qt turns its place back into the one wanted.
        const Point corner = NotchGeometry::toDevice(layout.window.origin(), scale);
        EXPECT_EQ(corner, c.panel.origin());
        EXPECT_EQ(coordinates.toDesktop(layout.notchRect), c.island);
        // The views draw in points whatever the scale.
        EXPECT_EQ(layout.placement.style, NotchStyle::island);
        EXPECT_EQ(layout.placement.notchRect.size(), (platform::Size{68, 20}));
        EXPECT_EQ(layout.placement.screenFrame.maxY() - layout.placement.notchRect.maxY(), c.islandTop);
    }
}

TEST(NotchGeometry, TakesTheScaleOfQtsScreenUnderAFrame) {
    const std::vector<ScreenScale> qt{{{0, 0, 1920, 1200}, 2}, {{1920, 0, 1280, 800}, 1}};
    EXPECT_EQ(NotchGeometry::scaleAt({1920, 0, 1280, 800}, qt), qt[1]);
    EXPECT_EQ(NotchGeometry::scaleAt({0, 0, 1920, 1200}, qt), qt[0]);
    // A screen Qt has not heard of yet: the first screen's ratio, about its own corner.
    EXPECT_EQ(NotchGeometry::scaleAt({3200, 0, 1000, 800}, qt), (ScreenScale{{3200, 0, 1000, 800}, 2}));
    EXPECT_EQ(NotchGeometry::scaleAt({0, 0, 100, 100}, {}), (ScreenScale{{0, 0, 100, 100}, 1}));

    // A point of Qt's on a screen and back.
    const ScreenScale right{{1920, 0, 1920, 1200}, 2};
    EXPECT_EQ(NotchGeometry::toDevice({2000, 50}, right), (Point{2080, 100}));
    EXPECT_EQ(NotchGeometry::toQt({2080, 100}, right), (Point{2000, 50}));
}
