#include "sensing/AccessibilityClient.h"

#include "sensing/UriText.h"

#include "ContextCore/SnapshotMatcher.h"

#include <cmath>

namespace quenlot {

namespace {

bool isFinite(const WindowFrame& f) {
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height);
}

std::vector<SnapshotMatcher::WindowDescription> descriptions(
    const std::vector<std::pair<AccessibilityClient::WindowElement, AXWindowInfo>>& live) {
    std::vector<SnapshotMatcher::WindowDescription> result;
    result.reserve(live.size());
    for (const auto& [element, info] : live) result.push_back({info.documentURL, info.title});
    return result;
}

using platform::WindowFacts;

AXWindowInfo infoFrom(const WindowFacts& facts) {
    AXWindowInfo info;
    info.title = facts.title;
    // Other applications write addresses as they like (spaces, accents): made a URI first.
    if (facts.document) info.documentURL = Url::parse(uriText(*facts.document));
    info.frame = facts.frame;
    info.isFullScreen = facts.isFullScreen;
    return info;
}

} // namespace

AccessibilityClient::AccessibilityClient(platform::WindowSystem& windowSystem, platform::Scheduler& scheduler,
                                         platform::SerialWorker::Mode mode, platform::Logger logger)
    : windowSystem_(windowSystem),
      logger_(std::move(logger)),
      signals_(scheduler, platform::Buffering::newest(signalBuffer)),
      gate_(scheduler),
      worker_("Quenlot.AccessibilityClient", scheduler, mode) {
    // Every notification of an observed process yields its pid, whatever it was about and
    // whether or not the process is in front: the consumer decides.
    connect(&windowSystem_, &platform::WindowSystem::windowChanged, this,
            [this](int pid) { signals_.send(static_cast<std::int32_t>(pid)); });
}

AccessibilityClient::~AccessibilityClient() {
    disconnect(&windowSystem_, nullptr, this, nullptr);
    shutDown();
}

void AccessibilityClient::shutDown() {
    alive_.reset();
    gate_.close();
    worker_.close();
}

template <class R>
platform::Task<std::optional<R>> AccessibilityClient::request(int requests,
                                                              std::function<R(platform::WindowSystem&)> job) {
    // Not once the client is going away: its worker may be gone already.
    if (requests <= 0 || !alive_) co_return std::nullopt;
    std::function<R()> bound = [&windowSystem = windowSystem_, job = std::move(job)] { return job(windowSystem); };
    auto call = worker_.call<R>(requestDeadline * requests, std::move(bound));
    auto answer = co_await call;
    co_return answer;
}

std::optional<AccessibilityClient::WindowElement> AccessibilityClient::watchedWindow(std::int32_t pid) const {
    auto it = watched_.find(pid);
    if (it == watched_.end()) return std::nullopt;
    return it->second;
}

platform::Task<> AccessibilityClient::observe(std::int32_t pid) {
    const std::weak_ptr<bool> alive = alive_;
    auto turn = co_await gate_.next();
    if (!turn || observers_.contains(pid)) co_return;
    auto asked = request<bool>(1, [pid](platform::WindowSystem& ws) { return ws.observe(pid); });
    const auto observed = co_await std::move(asked);
    if (alive.expired()) co_return;
    if (!observed.value_or(false)) {
        // Nothing is kept, so the next call tries again.
        logger_.error(LogText::observerCreateFailed, pid);
        co_return;
    }
    observers_.insert(pid);
}

platform::Task<> AccessibilityClient::stopObserving(std::int32_t pid) {
    const std::weak_ptr<bool> alive = alive_;
    auto turn = co_await gate_.next();
    if (!turn) co_return;
    watched_.erase(pid);
    if (observers_.erase(pid) == 0) co_return;
    auto asked = request<bool>(1, [pid](platform::WindowSystem& ws) {
        ws.stopObserving(pid);
        return true;
    });
    co_await std::move(asked);
}

