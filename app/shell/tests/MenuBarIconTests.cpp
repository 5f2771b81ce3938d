// The tray icon's pixels: the square, the notch tab and the arrow cut out of it, the dimmed
// alpha, and the same drawing at every resolution.
#include "shell/MenuBarIcon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace quenlot {
namespace {

// The alpha at a point of the drawing, in points.
int alphaAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return qAlpha(image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
}

TEST(MenuBarIconTests, TheSquareHasTheTabAndTheArrowCutOutAtEveryResolution) {
    for (const double ratio : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = MenuBarIcon::image(false, ratio);
        ASSERT_EQ(image.width(), static_cast<int>(18 * ratio));
        struct Probe {
            double x, y;
            bool opaque;
            const char* where;
        };
        const Probe probes[] = {
            {0.3, 9, false, "outside the square, left"},
            {9, 17.6, false, "outside the square, bottom"},
            {3, 14.5, true, "the body, lower left"},
            {14.5, 5, true, "the body, right"},
            {3.2, 2.5, true, "the top edge beside the tab"},
            {9, 2, false, "inside the notch tab"},
            {11.8, 12, false, "the arrow's right leg"},
            {9, 6.5, false, "the top of the arrow's arc"},
            {6.2, 10.5, false, "the arrow's left leg"},
            {9, 10.5, true, "inside the U, between the legs"},
        };
        for (const auto& probe : probes) {
            const int alpha = alphaAt(image, probe.x, probe.y);
            if (probe.opaque) {
                EXPECT_EQ(alpha, 255) << probe.where;
            } else {
                EXPECT_EQ(alpha, 0) << probe.where;
            }
        }
    }
}

TEST(MenuBarIconTests, DimmedTheSquareIsAtFortyFivePercentAndTheCutsStayClear) {
    const QImage image = MenuBarIcon::image(true, 2.0);
    EXPECT_NEAR(alphaAt(image, 3, 14.5), std::lround(0.45 * 255), 1);
    EXPECT_EQ(alphaAt(image, 9, 2), 0);
    EXPECT_EQ(alphaAt(image, 11.8, 12), 0);
}

TEST(MenuBarIconTests, ASheetOfTheIconIsKeptForTheEye) {
    // Full and dimmed at 1x, 2x and 4x on a light and a dark strip, as trays tint it.
    QImage sheet(3 * 80, 2 * 80, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    painter.fillRect(0, 80, sheet.width(), 80, QColor(40, 40, 40));
    const double ratios[] = {1.0, 2.0, 4.0};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            QImage icon = MenuBarIcon::image(row == 1, ratios[column]);
            icon.setDevicePixelRatio(1.0);
            if (row == 1) {
                // White on the dark strip, as a dark tray would tint it.
                QPainter tint(&icon);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(icon.rect(), Qt::white);
            }
            painter.drawImage(column * 80 + (80 - icon.width()) / 2, row * 80 + (80 - icon.height()) / 2, icon);
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/menu-bar-icon.png")));
}

TEST(MenuBarIconTests, TheIconDrawsItselfAtTheSizeAsked) {
    const QIcon icon = MenuBarIcon::icon(false);
    const QImage small = icon.pixmap(QSize(18, 18)).toImage();
    const QImage large = icon.pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(large.width(), 64);
    // The same shape: the tab open and the body filled, at both sizes.
    EXPECT_EQ(qAlpha(small.pixel(9, 2)), 0);
    EXPECT_EQ(qAlpha(large.pixel(32, 7)), 0);
    EXPECT_EQ(qAlpha(large.pixel(11, 52)), 255);
}

TEST(MenuBarIconTests, TheLabelCarriesTheFocusMinutes) {
    EXPECT_EQ(MenuBarIcon::label(QStringLiteral("Quenlot"), std::nullopt), "Quenlot");
    EXPECT_EQ(MenuBarIcon::label(QStringLiteral("Quenlot"), 25), "Quenlot · 25 min");
}

} // namespace
} // namespace quenlot
