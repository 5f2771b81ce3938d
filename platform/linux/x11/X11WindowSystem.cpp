// Other applications' windows on X11, through the window manager's EWMH properties and
// requests; change notifications from the event thread's property changes.
#include "Connection.h"

#include <QMetaObject>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace platform::x11 {

namespace {

// _NET_MOVERESIZE_WINDOW: the gravity, which of x, y, width and height are given, and the source
// (2: a pager or taskbar acting for the user, which managers obey without focus-stealing checks).
constexpr std::uint32_t northWestGravity = 1;
constexpr std::uint32_t givesX = 1u << 8;
constexpr std::uint32_t givesY = 1u << 9;
constexpr std::uint32_t givesWidth = 1u << 10;
constexpr std::uint32_t givesHeight = 1u << 11;
constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t sourceShift = 12;

// Error codes of `raise`.
constexpr int noSuchWindow = 1;
constexpr int noConnection = 2;

struct Extents {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
};

class WindowSystemX11 final : public X11WindowSystem, private DesktopListener {
public:
    explicit WindowSystemX11(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
        connection_->addListener(this);
    }
    ~WindowSystemX11() override {
        connection_->removeListener(this);
        std::lock_guard lock(mutex_);
        for (const auto& [pid, window] : watched_) connection_->unwatchProperties(window);
    }

    void setDocumentSource(DocumentSource source) override {
        std::lock_guard lock(mutex_);
        documentSource_ = std::move(source);
    }

    std::vector<WindowHandle> windows(std::int32_t pid) const override {
        std::vector<xcb_window_t> own;
        for (const auto& client : connection_->state().clients) {
            if (client.pid == pid) own.push_back(client.window);
        }
        if (own.empty()) return {};
        // The application's own windows: not its toolbars, menus or splash screens, nor what
        // asks to stay off the taskbar. A window whose marks cannot be read is kept.
        ReplyBudget budget;
        const auto flags = connection_->flags(own, budget);
        std::vector<WindowHandle> result;
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (flags[i] && (!flags[i]->normal || flags[i]->skipTaskbar)) continue;
            result.push_back(own[i]);
        }
        return result;
    }

    std::optional<bool> isMinimized(WindowHandle window) const override {
        ReplyBudget budget;
        const auto flags = connection_->flags(connection_->requestFlags(xid(window)), budget);
        if (!flags) return std::nullopt;
        return flags->minimized;
    }

    // Only the manager's own mark counts: without it, callers judge by the window's frame.
    std::optional<bool> isFullScreen(WindowHandle window) const override {
        ReplyBudget budget;
        if (connection_->managerMarksFullScreen(budget) != true) return std::nullopt;
        const auto flags = connection_->flags(connection_->requestFlags(xid(window)), budget);
        if (!flags) return std::nullopt;
        return flags->fullScreen;
    }

    std::optional<std::string> title(WindowHandle window) const override {
        ReplyBudget budget;
        return connection_->title(xid(window), budget);
    }

    std::optional<std::string> document(WindowHandle window) const override {
        DocumentSource source;
        {
            std::lock_guard lock(mutex_);
            source = documentSource_;
        }
        if (!source) return std::nullopt;
        ReplyBudget budget;
        const auto pid = connection_->pidOf(xid(window), budget);
        return source(window, pid, connection_->title(xid(window), budget));
    }

    std::optional<Point> position(WindowHandle window) const override {
        const auto f = frame(window);
        if (!f) return std::nullopt;
        return f->origin();
    }

    std::optional<Size> size(WindowHandle window) const override {
        const auto f = frame(window);
        if (!f) return std::nullopt;
        return f->size();
    }

    std::optional<Rect> frame(WindowHandle window) const override {
        ReplyBudget budget;
        return outerFrame(requestFrame(xid(window)), budget);
    }

    // Every question asked before any answer is awaited: one wait for the server in all.
    WindowFacts facts(WindowHandle window, bool withFullScreen) const override {
        const auto w = xid(window);
        DocumentSource source;
        {
            std::lock_guard lock(mutex_);
            source = documentSource_;
        }
        ReplyBudget budget;
        // Both known already, once the window has been in front before.
        const bool askState = withFullScreen && connection_->managerMarksFullScreen(budget) == true;
        const auto pid = source ? connection_->pidOf(w, budget) : 0;
        const auto titleAsked = connection_->requestTitle(w);
        const auto frameAsked = requestFrame(w);
        std::optional<Connection::FlagsRequest> flagsAsked;
        if (askState) flagsAsked = connection_->requestFlags(w);
        WindowFacts facts;
        facts.title = connection_->title(titleAsked, budget);
        facts.frame = outerFrame(frameAsked, budget);
        if (flagsAsked) {
            if (const auto flags = connection_->flags(*flagsAsked, budget)) facts.isFullScreen = flags->fullScreen;
        }
        if (source) facts.document = source(window, pid, facts.title);
        return facts;
    }

