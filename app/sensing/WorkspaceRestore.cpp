#include "sensing/WorkspaceRestorer.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/AppName.h"
#include "sensing/BrowserTabsReader.h"

#include "ContextCore/SnapshotMatcher.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_set>
#include <utility>

namespace quenlot::WorkspaceRestorer {

namespace {

// Groups keep the order in which their keys first appear, and each group its items' order.
template <class Item>
using Groups = std::vector<std::pair<std::string, std::vector<Item>>>;

template <class Item>
void addTo(Groups<Item>& groups, const std::string& key, Item item) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) {
        groups.emplace_back(key, std::vector<Item>{std::move(item)});
    } else {
        group->second.push_back(std::move(item));
    }
}

// Every process of the program, in the workspace's order: one program often runs as several
// (a terminal per window), and each shows only its own windows.
std::vector<std::int32_t> processesOf(const platform::Workspace& workspace, const std::string& bundleID) {
    std::vector<std::int32_t> pids;
    for (const auto& app : workspace.runningApplications()) {
        if (app.bundleID == bundleID) pids.push_back(app.pid);
    }
    return pids;
}

} // namespace

platform::Task<RestoreReport> restore(Services services, WorkspaceSnapshot snapshot, Date date,
                                      AccessibilityClient& ax, BrowserTabsReader& browsers, bool trusted,
                                      platform::CancelToken cancel) {
    RestoreReport report{date, 0, 0, {}};

    std::map<std::string, std::vector<std::int32_t>> running;
    for (const auto& app : services.workspace.runningApplications()) {
        if (app.bundleID) running[*app.bundleID].push_back(app.pid);
    }

    // What every process of each program shows now.
    std::map<std::string, std::vector<SnapshotMatcher::WindowDescription>> liveWindows;
    if (trusted) {
        for (const auto& window : snapshot.windows) {
            const auto app = running.find(window.bundleID);
            if (app == running.end() || liveWindows.contains(window.bundleID)) continue;
            auto& live = liveWindows[window.bundleID];
            for (const auto pid : app->second) {
                const auto infos = co_await ax.windows(pid);
                for (const auto& info : infos) live.push_back({info.documentURL, info.title});
            }
        }
    }

    std::map<std::string, std::vector<Url>> openTabs;
    for (const auto& entry : snapshot.tabs) {
        if (!running.contains(entry.bundleID)) continue;
        std::string property(BrowserTabsReader::everyTabProperty);
        openTabs[entry.bundleID] = co_await browsers.tabURLs(entry.bundleID, std::move(property));
    }

    std::unordered_set<std::string> runningIDs;
    for (const auto& [bundleID, app] : running) runningIDs.insert(bundleID);
    const auto plan = SnapshotMatcher::plan(snapshot, runningIDs, liveWindows, openTabs);

    for (const auto& bundleID : plan.appsToLaunch) {
        // Its documents are opened with it below, which starts it.
        const bool opensDocuments = std::any_of(plan.documentsToOpen.begin(), plan.documentsToOpen.end(),
                                                [&](const DocumentToOpen& d) { return d.bundleID == bundleID; });
        if (opensDocuments) continue;
        const bool launched = co_await launch(services, bundleID, false);
        if (!launched) {
            report.failures.push_back(RestoreText::couldNotOpen(appNameForBundleID(services.workspace, bundleID)));
        }
    }

    Groups<Url> documents;
    for (const auto& document : plan.documentsToOpen) addTo(documents, document.bundleID, document.url);
    for (const auto& [bundleID, urls] : documents) {
        auto handed = urls;
        const bool opened = co_await open(services, std::move(handed), bundleID, false);
        if (opened) {
            report.reopened += static_cast<int>(urls.size());
        } else {
            for (const auto& url : urls) {
                report.failures.push_back(RestoreText::couldNotReopen(url.lastPathComponent()));
            }
        }
    }

    for (const auto& entry : plan.tabsToOpen) {
        auto handed = entry.urls;
        const bool opened = co_await open(services, std::move(handed), entry.bundleID, false);
        if (opened) {
            report.reopened += static_cast<int>(entry.urls.size());
        } else {
            for (const auto& url : entry.urls) {
                report.failures.push_back(RestoreText::couldNotReopen(url.absoluteString()));
            }
        }
    }

    if (!trusted) {
        report.failures.push_back(RestoreText::accessibilityNeeded());
        co_return report;
    }

    std::set<std::size_t> pending;
    for (std::size_t i = 0; i < snapshot.windows.size(); ++i) pending.insert(i);
    Groups<std::size_t> windowGroups;
    for (std::size_t i = 0; i < snapshot.windows.size(); ++i) addTo(windowGroups, snapshot.windows[i].bundleID, i);

    // Launched and reopened windows take a moment to appear, so placement is tried again.
    const int attempts = plan.isEmpty() ? 1 : placementAttempts;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (pending.empty()) continue;
        // A cancelled wait ends early; the attempt goes on at once.
        if (attempt > 0) co_await platform::sleep(services.scheduler, placementWait, cancel);
        for (const auto& [bundleID, indices] : windowGroups) {
            std::vector<WindowSnapshot> windows;
            for (const auto index : indices) windows.push_back(snapshot.windows[index]);
            // Each process in turn gets the group's windows still pending, and places those it shows.
            for (const auto pid : processesOf(services.workspace, bundleID)) {
                std::set<std::size_t> positions;
                for (std::size_t position = 0; position < indices.size(); ++position) {
                    if (pending.contains(indices[position])) positions.insert(position);
                }
                if (positions.empty()) break;
                const auto placed = co_await ax.restoreFrames(pid, windows, std::move(positions));
                for (const auto position : placed) {
                    if (position < indices.size()) pending.erase(indices[position]);
                }
            }
        }
    }

    report.placed = static_cast<int>(snapshot.windows.size() - pending.size());
    for (const auto index : pending) {
        const auto& window = snapshot.windows[index];
        report.failures.push_back(RestoreText::couldNotFind(window.title, window.appName));
    }

    services.logger.info(LogText::restoreSummary, static_cast<long>(report.placed), static_cast<long>(report.reopened),
                         static_cast<long>(report.failures.size()));
    for (const auto& failure : report.failures) services.logger.notice(LogText::notRestored, failure);
    co_return report;
}

} // namespace quenlot::WorkspaceRestorer