platform::Task<> AccessibilityClient::watchTitle(WindowElement window, std::int32_t pid) {
    auto turn = co_await gate_.next();
    if (!turn) co_return;
    co_await watchTitleInTurn(window, pid);
}

platform::Task<> AccessibilityClient::watchTitleInTurn(WindowElement window, std::int32_t pid) {
    const std::weak_ptr<bool> alive = alive_;
    // Only an observed process has its title watched.
    if (!observers_.contains(pid)) co_return;
    const auto previous = watchedWindow(pid);
    if (previous == window) co_return;
    auto asked = request<bool>(previous ? 2 : 1, [pid, window, previous](platform::WindowSystem& ws) {
        if (previous) ws.unwatchTitle(pid, *previous);
        ws.watchTitle(pid, window);
        return true;
    });
    co_await std::move(asked);
    if (alive.expired()) co_return;
    watched_[pid] = window;
}

platform::Task<std::vector<AccessibilityClient::WindowElement>> AccessibilityClient::windowElements(std::int32_t pid) {
    auto turn = co_await gate_.next();
    if (!turn) co_return {};
    co_return co_await windowElementsInTurn(pid);
}

platform::Task<std::vector<AccessibilityClient::WindowElement>> AccessibilityClient::windowElementsInTurn(
    std::int32_t pid) {
    auto listing =
        request<std::vector<WindowElement>>(1, [pid](platform::WindowSystem& ws) { return ws.windows(pid); });
    const auto all = co_await std::move(listing);
    if (!all || all->empty()) co_return {};
    // One flag per window; a flag that cannot be read keeps its window.
    auto asked = request<std::vector<std::optional<bool>>>(static_cast<int>(all->size()),
                                                           [handles = *all](platform::WindowSystem& ws) {
                                                               std::vector<std::optional<bool>> flags;
                                                               flags.reserve(handles.size());
                                                               for (auto window : handles)
                                                                   flags.push_back(ws.isMinimized(window));
                                                               return flags;
                                                           });
    const auto minimised = co_await std::move(asked);
    std::vector<WindowElement> listed;
    for (std::size_t i = 0; i < all->size(); ++i) {
        const bool isMinimised = minimised && i < minimised->size() && (*minimised)[i] == true;
        if (!isMinimised) listed.push_back((*all)[i]);
    }
    co_return listed;
}

platform::Task<AXWindowInfo> AccessibilityClient::windowInfo(WindowElement window) {
    auto turn = co_await gate_.next();
    if (!turn) co_return {};
    co_return co_await windowInfoInTurn(window);
}

platform::Task<AXWindowInfo> AccessibilityClient::windowInfoInTurn(WindowElement window, bool withFullScreen) {
    // One trip to the worker for all of them: each trip costs two thread switches.
    auto asked = request<WindowFacts>(withFullScreen ? 5 : 4, [window, withFullScreen](platform::WindowSystem& ws) {
        return ws.facts(window, withFullScreen);
    });
    const auto facts = co_await std::move(asked);
    if (!facts) co_return AXWindowInfo{};
    co_return infoFrom(*facts);
}

platform::Task<std::vector<AXWindowInfo>> AccessibilityClient::windows(std::int32_t pid) {
    auto turn = co_await gate_.next();
    if (!turn) co_return {};
    auto live = co_await liveWindowsInTurn(pid);
    std::vector<AXWindowInfo> infos;
    for (auto& [element, info] : live) infos.push_back(std::move(info));
    co_return infos;
}

platform::Task<std::vector<std::pair<AccessibilityClient::WindowElement, AXWindowInfo>>>
AccessibilityClient::liveWindowsInTurn(std::int32_t pid) {
    const std::weak_ptr<bool> alive = alive_;
    std::vector<std::pair<WindowElement, AXWindowInfo>> live;
    const auto elements = co_await windowElementsInTurn(pid);
    for (auto element : elements) {
        if (alive.expired()) co_return {};
        auto info = co_await windowInfoInTurn(element);
        live.emplace_back(element, std::move(info));
    }
    co_return live;
}

