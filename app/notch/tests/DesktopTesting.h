#pragma once

// The notch on a real X server with a window manager and a compositor: the tests' main, a
// fixture that opens the display and holds a notch controller, the screen's picture, and a
// fixture of the real views in the real panel with screenshots kept in QUENLOT_ARTIFACT_DIR.
#include "notch/NotchController.h"

#include "platform/testing/Wait.h"

#include "platform/Bundle.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Panel.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace quenlot::notchtest {

constexpr const char* ownBundle = "com.quenlot.app";

inline bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The whole screen as it shows, saved to `file`; null if it could not be taken.
inline QImage grabScreen(const QString& file) {
    if (!run("import", {"-window", "root", file})) return {};
    return QImage(file);
}

// How the views are drawn: Qt Quick's software renderer, or OpenGL (Mesa's on the test X server),
// which has the shaders for the blur and the shadows.
enum class Renderer { software, openGL };

// The body of a desktop test's main. `bundleID`, when given, is declared as the program's own;
// `prepare` runs once the application exists.
inline int runDesktopTests(int argc, char** argv, const char* bundleID, const std::function<void()>& prepare = {},
                           Renderer renderer = Renderer::software) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (bundleID) platform::declareMainBundleIdentifier(bundleID);
    // Qt Quick's own renderer: Mesa's software OpenGL leaks a little when it is unloaded, which
    // the leak checker would blame on us. The window's X11 side is the same with either.
    if (renderer == Renderer::openGL) {
        qputenv("QSG_RHI_BACKEND", "opengl");
    } else if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    if (prepare) prepare();
    if (!platform::x11::available()) {
        std::fprintf(stderr, "these tests need an X server\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

// What a notch controller needs from the desktop. A fixture's SetUp calls openDisplay(), makes
// what else it needs and then the controller; its TearDown resets the controller first.
struct NotchOnDesktop : ::testing::Test {
    platform::SystemClock clock;
    platform::QtScheduler scheduler{clock};
    std::shared_ptr<platform::x11::Connection> connection;
    std::unique_ptr<platform::Screens> screens;
    std::unique_ptr<platform::Workspace> workspace;
    std::unique_ptr<platform::DesktopFocus> focus = platform::x11::makeDesktopFocus();
    platform::NoHapticFeedback haptics;
    std::unique_ptr<NotchController> notch;

    // The display, logging only its errors, and its screens.
    void openDisplay() {
        const platform::Logger quiet("test", "X11", platform::LogConfiguration{platform::LogLevel::error, false,
                                                                              platform::standardErrorLogSink()});
        connection = platform::x11::openDisplay(quiet);
        ASSERT_TRUE(connection);
        screens = platform::x11::makeScreens(connection);
    }

    NotchScreen primary() const { return NotchDesktop::read(*screens).screens.at(0); }

    // The card's surface in desktop pixels.
    QRect surface() const {
        return notch->model().surfaceFrame().toAlignedRect().translated(notch->panel().geometry().topLeft());
    }
};

// The X server read over the application's own connection.
namespace xserver {

inline xcb_connection_t* x() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }
inline xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(x())).data->root; }

