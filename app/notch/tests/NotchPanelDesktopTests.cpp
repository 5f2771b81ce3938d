// The notch panel on a real X server, window manager and compositor: where it appears, that it
// leaves the focus where it was, which clicks it takes and which it lets through, and what it
// looks like (a screenshot kept in the build folder).
#include "notch/NotchGeometry.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"
#include "notch/NotchPanel.h"

#include "platform/linux/X11Panel.h"
#include "platform/testing/Wait.h"

#include "DesktopTesting.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quenlot;
using notchtest::run;
using platform::testing::waitUntil;

namespace {

// ---- reading the X server ----------------------------------------------------------------------

using notchtest::xserver::activeWindow;
using notchtest::xserver::atom;
using notchtest::xserver::root;
using notchtest::xserver::x;

// Taken in by the window manager.
bool isManaged(xcb_window_t window) {
    return !notchtest::xserver::words(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM).empty();
}

std::optional<QPoint> rootPosition(xcb_window_t window) {
    auto* reply = xcb_translate_coordinates_reply(x(), xcb_translate_coordinates(x(), window, root(), 0, 0), nullptr);
    std::optional<QPoint> p;
    if (reply) p = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return p;
}

std::uint8_t depth(xcb_window_t window) {
    auto* reply = xcb_get_geometry_reply(x(), xcb_get_geometry(x(), window), nullptr);
    const std::uint8_t d = reply ? reply->depth : 0;
    std::free(reply);
    return d;
}

bool exists(xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), &error);
    std::free(error);
    std::free(reply);
    return reply != nullptr;
}


bool isOverrideRedirect(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr);
    const bool unmanaged = reply && reply->override_redirect;
    std::free(reply);
    return unmanaged;
}

xcb_window_t inputFocus() {
    auto* reply = xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

bool isMapped(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return mapped;
}

// The root's child that holds `window`: the window manager's frame around it, or itself.
xcb_window_t topLevel(xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
        auto* tree = xcb_query_tree_reply(x(), xcb_query_tree(x(), window), nullptr);
        if (!tree) return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root) return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

// Whether `upper` is stacked above `lower` among the root's children, as the X server stacks them.
bool isAbove(xcb_window_t upper, xcb_window_t lower) {
    auto* tree = xcb_query_tree_reply(x(), xcb_query_tree(x(), root()), nullptr);
    if (!tree) return false;
    const auto* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> stack(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    const auto up = std::find(stack.begin(), stack.end(), topLevel(upper));
    const auto low = std::find(stack.begin(), stack.end(), topLevel(lower));
    return up != stack.end() && low != stack.end() && up > low;
}

// Waits until the X server has handled every request sent so far.
void sync() { std::free(xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr)); }

// Restacks `window` as a client of its own would, without the window manager (the panel does
// not hear of its own moves).
void restackDirectly(xcb_window_t window, std::uint32_t mode) {
    xcb_configure_window(x(), window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    sync();
}

// A window of another program's kind, made over the test's own connection: a dock along the top
// (a top panel, as one that restarts maps it), the same that no window manager manages (a tiling
// desktop's bar) or a menu or tooltip, which no window manager manages either. Each declares its
// type, as real ones do.
class OtherWindow {
public:
    enum class Kind { dock, unmanagedDock, popupMenu, dropdownMenu, tooltip };
    OtherWindow(Kind kind, QRect frame) : id_(xcb_generate_id(x())) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x())).data;
        const std::uint32_t values[] = {screen->black_pixel, kind == Kind::dock ? 0u : 1u};
        xcb_create_window(x(), XCB_COPY_FROM_PARENT, id_, screen->root, std::int16_t(frame.x()), std::int16_t(frame.y()),
                          std::uint16_t(frame.width()), std::uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_atom_t type = atom(typeName(kind));
        xcb_change_property(x(), XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        sync();
    }
    ~OtherWindow() {
        xcb_destroy_window(x(), id_);
        sync();
    }
    static const char* typeName(Kind kind) {
        switch (kind) {
        case Kind::dock:
        case Kind::unmanagedDock: return "_NET_WM_WINDOW_TYPE_DOCK";
        case Kind::popupMenu: return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        case Kind::dropdownMenu: return "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
        case Kind::tooltip: return "_NET_WM_WINDOW_TYPE_TOOLTIP";
        }
        return "";
    }
    xcb_window_t id() const { return id_; }
    void map() {
        xcb_map_window(x(), id_);
        sync();
    }

private:
    xcb_window_t id_;
};

// The rectangles of one of a window's shapes.
std::vector<QRect> shape(xcb_window_t window, xcb_shape_kind_t kind) {
    auto* reply = xcb_shape_get_rectangles_reply(x(), xcb_shape_get_rectangles(x(), window, kind), nullptr);
    std::vector<QRect> rects;
    if (reply) {
        const auto* r = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    }
    std::free(reply);
    return rects;
}

bool click(QPoint at) {
    return run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Counts the presses a window gets.
class PressCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

// A plain grey window that stands for the user's windows below the panel.
class Below final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(200, 200, 200)); }
};

