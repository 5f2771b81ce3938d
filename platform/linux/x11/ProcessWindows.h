#pragma once

// The managed windows grouped into applications: one per process, in the order of each
// process's first window in the manager's list.
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::x11 {

struct ProcessWindows {
    std::int32_t pid = 0;
    std::vector<std::size_t> windows;  // indices into the list given
    bool isRegular = false;  // has a normal window that asks to be on the taskbar
    bool isHidden = false;   // every window it has is minimised
    friend bool operator==(const ProcessWindows&, const ProcessWindows&) = default;
};

struct ListedWindow {
    std::int32_t pid = 0;                 // 0: the window does not tell
    std::optional<bool> minimized;        // none when unreadable
    std::optional<bool> normal;           // a normal or dialog window
    std::optional<bool> skipTaskbar;
};

// Windows without a process are left out; unreadable marks count neither way.
std::vector<ProcessWindows> groupByProcess(const std::vector<ListedWindow>& windows);

} // namespace platform::x11
