#pragma once

// Which of a browser's windows on the accessibility bus is which window of the window system,
// and the order they are looked at in: the browser's front window first.
#include "platform/WindowSystem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::atspi {

// A window of the window system, its title in NFC.
struct TitledWindow {
    WindowHandle handle = 0;
    std::string title;
};

// The window of each of a process's frames (by their names, NFC): the first window of the same
// title not taken by an earlier frame, so two windows on pages of the same title pair off in
// order. A frame without a name, or with no window left of its title, has none.
std::vector<std::optional<WindowHandle>> pairByTitle(const std::vector<std::string>& frameNames,
                                                     std::vector<TitledWindow> windows);

// What the order of a browser's window rests on.
struct WindowPlace {
    bool active = false;
    bool shown = false;  // the bus says it shows, and it has a name
    std::optional<WindowHandle> handle;
};

struct WindowOrder {
    // Indices of the windows looked at, the front one first.
    std::vector<std::size_t> order;
    // Whether the first is the browser's front window.
    bool hasFront = false;
};

// The active window first; then the shown windows, then the others the window system knows
// (minimised ones), each from the topmost down in `stacking` (topmost first), those it does not
// stack after them in the bus's order. Windows neither shown nor known are left out. The front
// window is the active one, else the browser's topmost in the stacking (the browser mostly sits
// behind the window the user is on), else a lone shown one.
WindowOrder orderWindows(const std::vector<WindowPlace>& windows, const std::vector<WindowHandle>& stacking);

} // namespace platform::atspi
