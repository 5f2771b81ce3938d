// How the program draws: with OpenGL where the display gives it a graphics card, and with Qt
// Quick's software renderer, said once in its log, where OpenGL would be drawn by the processor
// (this headless display) or where it has none; the user's choice of backend wins. Either way
// the island is drawn.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The program started over a white window, with its island drawn in the panel: the picture of
// the panel's area once the dark island shows in it; null when it never did.
QImage startAndGrabIsland(Desktop& desktop, Program& program, const QString& artifact) {
    TestWindow background(desktop);
    if (!background.isShown() || !background.maximize() || !background.activate()) return {};
    if (!program.start()) return {};
    const auto panel = waitForPanel(desktop, program);
    if (!panel) return {};
    QImage shot;
    waitUntil([&] {
        shot = desktop.grab(panel->frame);
        return !shot.isNull() && darkPixels(shot, shot.rect(), 40) > 200;
    });
    saveArtifact(shot, artifact);
    return darkPixels(shot, shot.rect(), 40) > 200 ? shot : QImage();
}

// Whether the running program has Mesa's OpenGL code mapped: its driver loaded to draw.
bool mapsOpenGLDriver(qint64 pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    const auto all = text.str();
    return all.find("_dri.so") != std::string::npos || all.find("libLLVM") != std::string::npos;
}

} // namespace

// The headless display's OpenGL is Mesa's llvmpipe: no graphics card, so the software renderer,
// without the OpenGL driver ever loaded.
TEST(RendererJourneyTests, TheSoftwareRendererWhereOpenGLHasNoGraphicsCard) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    EXPECT_FALSE(startAndGrabIsland(desktop, program, "renderer-processor").isNull()) << program.log().toStdString();
    EXPECT_EQ(program.log().count("OpenGL sans carte graphique : rendu logiciel"), 1) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Rendu : OpenGL"));
    EXPECT_FALSE(program.log().contains("OpenGL indisponible"));
    EXPECT_FALSE(mapsOpenGLDriver(program.pid()));
    EXPECT_TRUE(program.stop());
}

// A backend the user names wins: OpenGL it is, drawn by the processor here, and nothing said.
TEST(RendererJourneyTests, TheBackendTheUserNamesWins) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ProgramOptions options;
    options.environment.emplace(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    Program program(std::move(options));
    EXPECT_FALSE(startAndGrabIsland(desktop, program, "renderer-chosen").isNull()) << program.log().toStdString();
    EXPECT_TRUE(mapsOpenGLDriver(program.pid()));
    EXPECT_FALSE(program.log().contains("rendu logiciel")) << program.log().toStdString();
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
