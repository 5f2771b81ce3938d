#pragma once

// Turns what is in front (the application, its focused window's title and document and, for a
// supported browser, the front tab) into a stream of activity events. It does not poll: it
// samples when an application is activated, when the frontmost process's windows change and
// when the accessibility trust flag is told; samples never overlap, and one equal to the last
// event is dropped.
#include "storage/Log.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"
#include "sensing/Permissions.h"

#include "platform/Channel.h"
#include "platform/Workspace.h"

#include "ContextCore/Activity.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quenlot {

class ActivityMonitor final : public QObject {
public:
    // Undelivered events kept for a slow consumer.
    static constexpr std::size_t eventBuffer = 64;

    ActivityMonitor(Permissions& permissions, AccessibilityClient& ax, BrowserTabsReader& browsers,
                    platform::Workspace& workspace, platform::Scheduler& scheduler, const WallClock& clock,
                    platform::Logger logger = Log::activity());
    ~ActivityMonitor() override;

    // Registers for activations and terminations and starts the loops; called once.
    void start();

    // Samples once more, as after an activation: what is in front may sit elsewhere now.
    void sampleAgain() { requestRefresh(); }

    // The newest 64 undelivered events; never finishes while the monitor lives.
    platform::Channel<ActivityEvent>& events() { return events_; }

    // Told the focused window's frame (or that there is none) at every sample made with trust.
    std::function<void(std::optional<platform::Rect>)> onFocusedWindowFrame = [](std::optional<platform::Rect>) {};

    AccessibilityClient& ax;
    BrowserTabsReader& browsers;

private:
    struct Refresh {};

    void requestRefresh() { refreshes_.send(Refresh{}); }
    platform::Task<> refreshLoop();
    platform::Task<> windowSignalLoop();
    platform::Task<> sample();

    Permissions& permissions_;
    platform::Workspace& workspace_;
    const WallClock& clock_;
    platform::Logger logger_;
    platform::Channel<ActivityEvent> events_;
    // Any number of triggers during a sample lead to exactly one more.
    platform::Channel<Refresh> refreshes_;
    std::optional<ActivityEvent> last_;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quenlot
