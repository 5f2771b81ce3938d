#pragma once

// The X11 side of a panel window that floats over the desktop: asking the window manager for
// the panel's place among windows, shaping which part of it takes the mouse and which part is
// drawn at all, and reading other windows' full-screen state. Everything goes through Qt's own
// connection to the X server, on the GUI thread. Off X11 (another Qt platform) these do
// nothing and answer "unknown".
#include "platform/DesktopFocus.h"
#include "platform/WindowSystem.h"

#include <QRegion>

#include <memory>
#include <optional>

class QWindow;

namespace platform::x11 {

// Whether the application talks to an X server.
bool available();

// Whether a compositing manager runs, so that a window's transparent pixels show what is
// below it rather than black.
bool compositorRunning();

// Asks the window manager to keep `window` on every workspace, above other windows, out of
// task bars and pagers, and neither to move nor to resize it. Needs the window's native
// handle; before the window is mapped the wishes are written as its initial state, afterwards
// they are sent as requests. Call again after changing the window's flags, which makes Qt
// rewrite some of them.
void makePanel(QWindow& window);

// The part of `window` that takes the mouse, in the window's own coordinates; clicks and
// moves elsewhere reach the windows below. An empty region takes nothing.
void setInputRegion(QWindow& window, const QRegion& region);

// The part of `window` that shows at all, in its own coordinates; absent: all of it. For
// desktops without a compositor, where the window's transparent pixels would show as black.
void setVisibleRegion(QWindow& window, const std::optional<QRegion>& region);

// Keeps `window` stacked right above `owner`, another application's window, as a window that
// belongs to it (WM_TRANSIENT_FOR): window managers keep a focused full-screen window above
// every window that merely stays on top, but stack its own windows above it. None: back to the
// window's own place (Qt's transient-for hint, its client leader).
void stackAboveOwner(QWindow& window, std::optional<WindowHandle> owner);

// The window manager's full-screen state of another window: absent when the window manager
// does not tell (it does not support the state) or the window cannot be read.
std::optional<bool> readFullScreenState(WindowHandle window);

// The keyboard focus through the window manager (_NET_ACTIVE_WINDOW) and its workspace changes
// (_NET_CURRENT_DESKTOP). Make it on the GUI thread after the application object. Off X11 it
// knows no active window, activates nothing and never reports a change.
std::unique_ptr<DesktopFocus> makeDesktopFocus();

} // namespace platform::x11
