#pragma once

// For tests that drive Qt Quick windows: find an item by its object name through the visual tree
// (a repeater's rows are not QObject children of the window), and grab what the window shows.
// Header-only: the test links Qt Quick itself.
#include "platform/testing/Wait.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform::testing {

enum class Visibility { any, shownOnly };

inline QQuickItem* findItem(QQuickItem* item, const QString& name, Visibility visibility = Visibility::any) {
    if (!item) return nullptr;
    if (item->objectName() == name && (visibility == Visibility::any || item->isVisible())) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name, visibility)) return found;
    return nullptr;
}

// The window's picture once it has one (the first frame may not be drawn yet); null on timeout.
inline QImage grabWhenDrawn(QQuickWindow* window) {
    QImage shot;
    waitUntil([&] {
        shot = window->grabWindow();
        return !shot.isNull();
    });
    return shot;
}

// Every shown item of that name, through the visual tree.
inline std::vector<QQuickItem*> findShownItems(QQuickItem* item, const QString& name) {
    std::vector<QQuickItem*> found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (!at || !at->isVisible()) return;
        if (at->objectName() == name) found.push_back(at);
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(item);
    return found;
}

// The share of the item's middle (its central 60 %) that `shot` shows in pixels matching
// `matches`: a white symbol on a coloured tile, an icon's own colour.
inline double shareOfItem(const QImage& shot, const QQuickItem* item, qreal devicePixelRatio,
                          const std::function<bool(QColor)>& matches) {
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF middle = scene.adjusted(scene.width() * 0.2, scene.height() * 0.2, -scene.width() * 0.2,
                                         -scene.height() * 0.2);
    const QRect pixels = QRectF(middle.topLeft() * devicePixelRatio, middle.size() * devicePixelRatio).toRect() &
                         shot.rect();
    if (pixels.isEmpty()) return 0;
    int matching = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) matching += matches(shot.pixelColor(x, y)) ? 1 : 0;
    return double(matching) / (pixels.width() * pixels.height());
}

// Near white: the symbols the tiles draw on their colours.
inline bool isNearWhite(QColor c) { return std::min({c.red(), c.green(), c.blue()}) >= 215; }

} // namespace platform::testing