// ---- the fixture -------------------------------------------------------------------------------

// An xterm that has the focus, and the panel laid out as the notch's owner lays it out: at the
// top of the primary screen, centred on the island.
struct Panel : testing::Test {
    QProcess xterm;
    xcb_window_t xtermWindow = 0;
    platform::VirtualClock clock;
    NotchModel model{clock};
    QQmlEngine engine;
    std::unique_ptr<NotchPanel> panel;
    std::unique_ptr<NotchHostingView> view;
    QRect frame;      // the panel's, desktop coordinates
    QRect island;     // desktop coordinates
    PressCounter panelPresses;

    void SetUp() override {
        // The user's window, with the focus, under where the panel goes.
        xtermWindow = notchtest::startFocusedXterm(xterm, {"-geometry", "80x24+300+0", "-T", "below the notch", "-e",
                                                           "sleep", "600"});
        ASSERT_NE(xtermWindow, 0u) << "the xterm never got the focus";

        panel = std::make_unique<NotchPanel>();
        // The panel's own behaviour, under a root view without animations.
        view = std::make_unique<NotchHostingView>(*panel, engine, QUrl::fromLocalFile(QStringLiteral(QUENLOT_PANEL_ROOT_VIEW)),
                                                  model);
        ASSERT_NE(view->root(), nullptr) << view->errors().value(0).toString().toStdString();
        panel->installEventFilter(&panelPresses);
        model.onSurfaceFrame = [this] { panel->setSurface(model.surfaceFrame()); };
        panel->setSurface(model.surfaceFrame());

        // The primary screen as the rules see it; this desktop has no top panel.
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRect g = primary->geometry();
        const QRect a = primary->availableGeometry();
        const platform::ScreenInfo info{primary->name().toStdString(), primary->name().toStdString(),
                                        {double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                                        {double(a.x()), double(a.y()), double(a.width()), double(a.height())},
                                        false, std::nullopt};
        const NotchCoordinates coordinates(info.frame);
        const NotchScreen screen = coordinates.screen(info);
        const NotchPlacement placement = NotchGeometry::notchGeometry(screen, false);
        ASSERT_EQ(placement.style, NotchStyle::island);

        model.setStyle(placement.style);
        model.setNotchSize(QSizeF(placement.notchRect.width, placement.notchRect.height));
        model.setShowsIsland(true);
        model.setMenuBarHeight(placement.menuBarHeight);
        model.setIslandTop(screen.frame.maxY() - placement.notchRect.maxY());

        const platform::Rect r = coordinates.toDesktop(placement.notchRect);
        island = QRect(int(r.x), int(r.y), int(r.width), int(r.height));
        frame = QRect(int(r.midX()) - 280, g.y(), 560, 80);
        panel->setFrame(frame);
    }

    void TearDown() override {
        view.reset();
        panel.reset();
        xterm.kill();
        xterm.waitForFinished(60000);
        // The X server hands a gone client's window ids to the next one, and the window manager
        // may leave the gone window named active: the next test must not take it for its own.
        EXPECT_TRUE(waitUntil([&] { return !exists(xtermWindow); }));
    }

    xcb_window_t panelWindow() const { return static_cast<xcb_window_t>(panel->winId()); }

    // Shown and drawn.
    void show() {
        bool swapped = false;
        // The panel draws on after this returns: the connection ends with the flag it sets. (The
        // render thread swaps; the flag is set on this one.)
        QObject swaps;
        QObject::connect(panel.get(), &QQuickWindow::frameSwapped, &swaps, [&] { swapped = true; });
        panel->orderFront();
        ASSERT_TRUE(waitUntil([&] { return swapped && isMapped(panelWindow()); })) << "the panel never showed";
        ASSERT_TRUE(waitUntil([&] { return !panel->surface().isEmpty(); })) << "the view never reported its surface";
    }
};

} // namespace

