#pragma once

// The end of a window move that the program asked the window manager for
// (QWindow::startSystemMove, a _NET_WM_MOVERESIZE request), through Qt's own X connection. Off
// X11 it does nothing.
class QWindow;

namespace platform::x11 {

// Tells the window manager that the move of `window` it was asked for is over before it began:
// the button was let go before the manager took the pointer, so the manager never sees the
// release and would otherwise move the window with the pointer from then on. A manager that is
// not moving the window ignores it.
void cancelSystemMove(QWindow& window);

} // namespace platform::x11
