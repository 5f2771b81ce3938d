// The notch on a desktop without a compositor: nothing blends the panel's transparent pixels with
// what lies below, so the window's own shape must follow the drawn surface. Run on such a desktop
// (labelled "no-compositor"); on a desktop with one there is nothing to see.
#include "journey/Journey.h"

#include <gtest/gtest.h>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

TEST(NoCompositorJourneyTests, TheIslandKeepsItsRoundCornersWithoutACompositor) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    if (desktop.hasCompositor()) GTEST_SKIP() << "this desktop has a compositor";
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    // A white window behind the island, so that whatever is not the island shows light.
    TestWindow background(desktop);
    ASSERT_TRUE(background.maximize());
    ASSERT_TRUE(background.activate());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << program.log().toStdString();

    const QRect around = island.adjusted(-8, -2, 8, 4);
    const QImage shot = desktop.grab(around);
    saveArtifact(desktop.grab(QRect(panel->frame.x(), 0, panel->frame.width(), 60)),
                 QStringLiteral("island-without-compositor"));
    // Six times as large, pixels kept square, to look at its corners.
    saveArtifact(shot.scaled(shot.size() * 6), QStringLiteral("island-without-compositor-zoomed"));
    const QRect box = island.translated(-around.topLeft());
    EXPECT_TRUE(isDark(shot, QRect(box.center() - QPoint(4, 2), QSize(8, 4)), 40));
    // Each corner of the island's bounding box lies outside its rounded outline: the window
    // behind shows there, not the panel's black.
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        EXPECT_GT(qGray(shot.pixel(corner)), 100) << "a square corner at " << corner.x() << "," << corner.y();
    }
    // The panel around the island passes the window behind through as well.
    EXPECT_GT(meanBrightness(shot, QRect(0, 0, 6, shot.height())), 100);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
