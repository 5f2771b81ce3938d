#include "BrowserWindows.h"

#include <algorithm>
#include <map>
#include <utility>

namespace platform::atspi {

std::vector<std::optional<WindowHandle>> pairByTitle(const std::vector<std::string>& frameNames,
                                                     std::vector<TitledWindow> windows) {
    std::vector<std::optional<WindowHandle>> pairs(frameNames.size());
    for (std::size_t f = 0; f < frameNames.size(); ++f) {
        if (frameNames[f].empty()) continue;
        for (auto& window : windows) {
            if (window.handle != 0 && window.title == frameNames[f]) {
                pairs[f] = std::exchange(window.handle, 0);
                break;
            }
        }
    }
    return pairs;
}

WindowOrder orderWindows(const std::vector<WindowPlace>& windows, const std::vector<WindowHandle>& stacking) {
    std::map<WindowHandle, std::size_t> depth;  // 0 for the topmost
    for (std::size_t i = 0; i < stacking.size(); ++i) depth.emplace(stacking[i], i);
    const auto depthOf = [&](const WindowPlace& place) -> std::optional<std::size_t> {
        if (!place.handle) return std::nullopt;
        const auto it = depth.find(*place.handle);
        if (it == depth.end()) return std::nullopt;
        return it->second;
    };

    WindowOrder result;
    std::vector<std::size_t> others;
    std::size_t shownCount = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].active) {
            result.order.push_back(i);
        } else if (windows[i].shown || windows[i].handle) {
            if (windows[i].shown) ++shownCount;
            others.push_back(i);
        }
    }
    const bool hasActive = !result.order.empty();
    std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) {
        if (windows[a].shown != windows[b].shown) return windows[a].shown;
        const auto da = depthOf(windows[a]);
        const auto db = depthOf(windows[b]);
        if (da.has_value() != db.has_value()) return da.has_value();
        return da && *da < *db;
    });
    result.order.insert(result.order.end(), others.begin(), others.end());
    result.hasFront = hasActive || (!others.empty() && depthOf(windows[others.front()])) || shownCount == 1;
    return result;
}

} // namespace platform::atspi
