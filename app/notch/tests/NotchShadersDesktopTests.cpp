// The real notch views drawn with OpenGL (Mesa's on the test X server), as the program draws them
// where the display has it: a card held where its entrance starts, blurred; the island's rim lit
// from below; a long title that loses its middle. Each screenshot is kept in the build folder and
// checked for what it shows.
#include "notch/NotchController.h"

#include "platform/testing/Wait.h"

#include "DesktopTesting.h"

#include <QImage>
#include <QQuickItem>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace quenlot;
using notchtest::count;
using notchtest::isBlack;
using notchtest::isBright;
using notchtest::ViewsOnDesktop;
using platform::testing::waitUntil;

namespace {

ContextInfo editor(std::string title) {
    ContextInfo context;
    context.key = ContextKey("org.example.editor|" + title);
    context.bundleID = "org.example.editor";
    context.appName = "Editor";
    context.title = std::move(title);
    return context;
}

bool isGrey(QColor c) { return c.lightness() >= 16 && c.lightness() <= 150; }

using ViewsWithShaders = ViewsOnDesktop;

} // namespace

TEST_F(ViewsWithShaders, ACardHeldWhereItsEntranceStartsIsBlurred) {
    notch->show(Breadcrumb{editor("report.txt"), clock.now(), std::nullopt, true}, primary(), false, false,
                std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return notch->panel().rendererInterface() != nullptr; }));
    EXPECT_EQ(notch->panel().rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    // Settled: the title's white letters are sharp.
    QQuickItem* title = nullptr;
    QQuickItem* card = nullptr;
    int sharp = 0;
    ASSERT_TRUE(screenshot("notch-gl-card.png", 468, [&](const QImage& image, QRect s) {
        title = find("headlineTitle");
        card = find("cardLoader");
        if (!title || !card || card->property("blur").toDouble() != 0) return false;
        sharp = count(image, onDesktop(title) & s, isBright);
        return blackAtTopCentre(image, s) && sharp > 40;
    })) << "the card never settled";

    // Where the entrance starts: 6 points of blur. The letters are still there, softened into
    // grey: far fewer bright pixels, more grey ones.
    const int greyBefore = count(QImage(QStringLiteral(QUENLOT_ARTIFACT_DIR "/notch-gl-card.png")),
                                 onDesktop(title), isGrey);
    card->setProperty("blur", 6.0);
    ASSERT_TRUE(screenshot("notch-gl-card-entering.png", 468, [&](const QImage& image, QRect) {
        const QRect letters = onDesktop(title);
        return count(image, letters, isBright) < sharp / 3 && count(image, letters, isGrey) > greyBefore;
    })) << "the card never showed blurred";
}

TEST_F(ViewsWithShaders, TheIslandsRimIsLitFromBelow) {
    const Date now = clock.now();
    notch->setCompact(CompactActivity(compactActivity::Focus{Date(now.seconds - 600), Date(now.seconds + 2400), ""}),
                      primary(), false, true);
    const double w = notch->model().notchSize().width() + 60;
    ASSERT_TRUE(screenshot("notch-gl-island-rim.png", w, [&](const QImage& image, QRect s) {
        // Black inside; along the bottom edge a faint light line, brighter than along the top.
        const QColor inside = image.pixelColor(s.center().x(), s.center().y());
        const QColor bottom = image.pixelColor(s.center().x(), s.bottom());
        const QColor top = image.pixelColor(s.center().x(), s.top());
        return blackAtTopCentre(image, s) && isBlack(inside) && isGrey(bottom) &&
               bottom.lightness() > top.lightness();
    })) << "the island's rim never showed";
}

TEST_F(ViewsWithShaders, ALongTitleLosesItsMiddle) {
    const std::string long_ = "Quarterly planning notes for the platform team, draft seven, with the comments from "
                              "Thursday and the numbers - final-final.docx";
    notch->show(Breadcrumb{editor(long_), clock.now(), std::nullopt, true}, primary(), false, false, std::nullopt);
    ASSERT_TRUE(screenshot("notch-gl-headline.png", 468, [&](const QImage& image, QRect s) {
        QQuickItem* title = find("headlineTitle");
        if (!title) return false;
        const QString text = title->property("text").toString();
        const QRect letters = onDesktop(title);
        return text.contains(QChar(0x2026)) && text.endsWith(QLatin1String("final-final.docx")) &&
               title->property("lineCount").toInt() == 2 && isBlack(image.pixelColor(s.center().x(), s.top() + 3)) &&
               count(image, letters & s, isBright) > 100;
    })) << "the long title never showed";
}

// Mesa keeps some of its allocations until the process ends; they are not ours. Its driver is
// kept loaded to the end, so that the leak check can still tell whose they are.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n"
           "leak:libEGL_mesa.so\nleak:libQt6OpenGL.so.6\nleak:libQt6XcbQpa.so.6\n";
}

int main(int argc, char** argv) {
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"})
        if (dlopen(driver, RTLD_NOW | RTLD_NODELETE)) break;
    return notchtest::runDesktopTests(argc, argv, notchtest::ownBundle, {}, notchtest::Renderer::openGL);
}
