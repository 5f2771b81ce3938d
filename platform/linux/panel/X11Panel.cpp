#include "platform/linux/X11Panel.h"

#include "QtXcb.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::x11 {

namespace {

using qtxcb::atom;
using qtxcb::connection;
using qtxcb::Reply;

// Device pixels, grown outward so that no part of a fractional rectangle is lost.
std::vector<xcb_rectangle_t> rectangles(const QRegion& region, qreal scale) {
    std::vector<xcb_rectangle_t> result;
    for (const QRect& r : region) {
        const auto left = static_cast<int>(std::floor(r.x() * scale));
        const auto top = static_cast<int>(std::floor(r.y() * scale));
        const auto right = static_cast<int>(std::ceil((r.x() + r.width()) * scale));
        const auto bottom = static_cast<int>(std::ceil((r.y() + r.height()) * scale));
        if (right <= left || bottom <= top) continue;
        result.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                          static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top)});
    }
    return result;
}

bool hasShape(xcb_connection_t* c) {
    const auto* extension = xcb_get_extension_data(c, &xcb_shape_id);
    return extension && extension->present;
}

void setShape(QWindow& window, xcb_shape_kind_t kind, const QRegion& region) {
    auto* c = connection();
    if (!c || !window.handle() || !hasShape(c)) return;
    const auto rects = rectangles(region, window.devicePixelRatio());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, static_cast<xcb_window_t>(window.winId()),
                         0, 0, static_cast<std::uint32_t>(rects.size()), rects.data());
    xcb_flush(c);
}

} // namespace

bool available() { return connection() != nullptr; }

bool compositorRunning() {
    auto* c = connection();
    if (!c) return false;
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "_NET_WM_CM_S0")), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void setInputRegion(QWindow& window, const QRegion& region) { setShape(window, XCB_SHAPE_SK_INPUT, region); }

void setVisibleRegion(QWindow& window, const std::optional<QRegion>& region) {
    if (region) {
        setShape(window, XCB_SHAPE_SK_BOUNDING, *region);
        return;
    }
    auto* c = connection();
    if (!c || !window.handle() || !hasShape(c)) return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window.winId()), 0, 0,
                   XCB_PIXMAP_NONE);
    xcb_flush(c);
}

void takeInputFocus(QWindow& window) {
    auto* c = connection();
    if (!c || !window.handle()) return;
    // The current time: a time Qt saw earlier may be older than the manager's last focus change,
    // and the server ignores such a request.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace platform::x11
