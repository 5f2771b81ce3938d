#include "platform/linux/X11Panel.h"

#include "QtXcb.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::x11 {

namespace {

using qtxcb::atom;
using qtxcb::connection;
using qtxcb::defaultRoot;
using qtxcb::Reply;

// The atoms of an ATOM-list property; empty when it is missing or unreadable.
std::vector<xcb_atom_t> atomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, bool* readable = nullptr) {
    // A window that is gone answers with an error, taken here so that it is not reported.
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), &error));
    std::free(error);
    if (readable) *readable = reply != nullptr;
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

bool isMapped(xcb_connection_t* c, xcb_window_t window) {
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, defaultRoot(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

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

void makePanel(QWindow& window) {
    auto* c = connection();
    if (!c || !window.handle()) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 4> wanted{atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY"),
                                           atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    const xcb_atom_t netWmDesktop = atom(c, "_NET_WM_DESKTOP");
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    if (!isMapped(c, w)) {
        // Qt merges its own states into what is there when it maps the window.
        auto states = atomList(c, w, netWmState);
        for (const auto a : wanted)
            if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmState, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    } else {
        constexpr std::uint32_t add = 1;
        constexpr std::uint32_t fromApplication = 1;
        sendToRoot(c, w, netWmState, {add, wanted[0], wanted[1], fromApplication, 0});
        sendToRoot(c, w, netWmState, {add, wanted[2], wanted[3], fromApplication, 0});
        sendToRoot(c, w, netWmDesktop, {allDesktops, fromApplication, 0, 0, 0});
    }

    // Motif hints: the functions flag with no function allowed (no move, no resize), and no
    // decorations. Qt writes these hints too, with moving allowed, whenever the flags change.
    constexpr std::uint32_t functionsFlag = 1;
    constexpr std::uint32_t decorationsFlag = 2;
    const std::array<std::uint32_t, 5> motif{functionsFlag | decorationsFlag, 0, 0, 0, 0};
    const xcb_atom_t motifHints = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motifHints, motifHints, 32, motif.size(), motif.data());
    xcb_flush(c);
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

void stackAboveOwner(QWindow& window, std::optional<WindowHandle> owner) {
    auto* c = connection();
    if (!c || !window.handle()) return;
    const auto w = static_cast<xcb_window_t>(window.winId());
    xcb_window_t value = XCB_WINDOW_NONE;
    if (owner) value = static_cast<xcb_window_t>(*owner);
    if (!owner) {
        // What Qt writes for a tool window without a parent: its client leader.
        const Reply<xcb_get_property_reply_t> leader(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom(c, "WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (leader && leader->format == 32 && xcb_get_property_value_length(leader.get()) >= 4) {
            value = *static_cast<const xcb_window_t*>(xcb_get_property_value(leader.get()));
        }
    }
    if (value == XCB_WINDOW_NONE) {
        xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &value);
    }
    xcb_flush(c);
}

std::optional<bool> readFullScreenState(WindowHandle window) {
    auto* c = connection();
    if (!c || window == 0) return std::nullopt;
    const xcb_atom_t fullScreen = atom(c, "_NET_WM_STATE_FULLSCREEN");
    const auto supported = atomList(c, defaultRoot(c), atom(c, "_NET_SUPPORTED"));
    if (std::find(supported.begin(), supported.end(), fullScreen) == supported.end()) return std::nullopt;
    bool readable = false;
    const auto states = atomList(c, static_cast<xcb_window_t>(window), atom(c, "_NET_WM_STATE"), &readable);
    if (!readable) return std::nullopt;
    return std::find(states.begin(), states.end(), fullScreen) != states.end();
}

} // namespace platform::x11
