// How the program draws: with OpenGL where the display has it, and with Qt Quick's software
// renderer, said once in its log, where it has none; either way the island is drawn.
#include "journey/Journey.h"

#include <gtest/gtest.h>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The program started over a white window, with its island drawn in the panel: the picture of
// the panel's area once the dark island shows in it; null when it never did.
QImage startAndGrabIsland(Desktop& desktop, Program& program, const QString& artifact) {
    TestWindow background(desktop);
    if (!background.isShown() || !background.maximize() || !background.activate()) return {};
    if (!program.start()) return {};
    const auto panel = desktop.waitForWindow([&](const WindowInfo& info) {
        return info.pid == program.pid() && !info.overrideRedirect && info.frame.top() == 0;
    });
    if (!panel) return {};
    QImage shot;
    waitUntil([&] {
        shot = desktop.grab(panel->frame);
        return !shot.isNull() && darkPixels(shot, shot.rect(), 40) > 200;
    });
    saveArtifact(shot, artifact);
    return darkPixels(shot, shot.rect(), 40) > 200 ? shot : QImage();
}

} // namespace

TEST(RendererJourneyTests, OpenGLWhereTheDisplayHasIt) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    EXPECT_FALSE(startAndGrabIsland(desktop, program, "renderer-opengl").isNull()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("Rendu : OpenGL")) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("OpenGL indisponible"));
    EXPECT_TRUE(program.stop());
}

TEST(RendererJourneyTests, TheSoftwareRendererWhereItHasNone) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ProgramOptions options;
    // Qt's X11 platform without any OpenGL integration: no context can be made.
    options.environment.emplace(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    Program program(std::move(options));
    EXPECT_FALSE(startAndGrabIsland(desktop, program, "renderer-software").isNull()) << program.log().toStdString();
    EXPECT_TRUE(program.isRunning());
    EXPECT_EQ(program.log().count("OpenGL indisponible"), 1) << program.log().toStdString();
    EXPECT_TRUE(program.stop());
}
