#include "Notch.h"

#include "platform/testing/Wait.h"

#include <QElapsedTimer>
#include <QImage>

namespace quenlot::journey {

using platform::testing::waitUntil;

bool isPanel(const WindowInfo& info, const Program& program, int scale) {
    return info.pid == program.pid() && info.frame.top() == 0 && info.frame.width() == 560 * scale;
}

std::optional<WindowInfo> waitForPanel(const Desktop& desktop, const Program& program, int scale) {
    return desktop.waitForWindow([&](const WindowInfo& info) { return isPanel(info, program, scale); });
}

std::optional<WindowInfo> waitForMenu(const Desktop& desktop, const Program& program) {
    return desktop.waitForWindow([&](const WindowInfo& info) {
        return info.pid == program.pid() && info.overrideRedirect && info.frame.height() > 40 && !isPanel(info, program);
    });
}

QRect darkShape(const Desktop& desktop, const QRect& area) {
    const QImage shot = desktop.grab(area);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) < 40) box |= QRect(area.x() + x, area.y() + y, 1, 1);
        }
    }
    return box;
}

QRect waitForDarkShape(const Desktop& desktop, const QRect& area, QSize atLeast) {
    QRect shape;
    QElapsedTimer unchanged;
    const bool settled = waitUntil([&] {
        const QRect now = darkShape(desktop, area);
        if (now != shape || !unchanged.isValid()) {
            shape = now;
            unchanged.start();
        }
        return unchanged.elapsed() >= 500 && shape.width() >= atLeast.width() && shape.height() >= atLeast.height();
    });
    return settled ? shape : QRect();
}

QRect waitForIsland(const Desktop& desktop, const QRect& panel) { return waitForDarkShape(desktop, panel, {20, 10}); }

QRect litRow(const Desktop& desktop, const QRect& card, QPoint pointer) {
    const auto isRow = [](QRgb pixel) { return qGray(pixel) >= 12 && qGray(pixel) <= 32; };
    const QImage line = desktop.grab(QRect(card.left(), pointer.y(), card.width(), 1));
    int right = -1;
    for (int x = line.width() - 12, run = 0; x >= 0 && right < 0; --x) {
        run = isRow(line.pixel(x, 0)) ? run + 1 : 0;
        if (run == 3) right = card.left() + x + 2;
    }
    if (right < 0) return {};
    const QImage column = desktop.grab(QRect(right - 3, card.top(), 1, card.height()));
    int top = pointer.y() - card.top();
    int bottom = top;
    while (top > 0 && isRow(column.pixel(0, top - 1))) --top;
    while (bottom + 1 < column.height() && isRow(column.pixel(0, bottom + 1))) ++bottom;
    return QRect(QPoint(card.left(), card.top() + top), QPoint(right, card.top() + bottom));
}

QPoint restingPlace(const Desktop& desktop) {
    return {desktop.screen().width() / 2, desktop.screen().height() * 3 / 4};
}

} // namespace quenlot::journey
