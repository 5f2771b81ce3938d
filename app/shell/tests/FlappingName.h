#pragma once

// Any client of the bus can take a name and let it go, over and over, as fast as the bus takes it.
#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QString>

namespace quenlot::testing {

// `other` takes `name` and lets it go `times` times, then keeps it. True once `ours` has heard
// every change of owner, in order, so that whatever ours does about them has been asked for.
inline bool flapName(QDBusConnection other, const QString& name, int times, const QDBusConnection& ours) {
    QDBusServiceWatcher owners(name, ours, QDBusServiceWatcher::WatchForOwnerChange);
    QSignalSpy changes(&owners, &QDBusServiceWatcher::serviceOwnerChanged);
    for (int i = 0; i < times; ++i) {
        other.registerService(name);
        other.unregisterService(name);
    }
    if (!other.registerService(name)) return false;
    return platform::testing::waitUntil([&] { return changes.count() == 2 * times + 1; });
}

} // namespace quenlot::testing
