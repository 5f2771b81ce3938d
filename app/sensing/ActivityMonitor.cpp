#include "sensing/ActivityMonitor.h"

namespace quenlot {

ActivityMonitor::ActivityMonitor(Permissions& permissions, AccessibilityClient& ax, BrowserTabsReader& browsers,
                                 platform::Workspace& workspace, platform::Scheduler& scheduler, const WallClock& clock,
                                 platform::Logger logger)
    : ax(ax),
      browsers(browsers),
      permissions_(permissions),
      workspace_(workspace),
      clock_(clock),
      logger_(std::move(logger)),
      events_(scheduler, platform::Buffering::newest(eventBuffer)),
      refreshes_(scheduler, platform::Buffering::newest(1)) {}

ActivityMonitor::~ActivityMonitor() { alive_.reset(); }

void ActivityMonitor::start() {
    if (started_) return;
    started_ = true;
    connect(&workspace_, &platform::Workspace::applicationActivated, this, [this](int) { requestRefresh(); });
    // The application in front may be named otherwise now (its entry read since the last sample).
    connect(&workspace_, &platform::Workspace::applicationsChanged, this, [this] { requestRefresh(); });
    // A process that ended is no longer observed; nothing to sample for it.
    connect(&workspace_, &platform::Workspace::applicationTerminated, this,
            [this](int pid) { platform::detach(ax.stopObserving(static_cast<std::int32_t>(pid))); });
    platform::detach(refreshLoop());
    platform::detach(windowSignalLoop());
    // The trust flag after each change; its value now and the first sample are one request.
    connect(&permissions_, &Permissions::isAccessibilityTrustedChanged, this, [this](bool) { requestRefresh(); });
    requestRefresh();
}

platform::Task<> ActivityMonitor::refreshLoop() {
    const std::weak_ptr<bool> alive = alive_;
    auto& refreshes = refreshes_;
    while (co_await refreshes.next()) {
        if (alive.expired()) co_return;
        co_await sample();
        if (alive.expired()) co_return;
    }
}

platform::Task<> ActivityMonitor::windowSignalLoop() {
    const std::weak_ptr<bool> alive = alive_;
    auto& pids = ax.windowSignals();
    while (auto pid = co_await pids.next()) {
        if (alive.expired()) co_return;
        // Background processes change their windows too: only the front one matters.
        const auto front = workspace_.frontmostApplication();
        if (front && front->pid == *pid) requestRefresh();
    }
}

platform::Task<> ActivityMonitor::sample() {
    const std::weak_ptr<bool> alive = alive_;
    const auto front = workspace_.frontmostApplication();
    if (!front || !front->bundleID) co_return;

    ActivityEvent event;
    event.id = Uuid::random();
    event.timestamp = clock_.now();
    event.bundleID = *front->bundleID;
    event.appName = front->localizedName.value_or(*front->bundleID);
    event.pid = front->pid;

    if (permissions_.isAccessibilityTrusted()) {
        co_await ax.observe(event.pid);
        if (alive.expired()) co_return;
        const auto info = co_await ax.focusedWindowInfo(event.pid);
        if (alive.expired()) co_return;
        if (info) {
            event.windowTitle = info->title;
            event.documentURL = info->documentURL;
        }
        onFocusedWindowFrame(info ? info->frame : std::nullopt);
    }
    if (supportedBrowsers().contains(event.bundleID)) {
        auto reading = browsers.frontTabURL(event.bundleID);
        event.tabURL = co_await std::move(reading);
        if (alive.expired()) co_return;
    }

    if (last_ && last_->isSameActivity(event)) co_return;
    last_ = event;
    if (event.windowTitle) {
        logger_.debug(LogText::activityEvent, event.appName, *event.windowTitle);
    } else {
        logger_.debug(LogText::activityEvent, event.appName, LogText::noWindowTitle);
    }
    events_.send(std::move(event));
}

} // namespace quenlot
