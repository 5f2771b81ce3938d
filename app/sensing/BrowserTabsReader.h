#pragma once

// The URL of a supported browser's front tab, or of every tab of its front window, and
// bringing a tab with a given URL forward, through the desktop's browser tabs service. The front
// window is the browser's own topmost, whether or not the browser is in front: a capture holds
// the tabs the user worked in, not those of the browser's other windows (mail, another
// project). Bringing a tab forward looks through every window. One call at a time on a worker
// thread of its own; each call has two seconds, after which it answers nothing and the next
// call goes ahead.
#include "storage/Log.h"

#include "sensing/SerialGate.h"

#include "platform/BrowserTabs.h"
#include "platform/SerialWorker.h"

#include "ContextCore/Url.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// The browsers whose tabs are read: the other platform's three scriptable ones and the
// desktop ids of Firefox (ESR too) and Chromium/Chrome.
const std::set<std::string>& supportedBrowsers();

// A tab brought forward, and the window that holds it where the desktop could tell.
struct SelectedTab {
    bool selected = false;
    std::optional<platform::WindowHandle> window;
    friend bool operator==(const SelectedTab&, const SelectedTab&) = default;
};

class BrowserTabsReader {
public:
    // The whole call, the look for a window included.
    static constexpr platform::Duration callDeadline = 2.0;
    // The property that reads every tab of the front window, and no other window's.
    static constexpr std::string_view everyTabProperty = "URL of every tab of front window";
    // The property that reads the front tab of that browser.
    static std::string frontTabProperty(std::string_view bundleID);

    BrowserTabsReader(platform::BrowserTabs& tabs, platform::Scheduler& scheduler,
                      platform::SerialWorker::Mode mode = platform::SerialWorker::Mode::thread,
                      platform::Logger logger = Log::browsers());
    ~BrowserTabsReader();

    // Ends every call in hand or waiting (they answer nothing), and answers nothing to later
    // ones at once. The owner calls it before anything the callers use goes away.
    void shutDown();
    BrowserTabsReader(const BrowserTabsReader&) = delete;
    BrowserTabsReader& operator=(const BrowserTabsReader&) = delete;

    platform::Task<std::optional<Url>> frontTabURL(std::string bundleID);
    platform::Task<SelectedTab> selectTab(Url url, std::string bundleID);
    // The URLs a property reads, in the browser's order; only URLs with a scheme. The front
    // tab's property and everyTabProperty are read; any other reads nothing.
    platform::Task<std::vector<Url>> tabURLs(std::string bundleID, std::string property);

    // Browsers whose user refused us their tabs, until the program restarts.
    const std::set<std::string>& denied() const { return denied_; }

private:
    platform::BrowserTabs& tabs_;
    platform::Logger logger_;
    std::set<std::string> denied_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SerialGate gate_;
    platform::SerialWorker worker_;
};

} // namespace quenlot
