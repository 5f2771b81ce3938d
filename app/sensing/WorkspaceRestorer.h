#pragma once

// The workspace operations that the application shares: capturing what is open, restoring a
// saved workspace, launching an application, opening documents and pages with one, going back
// to a task's window, and naming the screen that holds a window. They run on the GUI thread,
// keep no state of their own, and await the accessibility client and the tab reader one call
// at a time.
#include "storage/Log.h"

#include "sensing/RestoreReport.h"

#include "platform/Async.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Url.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quenlot {

class AccessibilityClient;
class BrowserTabsReader;

namespace WorkspaceRestorer {

// What the operations use of the desktop besides the two clients. Copied into each operation,
// so only the services themselves must outlive it.
struct Services {
    platform::Workspace& workspace;
    const platform::Screens& screens;
    platform::Scheduler& scheduler;  // the waits between placement attempts
    platform::Logger logger = Log::restore();
};

// Placement is tried this many times when something had to be launched or reopened, with this
// wait before every attempt but the first.
inline constexpr int placementAttempts = 6;
inline constexpr platform::Duration placementWait = 0.5;

// The windows (when `includeWindows`) of the visible regular applications not in `excluded`,
// and the front window's tabs of each such supported browser. Never fails.
platform::Task<WorkspaceSnapshot> capture(Services services, Date takenAt, AccessibilityClient& ax,
                                          BrowserTabsReader& browsers, bool includeWindows,
                                          std::set<std::string> excluded);

// Launches what is not running, reopens what is not open and puts the windows back at their
// frames (only with `trusted`). `cancel` cuts the waits between attempts short.
platform::Task<RestoreReport> restore(Services services, WorkspaceSnapshot snapshot, Date date,
                                      AccessibilityClient& ax, BrowserTabsReader& browsers, bool trusted,
                                      platform::CancelToken cancel = {});

// True when the application started (or, running, came forward with `activates`).
platform::Task<bool> launch(Services services, std::string bundleID, bool activates);
// True when the application took the URLs; false at once for none.
platform::Task<bool> open(Services services, std::vector<Url> urls, std::string bundleID, bool activates);

// Raises the context's window when it can still be found in the same running program, else
// reopens its document, selects or reopens its tab, or brings its application forward.
platform::Task<> goBack(Services services, ContextInfo context, AccessibilityClient& ax, BrowserTabsReader& browsers,
                        bool trusted);

// The name of the first screen that holds the frame's centre. Left and bottom edges belong to
// a screen, right and top edges to its neighbour.
std::optional<std::string> screenName(const platform::Screens& screens, const platform::Rect& frame);

} // namespace WorkspaceRestorer

} // namespace quenlot
