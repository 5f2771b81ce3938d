#include "shell/MenuBarIcon.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quenlot {

namespace {

// Draws the icon at any size from the same point coordinates.
class MenuBarIconEngine final : public QIconEngine {
public:
    MenuBarIconEngine(bool dimmed, QColor colour) : dimmed_(dimmed), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The cut-outs clear what lies beneath, so the icon is drawn on its own layer first.
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage layer = MenuBarIcon::image(dimmed_, ratio * rect.width() / MenuBarIcon::side);
        if (colour_ != QColor(Qt::black)) {
            // Only the template's alpha counts: the colour takes its place.
            QPainter tint(&layer);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(layer.rect(), colour_);
        }
        painter->drawImage(QRectF(rect), layer);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new MenuBarIconEngine(dimmed_, colour_); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(18, 18), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(36, 36),
                QSize(48, 48), QSize(64, 64)};
    }

    QString key() const override { return QStringLiteral("MenuBarIcon"); }

private:
    bool dimmed_;
    QColor colour_;
};

} // namespace

bool MenuBarIcon::draw(QPainter& painter, bool dimmed) {
    if (!painter.isActive()) return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, dimmed ? dimmedAlpha : 1.0));
    painter.drawRoundedRect(QRectF(1, 1, 16, 16), 4.6, 4.6);

    // From here on every shape erases what lies beneath it.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);

    QPainterPath tab;
    tab.moveTo(6.1, 0.5);
    tab.lineTo(11.9, 0.5);
    tab.lineTo(11.9, 2.6);
    tab.cubicTo(11.9, 3.3, 11.5, 3.7, 10.8, 3.7);
    tab.lineTo(7.2, 3.7);
    tab.cubicTo(6.5, 3.7, 6.1, 3.3, 6.1, 2.6);
    tab.closeSubpath();
    painter.drawPath(tab);

    QPainterPath arrow;
    arrow.moveTo(11.8, 13.1);
    arrow.lineTo(11.8, 9.3);
    // Over the top from the right leg to the left one, through (9, 6.5).
    arrow.arcTo(QRectF(9 - 2.8, 9.3 - 2.8, 5.6, 5.6), 0, 180);
    arrow.lineTo(6.2, 11.0);
    arrow.moveTo(4.6, 9.6);
    arrow.lineTo(6.2, 11.2);
    arrow.lineTo(7.8, 9.6);
    QPen pen(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
    painter.restore();
    return true;
}

QImage MenuBarIcon::image(bool dimmed, double devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(pixels / side, pixels / side);
    draw(painter, dimmed);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon MenuBarIcon::icon(bool dimmed, QColor colour) { return QIcon(new MenuBarIconEngine(dimmed, colour)); }

QString MenuBarIcon::label(const QString& appDisplayName, std::optional<std::int64_t> focusMinutesLeft) {
    if (!focusMinutesLeft) return appDisplayName;
    return QCoreApplication::translate("MenuBarIcon", "%1 · %2").arg(appDisplayName, minutesText(focusMinutesLeft));
}

QString MenuBarIcon::minutesText(std::optional<std::int64_t> focusMinutesLeft) {
    if (!focusMinutesLeft) return QString();
    return QCoreApplication::translate("MenuBarIcon", "%1 min").arg(*focusMinutesLeft);
}

} // namespace quenlot
