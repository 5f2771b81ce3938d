#pragma once

// What the window manager shows, read from outside as a user's tools read it.
#include "platform/WindowSystem.h"
#include "platform/testing/Wait.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace quenlot::testing {

// _NET_ACTIVE_WINDOW as the window manager publishes it.
inline platform::WindowHandle activeWindow() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    if (!xprop.waitForFinished(20000)) return 0;
    const auto words = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    bool ok = false;
    const auto id = words.isEmpty() ? 0 : words.last().toULongLong(&ok, 16);
    return ok ? id : 0;
}

// The windows the manager lists, with their processes, for a failure's message.
inline std::string managedWindows() {
    QProcess wmctrl;
    wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-lp")});
    wmctrl.waitForFinished(20000);
    return wmctrl.readAllStandardOutput().toStdString();
}

// Returns once the window manager has handled every request sent before: it handles them in
// order, and this one's effect can be seen.
inline bool settleManager(platform::WindowHandle window) {
    const auto id = QString::number(window);
    QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), id, QStringLiteral("-b"),
                                                 QStringLiteral("add,below")});
    return platform::testing::waitUntil([&] {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
        xprop.waitForFinished(20000);
        return xprop.readAllStandardOutput().contains("_NET_WM_STATE_BELOW");
    });
}

} // namespace quenlot::testing
