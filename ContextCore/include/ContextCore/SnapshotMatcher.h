#pragma once

// The two questions of a restore that need no access to the desktop: which live window is
// which window of a snapshot, and what must be launched and reopened to bring it back.
#include "ContextCore/Url.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quenlot {

struct DocumentToOpen {
    std::string bundleID;  // the application that showed it in the snapshot
    Url url;               // as the snapshot recorded it

    friend bool operator==(const DocumentToOpen&, const DocumentToOpen&) = default;
};

struct RestorePlan {
    std::vector<std::string> appsToLaunch;  // each once, in order of first appearance
    std::vector<DocumentToOpen> documentsToOpen;
    std::vector<BrowserTabs> tabsToOpen;

    bool isEmpty() const { return appsToLaunch.empty() && documentsToOpen.empty() && tabsToOpen.empty(); }

    friend bool operator==(const RestorePlan&, const RestorePlan&) = default;
};

namespace SnapshotMatcher {

// A window as the matcher sees it, live or recorded.
struct WindowDescription {
    std::optional<Url> documentURL;
    std::optional<std::string> title;

    friend bool operator==(const WindowDescription&, const WindowDescription&) = default;
};

// Index in `wanted` to index in `live`. Documents are matched before titles; an earlier wanted
// window chooses first and takes the lowest unused live window; each live window is used once.
std::map<std::size_t, std::size_t> match(const std::vector<WindowDescription>& wanted,
                                         const std::vector<WindowDescription>& live);

// The live window that `match` pairs with this one description.
std::optional<std::size_t> matchIndex(const std::optional<Url>& documentURL, const std::optional<std::string>& title,
                                      const std::vector<WindowDescription>& live);

// What to launch and reopen: applications not running, documents not shown by their
// application, tabs not open in their browser. Browsers that appear only through their tabs are
// not launched here; opening the tabs is left to the restore.
RestorePlan plan(const WorkspaceSnapshot& snapshot, const std::unordered_set<std::string>& runningBundleIDs,
                 const std::map<std::string, std::vector<WindowDescription>>& liveWindows,
                 const std::map<std::string, std::vector<Url>>& openTabs);

} // namespace SnapshotMatcher

} // namespace quenlot
