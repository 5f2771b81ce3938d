#pragma once

// Journeys: the program's notch as the screen shows it, found from outside: its panel, and the
// dark shapes (the island, a card) drawn in it over a light window.
#include "Desktop.h"
#include "Program.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace quenlot::journey {

// The notch's panel: the program's window at the top of the screen, 560 points wide (`scale` the
// device pixels of a point: 2 where Qt scales by 2).
std::optional<WindowInfo> waitForPanel(const Desktop& desktop, const Program& program, int scale = 1);

// Whether a window is the notch's panel: the program's window at the top of the screen, 560
// points wide (the window manager does not manage it).
bool isPanel(const WindowInfo& info, const Program& program, int scale = 1);
// A menu of the program: a window no manager manages, other than the panel; none on timeout.
std::optional<WindowInfo> waitForMenu(const Desktop& desktop, const Program& program);

// The dark shape drawn in an area, as the screen shows it over a light window: its bounding
// box, or an empty one.
QRect darkShape(const Desktop& desktop, const QRect& area);
// The dark shape once its animation is over (it has kept its size for a while) and it is big
// enough; empty on timeout.
QRect waitForDarkShape(const Desktop& desktop, const QRect& area, QSize atLeast);
// The island once it is drawn (its fade-in done).
QRect waitForIsland(const Desktop& desktop, const QRect& panel);

// The lit row of a switcher card under the pointer (white at 8 % over the black card): found
// along the pointer's line from the card's right edge inwards, then up and down its right end.
// Empty when no row is lit there.
QRect litRow(const Desktop& desktop, const QRect& card, QPoint pointer);

// Where the pointer waits, away from the notch, at the start of a journey.
QPoint restingPlace(const Desktop& desktop);

} // namespace quenlot::journey
