// Keeps a window that no window manager moves or stacks (override-redirect) where a panel over
// the desktop belongs: right above the topmost window the manager manages, top panels, docks and
// a full-screen window in front included, whatever the manager raises or maps later, and below
// the menus and tooltips over them.
#include "QtXcb.h"

#include "platform/linux/X11Panel.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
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
    // Restacking and mapping among the root's children.
    qtxcb::addEventMask(connection_, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    watch_ = std::make_unique<Watch>(*this);
    qGuiApp->installNativeEventFilter(watch_.get());
}

PanelStacking::~PanelStacking() {
    if (watch_ && qGuiApp) qGuiApp->removeNativeEventFilter(watch_.get());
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

std::optional<std::uint32_t> PanelStacking::siblingToGoAbove(std::span<const StackedWindow> stack,
                                                             std::uint32_t self) {
    const auto at = std::find_if(stack.begin(), stack.end(), [self](const StackedWindow& w) { return w.id == self; });
    if (at == stack.end()) return std::nullopt;
    const auto managed = [self](const StackedWindow& w) { return w.id != self && !w.overrideRedirect && w.viewable; };
    const auto topmost = std::find_if(stack.rbegin(), stack.rend(), managed);
    if (topmost == stack.rend()) return std::nullopt;
    // Right above it already, but for windows that do not show.
    const auto below = topmost.base();  // the element after the topmost managed window
    if (below <= at && std::none_of(below, at, [](const StackedWindow& w) { return w.viewable; })) return std::nullopt;
    return topmost->id;
}

void PanelStacking::restack() {
    if (!connection_ || !window_.handle() || !window_.isVisible()) return;
    const auto self = static_cast<xcb_window_t>(window_.winId());
    const auto children = topLevels(connection_, root_);
    // Every window's kind and state, asked all at once.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(children.size());
    for (const xcb_window_t window : children) cookies.push_back(xcb_get_window_attributes(connection_, window));
    std::vector<StackedWindow> stack;
    stack.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, cookies[i], nullptr));
        if (attributes)
            stack.push_back({children[i], attributes->override_redirect != 0,
                             attributes->map_state == XCB_MAP_STATE_VIEWABLE});
    }
    const auto sibling = siblingToGoAbove(stack, self);
    if (!sibling) return;
    const std::uint32_t values[2] = {*sibling, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, self, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection_);
}

} // namespace platform::x11
