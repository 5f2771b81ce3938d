#pragma once

// The X11 side of a panel window that floats over the desktop: its place among windows, which
// part of it takes the mouse and which part is drawn at all, and the keyboard it borrows.
// Everything goes through Qt's own connection to the X server, on the GUI thread. Off X11
// (another Qt platform) these do nothing: no server, no compositor, no active window.
#include "platform/DesktopFocus.h"

#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

class QWindow;
struct xcb_connection_t;

namespace platform::x11 {

// Whether the application talks to an X server.
bool available();

// Whether a compositing manager runs, so that a window's transparent pixels show what is
// below it rather than black.
bool compositorRunning();

// The part of `window` that takes the mouse, in the window's own coordinates; clicks and
// moves elsewhere reach the windows below. An empty region takes nothing.
void setInputRegion(QWindow& window, const QRegion& region);

// The part of `window` that shows at all, in its own coordinates; absent: all of it. For
// desktops without a compositor, where the window's transparent pixels would show as black.
void setVisibleRegion(QWindow& window, const std::optional<QRegion>& region);

// Keeps a panel that the window manager does not manage (an override-redirect window, which no
// manager moves, constrains to its work area or stacks below its docks) in its place among the
// windows: right above the topmost bar or managed window, a top panel, a dock or a full-screen
// window included, after whatever the manager raises or anyone maps later. A bar the manager
// does not manage either (an override-redirect dock, as tiling desktops run theirs) counts as a
// bar; menus, tooltips and other unmanaged windows stay above the panel.
// On the GUI thread, over Qt's connection; it must not outlive the window.
class PanelStacking {
public:
    explicit PanelStacking(QWindow& window);
    PanelStacking(const PanelStacking&) = delete;
    PanelStacking& operator=(const PanelStacking&) = delete;
    ~PanelStacking();

    // Puts the panel in its place now (after it was shown or raised).
    void restack();

    // One of the root's children, as the X server stacks them.
    struct StackedWindow {
        std::uint32_t id = 0;
        bool overrideRedirect = false;  // a menu, a tooltip, a bar of its own: no manager's
        bool viewable = false;
        bool dock = false;  // unmanaged and typed _NET_WM_WINDOW_TYPE_DOCK; a managed one is not marked
    };
    // The window `self` goes right above, given the root's children from bottom to top: the
    // topmost one that shows and is managed or an unmanaged dock. None when `self` is right
    // above it already (but for windows that do not show), or no such window shows.
    static std::optional<std::uint32_t> siblingToGoAbove(std::span<const StackedWindow> stack, std::uint32_t self);

private:
    class Watch;
    void noticed(const void* event);
    // Marks the unmanaged windows of `stack` that say they are docks, and keeps them.
    void markDocks(std::vector<StackedWindow>& stack);

    QWindow& window_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t windowTypeAtom_ = 0;
    std::uint32_t dockAtom_ = 0;
    bool pending_ = false;
    std::set<std::uint32_t> unmanagedDocks_;  // as of the last look
    std::unique_ptr<Watch> watch_;
};

// Gives the keyboard to `window`, a window no manager manages (and so none activates).
void takeInputFocus(QWindow& window);

// The keyboard focus through the window manager (_NET_ACTIVE_WINDOW) and its workspace changes
// (_NET_CURRENT_DESKTOP). Make it on the GUI thread after the application object. Off X11 it
// knows no active window, activates nothing and never reports a change.
std::unique_ptr<DesktopFocus> makeDesktopFocus();

} // namespace platform::x11
