// Keeps a window that no window manager moves or stacks (override-redirect) where a panel over
// the desktop belongs: right above the topmost window the manager manages or bar it does not,
// top panels, docks and a full-screen window in front included, whatever the manager raises or
// anyone maps later, and below the menus and tooltips over them.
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
#include <utility>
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
    windowTypeAtom_ = atom(connection_, "_NET_WM_WINDOW_TYPE");
    dockAtom_ = atom(connection_, "_NET_WM_WINDOW_TYPE_DOCK");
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
    // Unmanaged windows count too: a bar of that kind is mapped or raised over the panel with no
    // manager restacking anything. Which windows the panel goes above is settled by restack().
    switch (event->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // Its own moves change nothing, and neither do those of menus, tooltips or a dragged
        // icon, which move often: of the unmanaged windows only the bars already seen count.
        if (notify->event != root_ || notify->window == self) return;
        if (notify->override_redirect && !unmanagedDocks_.contains(notify->window)) return;
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (notify->event != root_ || notify->window == self) return;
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
    const auto bar = [self](const StackedWindow& w) {
        return w.id != self && w.viewable && (!w.overrideRedirect || w.dock);
    };
    const auto topmost = std::find_if(stack.rbegin(), stack.rend(), bar);
    if (topmost == stack.rend()) return std::nullopt;
    // Right above it already, but for windows that do not show.
    const auto below = topmost.base();  // the element after the topmost bar or managed window
    if (below <= at && std::none_of(below, at, [](const StackedWindow& w) { return w.viewable; })) return std::nullopt;
    return topmost->id;
}

void PanelStacking::markDocks(std::vector<StackedWindow>& stack) {
    // Only unmanaged windows that show can be bars the manager left alone; their types all at once.
    std::vector<std::pair<StackedWindow*, xcb_get_property_cookie_t>> asked;
    for (auto& window : stack) {
        if (window.overrideRedirect && window.viewable)
            asked.emplace_back(&window, xcb_get_property(connection_, 0, window.id, windowTypeAtom_, XCB_ATOM_ATOM, 0, 16));
    }
    for (const auto& [window, cookie] : asked) {
        const Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(connection_, cookie, nullptr));
        if (!type || type->format != 32) continue;
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
        const auto count = static_cast<std::size_t>(xcb_get_property_value_length(type.get())) / sizeof(xcb_atom_t);
        window->dock = std::find(types, types + count, dockAtom_) != types + count;
    }
    unmanagedDocks_.clear();
    for (const auto& window : stack) {
        if (window.dock) unmanagedDocks_.insert(window.id);
    }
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
    markDocks(stack);
    const auto sibling = siblingToGoAbove(stack, self);
    if (!sibling) return;
    const std::uint32_t values[2] = {*sibling, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, self, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection_);
}

} // namespace platform::x11