TEST_F(Panel, AppearsAtTheTopCentreAndLeavesTheFocusAlone) {
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(isMapped(panelWindow()));
    EXPECT_TRUE(panel->isTranslucent());
    EXPECT_EQ(depth(panelWindow()), 32);

    show();
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(rootPosition(panelWindow()), QPoint(g.x() + (g.width() - 560) / 2, g.y()));
    EXPECT_EQ(island.topLeft(), QPoint(g.x() + g.width() / 2 - 34, g.y() + 2));
    EXPECT_EQ(panel->surface(), QRectF(246, 2, 68, 20));
    EXPECT_EQ(activeWindow(), xtermWindow);

    // No window manager manages it: none moves it, stacks it below its docks, lists it in a task
    // bar or leaves it behind on another workspace.
    EXPECT_TRUE(isOverrideRedirect(panelWindow()));
    EXPECT_FALSE(isManaged(panelWindow()));

    // Not allowed to take the keyboard: asking does nothing.
    EXPECT_FALSE(panel->canBecomeKey());
    EXPECT_FALSE(panel->takeKeyboard());

    // The screenshot: the black island over the xterm, and the xterm showing through beside it.
    const QString shot = QStringLiteral(QUENLOT_ARTIFACT_DIR "/notch-island.png");
    QImage image;
    const QPoint islandCentre = island.center();
    const QPoint beside(frame.left() + 60, frame.top() + 40);
    const bool looksRight = waitUntil([&] {
        image = notchtest::grabScreen(shot);
        return !image.isNull() && image.pixelColor(islandCentre) == QColor(Qt::black) &&
               image.pixelColor(beside).lightness() > 100;
    });
    EXPECT_TRUE(looksRight) << "see " << shot.toStdString();
    EXPECT_EQ(activeWindow(), xtermWindow);
}

TEST_F(Panel, TakesClicksOnlyOnItsSurfaceAndOnlyWhenLetTo) {
    Below below;
    below.setFlag(Qt::FramelessWindowHint);
    PressCounter belowPresses;
    below.installEventFilter(&belowPresses);
    below.setGeometry(frame.adjusted(-50, 0, 50, 200));
    below.show();
    ASSERT_TRUE(waitUntil([&] {
        const auto w = static_cast<xcb_window_t>(below.winId());
        return isMapped(w) && isManaged(w);
    }));
    show();

    // Ignoring the mouse, as at first: even a click on the island goes below.
    ASSERT_TRUE(click(island.center()));
    ASSERT_TRUE(waitUntil([&] { return belowPresses.presses == 1; }))
        << "below " << belowPresses.presses << ", panel " << panelPresses.presses;
    EXPECT_EQ(panelPresses.presses, 0);
    const xcb_window_t activeBefore = activeWindow();

    panel->setIgnoresMouseEvents(false);
    ASSERT_TRUE(click(island.center()));
    ASSERT_TRUE(waitUntil([&] { return panelPresses.presses == 1; }));
    // Beside the surface, still inside the panel's frame: below.
    ASSERT_TRUE(click(QPoint(frame.left() + 20, frame.top() + 40)));
    ASSERT_TRUE(waitUntil([&] { return belowPresses.presses == 2; }));
    EXPECT_EQ(panelPresses.presses, 1);
    // A click on the panel takes no focus.
    EXPECT_EQ(activeWindow(), activeBefore);
}

