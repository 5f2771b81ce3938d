#pragma once

// For tests that drive Qt Quick windows: find an item by its object name through the visual tree
// (a repeater's rows are not QObject children of the window), and grab what the window shows.
// Header-only: the test links Qt Quick itself.
#include "platform/testing/Wait.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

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

} // namespace platform::testing
