#include "sensing/WorkspaceRestorer.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include <algorithm>

namespace quenlot::WorkspaceRestorer {

platform::Task<WorkspaceSnapshot> capture(Services services, Date takenAt, AccessibilityClient& ax,
                                          BrowserTabsReader& browsers, bool includeWindows,
                                          std::set<std::string> excluded) {
    WorkspaceSnapshot snapshot{takenAt, {}, {}};

    std::vector<platform::RunningApplication> kept;
    for (auto& app : services.workspace.runningApplications()) {
        if (app.isRegular && !app.isHidden && !excluded.contains(app.bundleID.value_or(std::string()))) {
            kept.push_back(std::move(app));
        }
    }

    if (includeWindows) {
        for (const auto& app : kept) {
            if (!app.bundleID) continue;
            const auto infos = co_await ax.windows(app.pid);
            for (const auto& info : infos) {
                if (!info.frame) continue;
                const auto& f = *info.frame;
                snapshot.windows.push_back(WindowSnapshot{*app.bundleID, app.localizedName.value_or(*app.bundleID),
                                                          info.title, info.documentURL,
                                                          WindowFrame{f.x, f.y, f.width, f.height},
                                                          screenName(services.screens, f)});
            }
        }
    }

    // The set is ordered, so browsers come in ascending order of their identifiers.
    for (const auto& browser : supportedBrowsers()) {
        const bool running =
            std::any_of(kept.begin(), kept.end(), [&](const auto& app) { return app.bundleID == browser; });
        if (!running) continue;
        std::string property(BrowserTabsReader::everyTabProperty);
        auto urls = co_await browsers.tabURLs(browser, std::move(property));
        if (!urls.empty()) snapshot.tabs.push_back(BrowserTabs{browser, std::move(urls)});
    }

    services.logger.info(LogText::snapshotTaken, static_cast<long>(snapshot.windows.size()),
                         static_cast<long>(snapshot.tabs.size()));
    co_return snapshot;
}

} // namespace quenlot::WorkspaceRestorer
