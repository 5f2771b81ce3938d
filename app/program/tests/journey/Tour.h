#pragma once

// Journeys: the welcome tour's window as the screen shows it.
#include "Desktop.h"

#include <QRect>

namespace quenlot::journey {

// The wide dot of the tour's footer, which marks the step shown: its left edge, or -1. The dots
// sit centred on the footer's row, in the accent colour for the step shown and grey for the
// others. `frame` is the tour's window.
int tourStepDot(const Desktop& desktop, const QRect& frame);

} // namespace quenlot::journey
