#include "ProcessWindows.h"

#include <algorithm>

namespace platform::x11 {

std::vector<ProcessWindows> groupByProcess(const std::vector<ListedWindow>& windows) {
    std::vector<ProcessWindows> groups;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& w = windows[i];
        if (w.pid == 0) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.pid == w.pid; });
        if (group == groups.end()) group = groups.insert(groups.end(), ProcessWindows{w.pid, {}, false, false});
        group->windows.push_back(i);
    }
    for (auto& group : groups) {
        bool anyReadable = false;
        bool allMinimized = true;
        for (auto i : group.windows) {
            const auto& w = windows[i];
            if (w.normal.value_or(false) && !w.skipTaskbar.value_or(false)) group.isRegular = true;
            if (!w.minimized) continue;
            anyReadable = true;
            allMinimized = allMinimized && *w.minimized;
        }
        group.isHidden = anyReadable && allMinimized;
    }
    return groups;
}

} // namespace platform::x11