inline xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(x(), xcb_intern_atom(x(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

inline std::vector<std::uint32_t> words(xcb_window_t window, const char* name, xcb_atom_t type) {
    auto* reply = xcb_get_property_reply(x(), xcb_get_property(x(), 0, window, atom(name), type, 0, 1024), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

inline xcb_window_t activeWindow() {
    const auto v = words(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.empty() ? 0 : v.front();
}

// The window the manager shows for the process `pid`, once it is mapped; 0 before.
inline xcb_window_t shownWindowOf(std::uint32_t pid) {
    for (const xcb_window_t client : words(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        const auto pids = words(client, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (pids.empty() || pids.front() != pid) continue;
        auto* attributes = xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), client), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return mapped ? client : 0;
    }
    return 0;
}

} // namespace xserver

// Starts an xterm and returns its window once the manager has made it active; 0 if it never did.
// A manager may hold a new window back from the focus when the user clicked elsewhere moments
// before (the last test's card): the user then clicks it, asked here as a pager asks.
inline xcb_window_t startFocusedXterm(QProcess& xterm, const QStringList& arguments) {
    using namespace xserver;
    // Which step failed is told: each is waited for in its own way.
    const auto failed = [](const char* why) {
        std::fprintf(stderr, "startFocusedXterm: %s\n", why);
        return xcb_window_t{0};
    };
    xterm.start("xterm", arguments);
    if (!xterm.waitForStarted(60000)) return failed("xterm did not start");
    const auto pid = static_cast<std::uint32_t>(xterm.processId());
    xcb_window_t window = 0;
    if (!platform::testing::waitUntil([&] { return (window = shownWindowOf(pid)) != 0; }, 60000))
        return failed("no mapped window of the xterm among the manager's clients");
    QDeadlineTimer deadline(60000);
    while (activeWindow() != window) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "startFocusedXterm: window 0x%x never made active; active: 0x%x\n", window, activeWindow());
            return 0;
        }
        const xcb_client_message_event_t ask{XCB_CLIENT_MESSAGE, 32, 0, window, atom("_NET_ACTIVE_WINDOW"),
                                             {.data32 = {2, XCB_CURRENT_TIME, 0, 0, 0}}};
        xcb_send_event(x(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(x());
        platform::testing::waitUntil([&] { return activeWindow() == window; }, 2000);
    }
    return window;
}

// Pixels of the screen's picture, and the real views in the real panel over a white backdrop.
inline bool isBlack(QColor c) { return c.red() < 16 && c.green() < 16 && c.blue() < 16; }
inline bool isBright(QColor c) { return c.lightness() > 150; }

// Pixels of `rect` (clipped to the image) for which `test` holds.
inline int count(const QImage& image, QRect rect, const std::function<bool(QColor)>& test) {
    rect &= image.rect();
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

struct ViewsOnDesktop : NotchOnDesktop {
    QProcess backdrop;
    std::vector<NotchAction> actions;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDisplay());

        // A white window under the panel, so that the black surface stands out.
        backdrop.start("xterm", {"-bg", "white", "-geometry", "220x60+0+0", "-T", "backdrop", "-e", "sleep", "600"});
        ASSERT_TRUE(backdrop.waitForStarted(60000));
        ASSERT_TRUE(platform::testing::waitUntil([&] { return focus->activeWindow() != 0; })) << "the backdrop never showed";

        notch = std::make_unique<NotchController>(scheduler, *screens, *focus, haptics, NotchHostingView::rootView());
        ASSERT_TRUE(notch->viewErrors().isEmpty()) << notch->viewErrors().value(0).toString().toStdString();
        notch->model().onAction = [this](const NotchAction& a) { actions.push_back(a); };
    }

    void TearDown() override {
        notch.reset();
        backdrop.kill();
        backdrop.waitForFinished(60000);
    }

    // A view item's rectangle in desktop pixels.
    QRect onDesktop(const QQuickItem* item) const {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
            .toAlignedRect()
            .translated(notch->panel().geometry().topLeft());
    }
    // A shown item of the views by its name (the visual tree: delegates have no QObject parent).
    QQuickItem* find(const std::function<bool(const QString&)>& named) const {
        std::vector<QQuickItem*> pending{notch->panel().contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (named(item->objectName()) && item->isVisible()) return item;
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        return nullptr;
    }
    QQuickItem* find(const QString& name) const {
        return find([&](const QString& n) { return n == name; });
    }

    // The whole screen as it shows, once the surface has `width` and `looksRight` holds for it.
    bool screenshot(const QString& name, double width, const std::function<bool(const QImage&, QRect)>& looksRight) {
        const QString file = QStringLiteral(QUENLOT_ARTIFACT_DIR "/") + name;
        return platform::testing::waitUntil([&] {
            const QRect s = surface();
            if (s.width() != qRound(width)) return false;
            const QImage image = grabScreen(file);
            return !image.isNull() && looksRight(image, surface());
        });
    }

    // The surface hangs at the top centre of the screen, black where nothing is drawn on it,
    // with the backdrop beside it. Its left end is looked at just inside its edge, halfway down,
    // where no view draws: further in, a toast's symbol sits at a height that follows the
    // font's line height.
    static bool blackAtTopCentre(const QImage& image, QRect s) {
        const QPoint centre(s.center().x(), s.top() + 3);
        return std::abs(s.center().x() - image.width() / 2) <= 1 && s.top() < 40 &&
               isBlack(image.pixelColor(s.left() + 4, s.top() + s.height() / 2)) && isBlack(image.pixelColor(centre)) &&
               !isBlack(image.pixelColor(s.left() - 20, centre.y()));
    }
};

} // namespace quenlot::notchtest
