#pragma once

// The notch on a real X server with a window manager and a compositor: the tests' main, a
// fixture that opens the display and holds a notch controller, and the screen's picture.
#include "notch/NotchController.h"

#include "platform/Bundle.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Panel.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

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

// The body of a desktop test's main. `bundleID`, when given, is declared as the program's own;
// `prepare` runs once the application exists.
inline int runDesktopTests(int argc, char** argv, const char* bundleID, const std::function<void()>& prepare = {}) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (bundleID) platform::declareMainBundleIdentifier(bundleID);
    // Qt Quick's own renderer: Mesa's software OpenGL leaks a little when it is unloaded, which
    // the leak checker would blame on us. The window's X11 side is the same with either.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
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

} // namespace quenlot::notchtest