TEST_F(Panel, ShapesWhatTakesTheMouseAndWhatShows) {
    show();
    EXPECT_TRUE(shape(panelWindow(), XCB_SHAPE_SK_INPUT).empty());
    panel->setIgnoresMouseEvents(false);
    EXPECT_EQ(shape(panelWindow(), XCB_SHAPE_SK_INPUT), std::vector<QRect>{QRect(246, 2, 68, 20)});
    model.setSurfaceFrame(QRectF(10.5, 0, 100, 40.2));  // grown to whole pixels
    EXPECT_EQ(shape(panelWindow(), XCB_SHAPE_SK_INPUT), std::vector<QRect>{QRect(10, 0, 101, 41)});

    // What a desktop without a compositor shows of the panel, and all of it again.
    platform::x11::setVisibleRegion(*panel, QRegion(246, 2, 68, 20));
    EXPECT_EQ(shape(panelWindow(), XCB_SHAPE_SK_BOUNDING), std::vector<QRect>{QRect(246, 2, 68, 20)});
    platform::x11::setVisibleRegion(*panel, std::nullopt);
    EXPECT_EQ(shape(panelWindow(), XCB_SHAPE_SK_BOUNDING), std::vector<QRect>{QRect(0, 0, 560, 80)});
}

TEST_F(Panel, TakesTheKeyboardOnlyWhenAllowedAndStaysUnmovable) {
    show();
    panel->setAllowsKey(true);
    EXPECT_TRUE(panel->canBecomeKey());
    EXPECT_TRUE(panel->takeKeyboard());
    EXPECT_TRUE(waitUntil([&] { return inputFocus() == panelWindow() && panel->isActive(); }))
        << "the panel never got the keyboard";
    // Changing the window's flags left it to itself.
    EXPECT_TRUE(isOverrideRedirect(panelWindow()));

    panel->setAllowsKey(false);
    EXPECT_FALSE(panel->takeKeyboard());
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(Panel, TakesTheKeyboardAfterTheFocusMovedSinceItsLastEvent) {
    show();
    // The focus set anew by another client, at the server's present time, later than any event
    // this program has handled: a request made with an event's time would be ignored.
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(xtermWindow)}));
    panel->setAllowsKey(true);
    ASSERT_TRUE(panel->takeKeyboard());
    EXPECT_TRUE(waitUntil([&] { return inputFocus() == panelWindow(); })) << "the panel never got the keyboard";
    panel->setAllowsKey(false);
}

TEST_F(Panel, KeepsAFrameThatReachesAboveTheScreen) {
    show();
    const QRect above = frame.translated(0, -10);
    panel->setFrame(above);
    EXPECT_TRUE(waitUntil([&] { return rootPosition(panelWindow()) == above.topLeft(); }))
        << "the window manager moved the panel";
    EXPECT_EQ(panel->geometry(), above);
}

