#pragma once

// The one component that talks to other applications' windows: it observes processes and
// turns their window notifications into process ids on a stream, reads a window's facts, lists
// a process's windows, finds the live window of a saved document or title, and puts windows
// back at saved frames.
//
// Its operations run one at a time, as on a serial queue; each request to the window system
// runs on a worker thread with a deadline of half a second, so a hung application never holds
// the GUI thread and never holds the client for long.
#include "storage/Log.h"

#include "sensing/AXWindowInfo.h"
#include "sensing/SerialGate.h"

#include "platform/Channel.h"
#include "platform/SerialWorker.h"
#include "platform/WindowSystem.h"

#include "ContextCore/WorkspaceSnapshot.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quenlot {

class AccessibilityClient final : public QObject {
public:
    using WindowElement = platform::WindowHandle;

    // Each request to the window system may take this long.
    static constexpr platform::Duration requestDeadline = 0.5;
    // Undelivered process ids kept for the one consumer.
    static constexpr std::size_t signalBuffer = 8;

    AccessibilityClient(platform::WindowSystem& windowSystem, platform::Scheduler& scheduler,
                        platform::SerialWorker::Mode mode = platform::SerialWorker::Mode::thread,
                        platform::Logger logger = Log::accessibility());
    ~AccessibilityClient() override;

    // Ends every operation in hand or waiting (they answer nothing), and answers nothing to
    // later ones at once. The owner calls it before anything those operations' callers use
    // goes away.
    void shutDown();

    // Process ids whose windows changed (focused or main window, a new window, the watched
    // title), from every observed process; the newest 8 undelivered are kept.
    platform::Channel<std::int32_t>& windowSignals() { return signals_; }

    platform::Task<> observe(std::int32_t pid);
    platform::Task<std::vector<AXWindowInfo>> windows(std::int32_t pid);
    // The saved windows (indices in `pending`) moved and sized onto their live matches; the
    // indices placed.
    platform::Task<std::set<std::size_t>> restoreFrames(std::int32_t pid, std::vector<WindowSnapshot> windows,
                                                        std::set<std::size_t> pending);
    // Title changes of this window become signals; one watched window per observed process.
    platform::Task<> watchTitle(WindowElement window, std::int32_t pid);
    // The process's windows that are not minimised, in its order.
    platform::Task<std::vector<WindowElement>> windowElements(std::int32_t pid);
    platform::Task<std::optional<WindowElement>> findWindow(std::int32_t pid, std::optional<Url> documentURL,
                                                            std::optional<std::string> title);
    platform::Task<AXWindowInfo> windowInfo(WindowElement window);
    // The focused window, else the main one, whose title is watched from now on.
    platform::Task<std::optional<AXWindowInfo>> focusedWindowInfo(std::int32_t pid);
    platform::Task<> stopObserving(std::int32_t pid);
    // Makes the window its application's main one and raises it (going back to a task); true
    // when it was raised.
    platform::Task<bool> raise(WindowElement window);

    bool isObserving(std::int32_t pid) const { return observers_.contains(pid); }
    std::optional<WindowElement> watchedWindow(std::int32_t pid) const;

private:
    // One job on the worker: `requests` requests to the window system, half a second each.
    template <class R>
    platform::Task<std::optional<R>> request(int requests, std::function<R(platform::WindowSystem&)> job);

    platform::Task<> watchTitleInTurn(WindowElement window, std::int32_t pid);
    platform::Task<std::vector<WindowElement>> windowElementsInTurn(std::int32_t pid);
    // With the manager's full-screen mark too when asked, in the same request.
    platform::Task<AXWindowInfo> windowInfoInTurn(WindowElement window, bool withFullScreen = false);
    platform::Task<std::vector<std::pair<WindowElement, AXWindowInfo>>> liveWindowsInTurn(std::int32_t pid);

    platform::WindowSystem& windowSystem_;
    platform::Logger logger_;
    platform::Channel<std::int32_t> signals_;
    std::set<std::int32_t> observers_;
    std::map<std::int32_t, WindowElement> watched_;
    // Operations still running when the client goes away end without touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SerialGate gate_;
    // Last, so it goes first: callers it leaves waiting resume while the rest still exists.
    platform::SerialWorker worker_;
};

} // namespace quenlot
