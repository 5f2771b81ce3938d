#pragma once

// The tabs of a web browser: the front tab's address, the addresses of its front window's tabs,
// and bringing a tab forward. Calls block and are safe from any thread; callers run them on a worker
// with a deadline.
#include "platform/WindowSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TabReading {
    enum class Status { ok, denied, failed };
    Status status = Status::ok;
    long errorCode = 0;             // when failed
    std::vector<std::string> urls;  // as the browser gave them
    friend bool operator==(const TabReading&, const TabReading&) = default;
};

struct TabSelection {
    bool selected = false;
    std::optional<long> errorCode;  // when the browser could not be asked
    // The window that holds the tab, when it was selected and the window system knows it.
    std::optional<WindowHandle> window;
    friend bool operator==(const TabSelection&, const TabSelection&) = default;
};

class BrowserTabs {
public:
    virtual ~BrowserTabs() = default;

    // The supported browsers' identifiers.
    virtual bool supports(const std::string& bundleID) const = 0;
    // The front window's current tab (one URL at most).
    virtual TabReading frontTab(const std::string& bundleID) = 0;
    // Every tab of the front window, in order. The front window is the browser's own topmost,
    // whether or not the browser is in front: it mostly sits behind the window the user is on.
    virtual TabReading frontWindowTabs(const std::string& bundleID) = 0;
    // Looks through every window of the browser, its front one first.
    virtual TabSelection selectTab(const std::string& bundleID, const std::string& url) = 0;
};

} // namespace platform
