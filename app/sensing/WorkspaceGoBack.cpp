#include "sensing/WorkspaceRestorer.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include <cstdint>
#include <vector>

namespace quenlot::WorkspaceRestorer {

platform::Task<> goBack(Services services, ContextInfo context, AccessibilityClient& ax, BrowserTabsReader& browsers,
                        bool trusted) {
    if (trusted) {
        // The window is looked for in the processes that run the context's program now, the
        // recorded one first. A context read back from the journal has no process id, a
        // restarted program has a new one, and some programs run one process per window. A
        // recorded process id that a different program now has is passed over: its windows are
        // not the context's.
        std::vector<std::int32_t> processes;
        for (const auto& app : services.workspace.runningApplications()) {
            if (app.pid <= 0 || app.bundleID != context.bundleID) continue;
            if (app.pid == context.pid) {
                processes.insert(processes.begin(), app.pid);
            } else {
                processes.push_back(app.pid);
            }
        }
        for (const auto pid : processes) {
            const auto window = co_await ax.findWindow(pid, context.documentURL, context.windowTitle);
            if (!window) continue;
            // The raise has asked for exactly this window. Launching the program as well would
            // bring forward whichever of its windows was active last, over the one just raised.
            const bool raised = co_await ax.raise(*window);
            if (raised) {
                services.logger.info(LogText::returnedTo, context.appName, true);
                co_return;
            }
            break;  // found but not raised: the ways below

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
