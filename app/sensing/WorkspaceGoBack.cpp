#include "sensing/WorkspaceRestorer.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include <algorithm>

namespace quenlot::WorkspaceRestorer {

platform::Task<> goBack(Services services, ContextInfo context, AccessibilityClient& ax, BrowserTabsReader& browsers,
                        bool trusted) {
    if (trusted) {
        // The recorded process must still be the same program: a process id is reused once its
        // process ends, and raising a window of whatever runs under it now would be wrong.
        const auto apps = services.workspace.runningApplications();
        const bool stillRuns = std::any_of(apps.begin(), apps.end(), [&](const platform::RunningApplication& app) {
            return app.pid == context.pid && app.bundleID == context.bundleID;
        });
        if (stillRuns) {
            const auto window = co_await ax.findWindow(context.pid, context.documentURL, context.windowTitle);
            bool raised = false;
            if (window) raised = co_await ax.raise(*window);
            // The raise has asked for exactly this window. Launching the program as well would
            // bring forward whichever of its windows was active last, over the one just raised.
            if (raised) {
                services.logger.info(LogText::returnedTo, context.appName, true);
                co_return;
            }
        }
    }

    // Arguments are named before they are awaited: g++ 12 may destroy a temporary of a
    // co_await expression twice.
    if (context.documentURL) {
        std::vector<Url> urls{*context.documentURL};
        co_await open(services, std::move(urls), context.bundleID, true);
    } else if (context.tabURL) {
        const bool selected = co_await browsers.selectTab(*context.tabURL, context.bundleID);
        if (selected) {
            co_await launch(services, context.bundleID, true);
        } else {
            std::vector<Url> urls{*context.tabURL};
            co_await open(services, std::move(urls), context.bundleID, true);
        }
    } else {
        co_await launch(services, context.bundleID, true);
    }
    services.logger.info(LogText::returnedTo, context.appName, false);
}

} // namespace quenlot::WorkspaceRestorer