    // The active window when it is the process's, else the one it had active last.
    std::optional<WindowHandle> focusedWindow(std::int32_t pid) const override {
        const auto state = connection_->state();
        if (state.active != XCB_NONE && state.activePid == pid) return state.active;
        const ClientWindow* latest = nullptr;
        for (const auto& client : state.clients) {
            if (client.pid == pid && client.lastActive > 0 && (!latest || client.lastActive > latest->lastActive)) {
                latest = &client;
            }
        }
        if (!latest) return std::nullopt;
        return latest->window;
    }

    // The process's front window that is not minimised: the one it had active last, else the
    // highest in the stacking order.
    std::optional<WindowHandle> mainWindow(std::int32_t pid) const override {
        const auto state = connection_->state();
        std::vector<ClientWindow> own;
        for (const auto& client : state.clients) {
            if (client.pid == pid) own.push_back(client);
        }
        if (own.empty()) return std::nullopt;
        std::map<WindowHandle, std::size_t> depth;  // 0 for the topmost; unstacked ones go under all
        const auto stacking = stackingOrder();
        for (std::size_t i = 0; i < stacking.size(); ++i) depth.emplace(stacking[i], i);
        const auto depthOf = [&](xcb_window_t window) {
            const auto found = depth.find(window);
            return found == depth.end() ? stacking.size() : found->second;
        };
        std::stable_sort(own.begin(), own.end(), [&](const ClientWindow& a, const ClientWindow& b) {
            if (a.lastActive != b.lastActive) return a.lastActive > b.lastActive;
            return depthOf(a.window) < depthOf(b.window);
        });
        ReplyBudget budget;
        std::vector<xcb_window_t> ordered;
        for (const auto& client : own) ordered.push_back(client.window);
        const auto flags = connection_->flags(ordered, budget);
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            if (flags[i] && !flags[i]->minimized) return ordered[i];
        }
        return std::nullopt;
    }

    std::vector<WindowHandle> stackingOrder() const override {
        ReplyBudget budget;
        const auto stacking = connection_->property(connection_->root(), connection_->atoms().netClientListStacking,
                                                    budget, XCB_ATOM_WINDOW);
        if (!stacking || stacking->format != 32) return {};
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(stacking.get()));
        const auto count = std::size_t(xcb_get_property_value_length(stacking.get())) / 4;
        std::vector<WindowHandle> topmostFirst;
        topmostFirst.reserve(count);
        for (std::size_t i = count; i > 0; --i) topmostFirst.push_back(ids[i - 1]);  // listed bottom to top
        return topmostFirst;
    }

    bool setPosition(WindowHandle window, Point origin) override {
        ReplyBudget budget;
        if (!connection_->exists(xid(window), budget)) return false;
        // North-west gravity: the position is that of the frame's outer corner.
        connection_->sendToManager(xid(window), connection_->atoms().netMoveResizeWindow,
                                   {northWestGravity | givesX | givesY | (sourcePager << sourceShift),
                                    coordinate(origin.x), coordinate(origin.y), 0, 0});
        return true;
    }

    bool setSize(WindowHandle window, Size size) override {
        ReplyBudget budget;
        if (!connection_->exists(xid(window), budget)) return false;
        // The size asked for is the outer frame's; the manager is told the client's.
        const auto extents = frameExtents(xid(window), budget);
        const auto width = std::max(1.0, std::round(size.width) - extents.left - extents.right);
        const auto height = std::max(1.0, std::round(size.height) - extents.top - extents.bottom);
        connection_->sendToManager(xid(window), connection_->atoms().netMoveResizeWindow,
                                   {northWestGravity | givesWidth | givesHeight | (sourcePager << sourceShift), 0, 0,
                                    static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
        return true;
    }

    bool setMain(WindowHandle window) override { return raise(window) == 0; }

    int raise(WindowHandle window) override {
        if (connection_->isBroken()) return noConnection;
        ReplyBudget budget;
        // A server too busy to answer in time is no sign that the window went: ask all the same
        // (the manager drops a request for a window that is no more).
        if (!connection_->exists(xid(window), budget) && !budget.ranOut()) return noSuchWindow;
        connection_->sendToManager(xid(window), connection_->atoms().netActiveWindow,
                                   {sourcePager, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
        return 0;
    }

    bool observe(std::int32_t pid) override {
        if (connection_->isBroken()) return false;
        std::lock_guard lock(mutex_);
        observed_.insert(pid);
        return true;
    }

    void stopObserving(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        observed_.erase(pid);
        if (auto it = watched_.find(pid); it != watched_.end()) {
            connection_->unwatchProperties(it->second);
            watched_.erase(it);
        }
    }

    void watchTitle(std::int32_t pid, WindowHandle window) override {
        std::lock_guard lock(mutex_);
        // A title is watched only for an observed process, and one window per process.
        if (!observed_.contains(pid)) return;
        auto it = watched_.find(pid);
        if (it != watched_.end() && it->second == xid(window)) return;
        if (it != watched_.end()) connection_->unwatchProperties(it->second);
        connection_->watchProperties(xid(window));
        watched_[pid] = xid(window);
    }

    void unwatchTitle(std::int32_t pid, WindowHandle window) override {
        std::lock_guard lock(mutex_);
        auto it = watched_.find(pid);
        if (it == watched_.end() || it->second != xid(window)) return;
        connection_->unwatchProperties(it->second);
        watched_.erase(it);
    }

private:
    static xcb_window_t xid(WindowHandle window) { return static_cast<xcb_window_t>(window); }
    static std::uint32_t coordinate(double value) {
        // Negative positions (a screen to the left) travel as their two's complement.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value)));
    }

    Extents frameExtents(xcb_window_t window, ReplyBudget& budget) const {
        return extentsOf(connection_->property(window, connection_->atoms().netFrameExtents, budget, XCB_ATOM_CARDINAL));
    }
    static Extents extentsOf(const Reply<xcb_get_property_reply_t>& reply) {
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) return {};
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {v[0], v[1], v[2], v[3]};
    }

    // The outer frame in root coordinates: the client's place, widened by the manager's
    // decorations.
    struct FrameRequest {
        xcb_translate_coordinates_cookie_t translate;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t extents;
    };
    FrameRequest requestFrame(xcb_window_t window) const {
        auto* c = connection_->xcb();
        return {xcb_translate_coordinates(c, window, connection_->root(), 0, 0), xcb_get_geometry(c, window),
                connection_->requestProperty(window, connection_->atoms().netFrameExtents, XCB_ATOM_CARDINAL, 4)};
    }
    std::optional<Rect> outerFrame(const FrameRequest& asked, ReplyBudget& budget) const {
        auto translated = connection_->reply<xcb_translate_coordinates_reply_t>(asked.translate, budget);
        auto geometry = connection_->reply<xcb_get_geometry_reply_t>(asked.geometry, budget);
        const auto extents = extentsOf(connection_->reply<xcb_get_property_reply_t>(asked.extents, budget));
        if (!translated || !geometry) return std::nullopt;
        return Rect{double(translated->dst_x) - extents.left, double(translated->dst_y) - extents.top,
                    double(geometry->width) + extents.left + extents.right,
                    double(geometry->height) + extents.top + extents.bottom};
    }

    void post(std::int32_t pid) {
        QMetaObject::invokeMethod(this, [this, pid] { Q_EMIT windowChanged(pid); }, Qt::QueuedConnection);
    }
    bool isObserved(std::int32_t pid) {
        std::lock_guard lock(mutex_);
        return observed_.contains(pid);
    }

    // ---- events (event thread) ----------------------------------------------------------------
    void activeWindowChanged(xcb_window_t /*window*/, std::int32_t pid, std::int32_t previousPid) override {
        // A move to another process is the workspace's news (its application was activated);
        // told here too, it would only make the listener look at the front a second time.
        if (pid == previousPid && isObserved(pid)) post(pid);
    }
    void clientAdded(xcb_window_t /*window*/, std::int32_t pid) override {
        if (isObserved(pid)) post(pid);
    }
    void clientRemoved(xcb_window_t window, std::int32_t pid, bool /*lastOfProcess*/) override {
        // The connection has dropped the window's watch with the window itself.
        std::lock_guard lock(mutex_);
        if (auto it = watched_.find(pid); it != watched_.end() && it->second == window) watched_.erase(it);
    }
    void propertyChanged(xcb_window_t window, xcb_atom_t property) override {
        if (property != connection_->atoms().netWmName && property != XCB_ATOM_WM_NAME) return;
        std::optional<std::int32_t> pid;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [p, w] : watched_) {
                if (w == window) pid = p;
            }
        }
        if (pid) post(*pid);
    }

    std::shared_ptr<Connection> connection_;
    mutable std::mutex mutex_;
    DocumentSource documentSource_;
    std::set<std::int32_t> observed_;
    std::map<std::int32_t, xcb_window_t> watched_;  // per process, the one window whose title is watched
};

} // namespace

std::unique_ptr<X11WindowSystem> makeWindowSystem(std::shared_ptr<Connection> connection) {
    return std::make_unique<WindowSystemX11>(std::move(connection));
}

} // namespace platform::x11
