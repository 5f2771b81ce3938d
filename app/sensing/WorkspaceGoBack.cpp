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

    // A browser's window shows its page as its document: that document is the tab, which is
    // brought forward where it is rather than opened again in a tab of its own.
    const bool documentIsTab = context.documentURL && context.documentURL == context.tabURL;
    // Arguments are named before they are awaited: g++ 12 may destroy a temporary of a
    // co_await expression twice.
    if (context.documentURL && !documentIsTab) {
        std::vector<Url> urls{*context.documentURL};
        co_await open(services, std::move(urls), context.bundleID, true);
    } else if (context.tabURL) {
        const auto selection = co_await browsers.selectTab(*context.tabURL, context.bundleID);
        if (selection.selected) {
            // The browser's window that holds the tab comes forward: launching the browser would
            // bring whichever of its windows was active last.
            bool raised = false;
            if (trusted && selection.window) raised = co_await ax.raise(*selection.window);
            if (!raised) co_await launch(services, context.bundleID, true);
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