platform::Task<std::optional<AXWindowInfo>> AccessibilityClient::focusedWindowInfo(std::int32_t pid) {
    const std::weak_ptr<bool> alive = alive_;
    auto turn = co_await gate_.next();
    if (!turn) co_return std::nullopt;
    // The window, and when it is the one whose title is already watched (the usual case: the
    // same window back in front) its facts too, in one trip to the worker.
    struct Found {
        std::optional<WindowElement> window;
        std::optional<WindowFacts> facts;
    };
    const auto watched = watchedWindow(pid);
    auto asked = request<Found>(7, [pid, watched](platform::WindowSystem& ws) {
        Found found{ws.focusedWindow(pid), std::nullopt};
        if (!found.window) found.window = ws.mainWindow(pid);
        if (found.window && found.window == watched) found.facts = ws.facts(*found.window, true);
        return found;
    });
    const auto found = co_await std::move(asked);
    if (!found || !found->window || alive.expired()) co_return std::nullopt;
    const auto window = found->window;
    if (found->facts) co_return infoFrom(*found->facts);
    co_await watchTitleInTurn(*window, pid);
    if (alive.expired()) co_return std::nullopt;
    // With whether it fills its screen by the manager's word: a maximized window's frame fills
    // a screen without panels just as well.
    auto info = co_await windowInfoInTurn(*window, true);
    if (alive.expired()) co_return std::nullopt;
    co_return info;
}

platform::Task<std::optional<AccessibilityClient::WindowElement>> AccessibilityClient::findWindow(
    std::int32_t pid, std::optional<Url> documentURL, std::optional<std::string> title) {
    auto turn = co_await gate_.next();
    if (!turn) co_return std::nullopt;
    const auto live = co_await liveWindowsInTurn(pid);
    const auto index = SnapshotMatcher::matchIndex(documentURL, title, descriptions(live));
    if (!index || *index >= live.size()) co_return std::nullopt;
    co_return live[*index].first;
}

platform::Task<std::set<std::size_t>> AccessibilityClient::restoreFrames(std::int32_t pid,
                                                                         std::vector<WindowSnapshot> windows,
                                                                         std::set<std::size_t> pending) {
    const std::weak_ptr<bool> alive = alive_;
    auto turn = co_await gate_.next();
    if (!turn) co_return {};
    std::set<std::size_t> placed;
    if (pending.empty()) co_return placed;
    const auto live = co_await liveWindowsInTurn(pid);
    std::vector<SnapshotMatcher::WindowDescription> saved;
    saved.reserve(windows.size());
    for (const auto& window : windows) saved.push_back({window.documentURL, window.title});

    for (const auto& [savedIndex, liveIndex] : SnapshotMatcher::match(saved, descriptions(live))) {
        if (alive.expired()) co_return {};
        if (!pending.contains(savedIndex) || savedIndex >= windows.size() || liveIndex >= live.size()) continue;
        const auto frame = windows[savedIndex].frame;
        // A frame that is no point and size on screen cannot be asked for.
        if (!isFinite(frame)) continue;
        const auto element = live[liveIndex].first;
        const platform::Point origin{frame.x, frame.y};
        const platform::Size size{frame.width, frame.height};
        // Size, position, size again: the second size sticks once the window is where it may
        // grow. Only the position's answer counts.
        auto asked = request<bool>(3, [element, origin, size](platform::WindowSystem& ws) {
            ws.setSize(element, size);
            const bool moved = ws.setPosition(element, origin);
            ws.setSize(element, size);
            return moved;
        });
        const auto positioned = co_await std::move(asked);
        if (positioned.value_or(false)) placed.insert(savedIndex);
    }
    co_return placed;
}

platform::Task<bool> AccessibilityClient::raise(WindowElement window) {
    auto turn = co_await gate_.next();
    if (!turn) co_return false;
    auto asked = request<bool>(2, [window](platform::WindowSystem& ws) {
        ws.setMain(window);
        return ws.raise(window) == 0;
    });
    const auto raised = co_await std::move(asked);
    co_return raised.value_or(false);
}

} // namespace quenlot
