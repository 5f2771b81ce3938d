#pragma once

// The tray icon, drawn in code: a rounded square with a notch cut into its top edge and a
// U-turn arrow cut out of its body. Only its alpha counts, so the tray may tint it; it is at
// 45 % while reminders are paused or the accessibility permission is missing.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace quenlot {

class MenuBarIcon {
public:
    // The drawing's own size, in points.
    static constexpr double side = 18;
    static constexpr double dimmedAlpha = 0.45;

    // Draws the icon into the square of `side` points at the painter's origin; the caller
    // scales the painter for other sizes. Nothing is drawn when the painter is not active.
    static bool draw(QPainter& painter, bool dimmed);
    // The icon at `devicePixelRatio` pixels per point, drawn afresh at that resolution.
    static QImage image(bool dimmed, double devicePixelRatio);
    // An icon that draws itself at whatever size the tray asks for, in `colour` (the template's
    // black by default; a tray shows it as given, so the caller passes the desktop's text colour).
    static QIcon icon(bool dimmed, QColor colour = Qt::black);

    // The tooltip and accessible name: the application's name, with the focus minutes left
    // while a session runs (a tray item has no room for text beside its icon).
    static QString label(const QString& appDisplayName, std::optional<std::int64_t> focusMinutesLeft);
    // The text beside the icon where the tray shows one: the focus minutes left, empty when no
    // session runs.
    static QString minutesText(std::optional<std::int64_t> focusMinutesLeft);
};

} // namespace quenlot
