// Keeps a window that no window manager moves or stacks (override-redirect) where a panel over
// the desktop belongs: right above the topmost window the manager manages, top panels and docks
// included, whatever the manager raises later; below the active full-screen window unless told
// to cover that one too.
#include "QtXcb.h"

#include "platform/linux/X11Panel.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform::x11 {

namespace {

using qtxcb::atom;
using qtxcb::connection;
using qtxcb::defaultRoot;
using qtxcb::Reply;

// The root's children, bottom to top.
std::vector<xcb_window_t> topLevels(xcb_connection_t* c, xcb_window_t root) {
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return {};
    const auto* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The root's child that holds `window`: the manager's frame around a client, or the window.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == root) return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

class PanelStacking::Watch final : public QAbstractNativeEventFilter {
public:
    explicit Watch(PanelStacking& owner) : owner_(owner) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        owner_.noticed(message);
        return false;
    }

private:
    PanelStacking& owner_;
};

PanelStacking::PanelStacking(QWindow& window) : window_(window), connection_(connection()) {
    if (!connection_) return;
    root_ = defaultRoot(connection_);
    activeAtom_ = atom(connection_, "_NET_ACTIVE_WINDOW");
    // Restacking and mapping among the root's children, and the active window.
    qtxcb::addEventMask(connection_, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    watch_ = std::make_unique<Watch>(*this);
    qGuiApp->installNativeEventFilter(watch_.get());
}

PanelStacking::~PanelStacking() {
    if (watch_ && qGuiApp) qGuiApp->removeNativeEventFilter(watch_.get());
}

void PanelStacking::setCoversFullScreen(std::optional<WindowHandle> window) {
    if (window == coversFullScreen_) return;
    coversFullScreen_ = window;
    restack();
}

void PanelStacking::noticed(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto self = static_cast<xcb_window_t>(window_.winId());
    switch (event->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // Menus and tooltips stay above the panel, and its own moves change nothing.
        if (notify->event != root_ || notify->override_redirect || notify->window == self) return;
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (notify->event != root_ || notify->override_redirect || notify->window == self) return;
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != root_ || notify->atom != activeAtom_) return;
        break;
    }
    default:
        return;
    }
    // A window manager restacks in bursts: one look after the burst, outside Qt's handling.
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        &window_,
        [self = QPointer<QWindow>(&window_), this] {
            if (!self) return;
            pending_ = false;
            restack();
        },
        Qt::QueuedConnection);
}

std::optional<WindowHandle> PanelStacking::fullScreenInFront() const {
    const xcb_window_t active = qtxcb::activeWindow(connection_, root_, activeAtom_);
    if (active == XCB_WINDOW_NONE || active == static_cast<xcb_window_t>(window_.winId())) return std::nullopt;
    if (coversFullScreen_ && *coversFullScreen_ == active) return std::nullopt;
    if (readFullScreenState(active) != true) return std::nullopt;
    return active;
}

void PanelStacking::restack() {
    if (!connection_ || !window_.handle() || !window_.isVisible()) return;
    const auto self = static_cast<xcb_window_t>(window_.winId());
    const auto stack = topLevels(connection_, root_);
    std::size_t at = 0;
    while (at < stack.size() && stack[at] != self) ++at;
    if (at == stack.size()) return;

    std::uint32_t values[2] = {XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE};
    if (const auto fullScreen = fullScreenInFront()) {
        // The idle panel does not cover a film: right below its frame.
        const xcb_window_t frame = topLevelOf(connection_, root_, static_cast<xcb_window_t>(*fullScreen));
        std::size_t frameAt = 0;
        while (frameAt < stack.size() && stack[frameAt] != frame) ++frameAt;
        if (frameAt == stack.size() || at < frameAt) return;
        values[0] = frame;
        values[1] = XCB_STACK_MODE_BELOW;
    } else {
        // The managed windows above the panel, asked all at once.
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (std::size_t i = at + 1; i < stack.size(); ++i)
            cookies.push_back(xcb_get_window_attributes(connection_, stack[i]));
        xcb_window_t topmost = XCB_WINDOW_NONE;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(connection_, cookies[i], nullptr));
            if (attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                topmost = stack[at + 1 + i];
        }
        if (topmost == XCB_WINDOW_NONE) return;
        values[0] = topmost;
    }
    xcb_configure_window(connection_, self, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection_);
}

} // namespace platform::x11
