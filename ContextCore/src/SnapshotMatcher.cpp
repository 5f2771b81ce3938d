#include "ContextCore/SnapshotMatcher.h"

#include "ContextCore/TitleNormalizer.h"

#include <algorithm>
#include <unordered_set>

namespace quenlot::SnapshotMatcher {

namespace {

// One document reached through different spellings of its path is the same document.
bool sameDocument(const std::optional<Url>& a, const std::optional<Url>& b) {
    return a && b && a->standardizedFileUrl() == b->standardizedFileUrl();
}

} // namespace

std::map<std::size_t, std::size_t> match(const std::vector<WindowDescription>& wanted,
                                         const std::vector<WindowDescription>& live) {
    std::map<std::size_t, std::size_t> result;
    std::vector<bool> used(live.size(), false);

    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i].documentURL) continue;
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (used[j] || !sameDocument(wanted[i].documentURL, live[j].documentURL)) continue;
            result.emplace(i, j);
            used[j] = true;
            break;
        }
    }

    // Normalised once: titles flicker with counters and edit marks while the window stays the same.
    std::vector<std::optional<std::string>> liveTitles;
    liveTitles.reserve(live.size());
    for (const auto& window : live)
        liveTitles.push_back(window.title ? std::optional(TitleNormalizer::normalize(*window.title)) : std::nullopt);

    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (result.contains(i) || !wanted[i].title) continue;
        auto title = TitleNormalizer::normalize(*wanted[i].title);
        if (title.empty()) continue;  // an empty title would pair unrelated windows
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (used[j] || liveTitles[j] != title) continue;
            result.emplace(i, j);
            used[j] = true;
            break;
        }
    }
    return result;
}

std::optional<std::size_t> matchIndex(const std::optional<Url>& documentURL, const std::optional<std::string>& title,
                                      const std::vector<WindowDescription>& live) {
    auto matches = match({WindowDescription{documentURL, title}}, live);
    if (auto it = matches.find(0); it != matches.end()) return it->second;
    return std::nullopt;
}

RestorePlan plan(const WorkspaceSnapshot& snapshot, const std::unordered_set<std::string>& runningBundleIDs,
                 const std::map<std::string, std::vector<WindowDescription>>& liveWindows,
                 const std::map<std::string, std::vector<Url>>& openTabs) {
    RestorePlan result;

    for (const auto& window : snapshot.windows) {
        if (!runningBundleIDs.contains(window.bundleID) &&
            std::find(result.appsToLaunch.begin(), result.appsToLaunch.end(), window.bundleID) ==
                result.appsToLaunch.end())
            result.appsToLaunch.push_back(window.bundleID);

        if (!window.documentURL) continue;
        bool isOpen = false;
        if (auto it = liveWindows.find(window.bundleID); it != liveWindows.end()) {
            isOpen = std::any_of(it->second.begin(), it->second.end(), [&](const WindowDescription& live) {
                return sameDocument(window.documentURL, live.documentURL);
            });
        }
        bool listed = std::any_of(result.documentsToOpen.begin(), result.documentsToOpen.end(),
                                  [&](const DocumentToOpen& d) { return d.url == *window.documentURL; });
        if (!isOpen && !listed) result.documentsToOpen.push_back({window.bundleID, *window.documentURL});
    }

    for (const auto& entry : snapshot.tabs) {
        std::unordered_set<std::string> open;
        if (auto it = openTabs.find(entry.bundleID); it != openTabs.end())
            for (const auto& url : it->second) open.insert(url.absoluteString());

        BrowserTabs missing{entry.bundleID, {}};
        for (const auto& url : entry.urls)
            if (!open.contains(url.absoluteString())) missing.urls.push_back(url);
        if (!missing.urls.empty()) result.tabsToOpen.push_back(std::move(missing));
    }
    return result;
}

} // namespace quenlot::SnapshotMatcher