// Where the panel goes among the root's children (P the panel, W a managed window that shows, M
// a menu, D a bar no manager manages, U a window that does not show), bottom to top.
TEST(PanelPlace, RightAboveTheTopmostManagedWindowOrBarBelowMenus) {
    using Stacked = platform::x11::PanelStacking::StackedWindow;
    struct Case {
        const char* stack;
        std::optional<int> above;  // the position of the window to go above; none: stay
    };
    const Case cases[] = {
        {"WP", std::nullopt},   {"WUUP", std::nullopt}, {"PW", 1},  {"PWW", 2}, {"WPW", 2},
        {"WMP", 0},             {"PWM", 1},             {"P", std::nullopt}, {"MP", std::nullopt},
        {"UPU", std::nullopt},  {"W", std::nullopt},    {"WMUP", 0},
        {"WDP", std::nullopt},  {"WPD", 2},             {"PDW", 2}, {"DMP", 0}, {"PDM", 1}, {"MDP", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Stacked> stack;
        for (const char kind : std::string_view(c.stack))
            stack.push_back({std::uint32_t(stack.size() + 1), kind == 'M' || kind == 'D', kind != 'U', kind == 'D'});
        const auto self = std::find_if(stack.begin(), stack.end(), [&](const Stacked& w) {
            return c.stack[w.id - 1] == 'P';
        });
        const std::uint32_t panelId = self == stack.end() ? 99 : self->id;
        const auto expected = c.above ? std::optional<std::uint32_t>(*c.above + 1) : std::nullopt;
        EXPECT_EQ(platform::x11::PanelStacking::siblingToGoAbove(stack, panelId), expected) << c.stack;
    }
}

// The panel keeps right above the topmost managed window, by itself, whatever the window manager
// raises or maps over it later; menus stay above it.
TEST_F(Panel, PutsItselfBackAboveWhatTheManagerRaisesOrMaps) {
    show();
    ASSERT_TRUE(waitUntil([&] { return isAbove(panelWindow(), xtermWindow); })) << "the panel is below the user's window";

    // A window raised over it, without a card shown or the active window changing.
    ASSERT_TRUE(run("xdotool", {"windowraise", QString::number(xtermWindow)}));
    EXPECT_TRUE(waitUntil([&] { return isAbove(panelWindow(), xtermWindow); })) << "a raised window stays above the panel";

    // A top panel mapped over it, as one that restarts maps its new window.
    OtherWindow dock(OtherWindow::Kind::dock, QRect(0, 0, 400, 27));
    dock.map();
    ASSERT_TRUE(waitUntil([&] { return isMapped(dock.id()) && isManaged(dock.id()); })) << "the dock was never managed";
    EXPECT_TRUE(waitUntil([&] { return isAbove(panelWindow(), dock.id()); })) << "a new dock stays above the panel";
    EXPECT_TRUE(isAbove(panelWindow(), xtermWindow));

    // Put at the bottom behind the manager's back: in front again, it goes above both, not
    // between them.
    restackDirectly(panelWindow(), XCB_STACK_MODE_BELOW);
    ASSERT_FALSE(isAbove(panelWindow(), xtermWindow));
    panel->orderFront();
    EXPECT_TRUE(isAbove(panelWindow(), dock.id()));
    EXPECT_TRUE(isAbove(panelWindow(), xtermWindow));
}

// A bar that no window manager manages is mapped and raised over the panel with nobody restacking
// anything else: the panel notices by itself and goes back above it.
TEST_F(Panel, PutsItselfBackAboveABarNoManagerManages) {
    show();
    OtherWindow bar(OtherWindow::Kind::unmanagedDock, QRect(0, 0, 400, 30));
    bar.map();
    EXPECT_TRUE(waitUntil([&] { return isAbove(panelWindow(), bar.id()); })) << "a new bar stays above the panel";

    // It raises itself again, as such bars do.
    restackDirectly(bar.id(), XCB_STACK_MODE_ABOVE);
    EXPECT_TRUE(waitUntil([&] { return isAbove(panelWindow(), bar.id()); })) << "a raised bar stays above the panel";
    EXPECT_TRUE(isAbove(panelWindow(), xtermWindow));
}

TEST_F(Panel, AShownPanelDoesNotCoverAMenu) {
    show();
    for (const auto kind : {OtherWindow::Kind::popupMenu, OtherWindow::Kind::dropdownMenu, OtherWindow::Kind::tooltip}) {
        SCOPED_TRACE(OtherWindow::typeName(kind));
        OtherWindow menu(kind, QRect(island.left(), island.top(), 200, 120));
        // Hidden, the panel was left on top of everything, the menu under it.
        panel->hide();
        ASSERT_TRUE(waitUntil([&] { return !isMapped(panelWindow()); }));
        restackDirectly(panelWindow(), XCB_STACK_MODE_ABOVE);
        menu.map();
        ASSERT_TRUE(isAbove(panelWindow(), menu.id()));

        panel->orderFront();
        ASSERT_TRUE(waitUntil([&] { return isMapped(panelWindow()); }));
        EXPECT_TRUE(isAbove(menu.id(), panelWindow())) << "the panel covers the menu";
        EXPECT_TRUE(isAbove(panelWindow(), xtermWindow));
    }
}

int main(int argc, char** argv) { return notchtest::runDesktopTests(argc, argv, nullptr); }
