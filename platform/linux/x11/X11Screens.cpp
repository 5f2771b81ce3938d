// The screens on X11: RandR's monitors (or its outputs on servers before RandR 1.5), the work
// area the manager leaves free of panels, and the pointer from XInput 2 raw motion.
#include "Connection.h"
#include "Edid.h"
#include "PropertyText.h"
#include "Struts.h"

#include <QMetaObject>

#include <xcb/randr.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform::x11 {

namespace {

constexpr std::string_view builtInPrefixes[] = {"eDP", "LVDS", "DSI"};

bool isBuiltInOutput(std::string_view name) {
    return std::any_of(std::begin(builtInPrefixes), std::end(builtInPrefixes),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

Rect intersection(const Rect& a, const Rect& b) {
    const double x = std::max(a.minX(), b.minX());
    const double y = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (right <= x || bottom <= y) return {};
    return {x, y, right - x, bottom - y};
}

struct Output {
    std::string name;
    std::optional<EdidIdentity> edid;
};

// A screen as RandR describes it, before it becomes a ScreenInfo.
struct Monitor {
    std::string name;
    bool primary = false;
    Rect frame;
    std::vector<xcb_randr_output_t> outputs;
};

class X11Screens final : public Screens, private DesktopListener {
public:
    explicit X11Screens(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
        connection_->addListener(this);
    }
    ~X11Screens() override {
        connection_->removeListener(this);
        if (tracking_) connection_->setPointerTracking(false);
    }

    // The model asks every second; the layout is read again only after the server says it
    // changed (RandR, the work area, a window coming or going), so a quiet desktop costs no
    // round trips.
    std::vector<ScreenInfo> screens() const override {
        std::lock_guard lock(cacheMutex_);
        if (cached_ && !stale_.exchange(false)) return *cached_;
        ReplyBudget budget;
        auto result = readScreens(budget);
        if (budget.ranOut()) {
            cached_.reset();
        } else {
            cached_ = result;
        }
        return result;
    }

    Point pointerPosition() const override {
        ReplyBudget budget;
        return connection_->pointer(budget).value_or(Point{});
    }

    void startPointerTracking() override {
        tracking_ = true;
        connection_->setPointerTracking(true);
    }
    void stopPointerTracking() override {
        tracking_ = false;
        connection_->setPointerTracking(false);
    }

private:
    std::vector<ScreenInfo> readScreens(ReplyBudget& budget) const {
        auto monitors = connection_->hasMonitors() ? fromMonitors(budget) : fromOutputs(budget);
        const auto desktop = desktopSize(budget);
        if (monitors.empty()) monitors = fromRoot(desktop);
        // The primary first; the others as the server lists them.
        std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
        const auto struts = this->struts(desktop, budget);
        // The manager's work area is one rectangle for all screens together: it is exact only
        // for one screen, where it also counts panels that are not windows of their own.
        const auto area = monitors.size() == 1 ? workArea(budget) : std::nullopt;

        std::vector<ScreenInfo> result;
        for (const auto& monitor : monitors) {
            ScreenInfo screen;
            screen.frame = monitor.frame;
            auto visible = withoutStruts(monitor.frame, struts, desktop);
            if (area && !intersection(visible, *area).isEmpty()) visible = intersection(visible, *area);
            screen.visibleFrame = visible;
            std::optional<EdidIdentity> edid;
            screen.isBuiltIn = isBuiltInOutput(monitor.name);
            for (auto id : monitor.outputs) {
                const auto output = describe(id, budget);
                if (!output) continue;
                if (isBuiltInOutput(output->name)) screen.isBuiltIn = true;
                if (!edid) edid = output->edid;
            }
            // The monitor's name is its output's, or the one a user gave it; with the display's
            // own identity it stays the same on another port.
            screen.id = edid ? monitor.name + "/" + edidKey(*edid) : monitor.name;
            screen.name = edid && edid->name ? *edid->name : monitor.name;
            result.push_back(std::move(screen));
        }
        return result;
    }

    std::vector<Monitor> fromMonitors(ReplyBudget& budget) const {
        auto* c = connection_->xcb();
        auto reply = connection_->reply<xcb_randr_get_monitors_reply_t>(xcb_randr_get_monitors(c, connection_->root(), 1), budget);
        if (!reply) return {};
        std::vector<Monitor> monitors;
        std::vector<xcb_get_atom_name_cookie_t> names;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
            const auto* info = it.data;
            Monitor m;
            m.primary = info->primary != 0;
            m.frame = {double(info->x), double(info->y), double(info->width), double(info->height)};
            const auto* outputs = xcb_randr_monitor_info_outputs(info);
            m.outputs.assign(outputs, outputs + xcb_randr_monitor_info_outputs_length(info));
            monitors.push_back(std::move(m));
            names.push_back(xcb_get_atom_name(c, info->name));
        }
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (auto name = connection_->reply<xcb_get_atom_name_reply_t>(names[i], budget)) {
                monitors[i].name = decodePropertyText(
                    {xcb_get_atom_name_name(name.get()), std::size_t(xcb_get_atom_name_name_length(name.get()))},
                    PropertyEncoding::latin1);
            }
        }
        return monitors;
    }

    // Servers before RandR 1.5: every lit output is a screen.
    std::vector<Monitor> fromOutputs(ReplyBudget& budget) const {
        if (!connection_->randrFirstEvent()) return {};
        auto* c = connection_->xcb();
        const auto root = connection_->root();
        const auto resourcesCookie = xcb_randr_get_screen_resources_current(c, root);
        const auto primaryCookie = xcb_randr_get_output_primary(c, root);
        auto resources = connection_->reply<xcb_randr_get_screen_resources_current_reply_t>(resourcesCookie, budget);
        auto primary = connection_->reply<xcb_randr_get_output_primary_reply_t>(primaryCookie, budget);
        if (!resources) return {};
        const auto* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
        const auto count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        std::vector<Monitor> monitors;
        for (int i = 0; i < count; ++i) {
            auto info = connection_->reply<xcb_randr_get_output_info_reply_t>(
                xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), budget);
            if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE) continue;
            auto crtc = connection_->reply<xcb_randr_get_crtc_info_reply_t>(
                xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp), budget);
            if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
            Monitor m;
            m.name = decodePropertyText({reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                         std::size_t(xcb_randr_get_output_info_name_length(info.get()))},
                                        PropertyEncoding::latin1);
            m.primary = primary && primary->output == outputs[i];
            m.frame = {double(crtc->x), double(crtc->y), double(crtc->width), double(crtc->height)};
            m.outputs = {outputs[i]};
            monitors.push_back(std::move(m));
        }
        return monitors;
    }

    // Without RandR, or with every output off, the root window is the one screen, at its size
    // now: RandR may have changed it since the connection's setup (undocking turns the outputs
    // off and shrinks the root for a moment).
    std::vector<Monitor> fromRoot(Size current) const {
        if (current.width > 0 && current.height > 0) return {Monitor{"screen", true, {0, 0, current.width, current.height}, {}}};
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_->xcb()));
        for (; screens.rem; xcb_screen_next(&screens)) {
            if (screens.data->root != connection_->root()) continue;
            return {Monitor{"screen", true, {0, 0, double(screens.data->width_in_pixels), double(screens.data->height_in_pixels)}, {}}};
        }
        return {};
    }

    std::optional<Output> describe(xcb_randr_output_t id, ReplyBudget& budget) const {
        auto* c = connection_->xcb();
        const auto infoCookie = xcb_randr_get_output_info(c, id, XCB_CURRENT_TIME);
        const auto edidCookie = xcb_randr_get_output_property(c, id, connection_->atoms().edid, XCB_ATOM_ANY, 0, 128, 0, 0);
        auto info = connection_->reply<xcb_randr_get_output_info_reply_t>(infoCookie, budget);
        auto edid = connection_->reply<xcb_randr_get_output_property_reply_t>(edidCookie, budget);
        if (!info) return std::nullopt;
        Output output;
        output.name = decodePropertyText({reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                          std::size_t(xcb_randr_get_output_info_name_length(info.get()))},
                                         PropertyEncoding::latin1);
        if (edid && edid->format == 8) {
            output.edid = parseEdid({xcb_randr_get_output_property_data(edid.get()),
                                     std::size_t(xcb_randr_get_output_property_data_length(edid.get()))});
        }
        return output;
    }

    Size desktopSize(ReplyBudget& budget) const {
        // The setup's size is that of the start; RandR may have changed it since.
        if (auto geometry = connection_->reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection_->xcb(), connection_->root()), budget)) {
            return {double(geometry->width), double(geometry->height)};
        }
        return {};
    }

    // What the managed windows (panels, docks) reserve at the desktop's edges.
    std::vector<Strut> struts(Size desktop, ReplyBudget& budget) const {
        const auto& atoms = connection_->atoms();
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
        for (const auto& client : connection_->state().clients) {
            cookies.emplace_back(connection_->requestProperty(client.window, atoms.netWmStrutPartial, XCB_ATOM_CARDINAL, 12),
                                 connection_->requestProperty(client.window, atoms.netWmStrut, XCB_ATOM_CARDINAL, 4));
        }
        std::vector<Strut> result;
        for (const auto& [partialCookie, plainCookie] : cookies) {
            auto partial = connection_->reply<xcb_get_property_reply_t>(partialCookie, budget);
            auto plain = connection_->reply<xcb_get_property_reply_t>(plainCookie, budget);
            for (const auto* reply : {partial.get(), plain.get()}) {
                if (!reply || reply->format != 32) continue;
                const std::span values(static_cast<const std::uint32_t*>(xcb_get_property_value(reply)),
                                       std::size_t(xcb_get_property_value_length(reply)) / 4);
                if (auto strut = strutFrom(values, desktop)) {
                    result.push_back(*strut);
                    break;  // the partial form, when a window gives both
                }
            }
        }
        return result;
    }

    // The current desktop's work area: the desktop without the panels' struts.
    std::optional<Rect> workArea(ReplyBudget& budget) const {
        const auto& atoms = connection_->atoms();
        const auto root = connection_->root();
        const auto desktopCookie = connection_->requestProperty(root, atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
        const auto areaCookie = connection_->requestProperty(root, atoms.netWorkarea, XCB_ATOM_CARDINAL);
        auto desktop = connection_->reply<xcb_get_property_reply_t>(desktopCookie, budget);
        auto area = connection_->reply<xcb_get_property_reply_t>(areaCookie, budget);
        if (!area || area->format != 32) return std::nullopt;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(area.get()));
        const auto count = std::size_t(xcb_get_property_value_length(area.get())) / 4;
        std::size_t index = 0;
        if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.get()) >= 4) {
            index = *static_cast<const std::uint32_t*>(xcb_get_property_value(desktop.get()));
        }
        if (4 * index + 4 > count) index = 0;
        if (count < 4) return std::nullopt;
        const auto* r = values + 4 * index;
        return Rect{double(static_cast<std::int32_t>(r[0])), double(static_cast<std::int32_t>(r[1])), double(r[2]), double(r[3])};
    }

    // ---- events (event thread) ----------------------------------------------------------------
    void screenLayoutChanged() override {
        stale_ = true;
        // One notification for a burst of changes that the GUI thread has not seen yet.
        if (changePending_.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] {
            changePending_ = false;
            Q_EMIT Screens::screensChanged();
        }, Qt::QueuedConnection);
    }
    void pointerMovedTo(Point position) override {
        QMetaObject::invokeMethod(this, [this, position] {
            if (tracking_) Q_EMIT Screens::pointerMoved(position.x, position.y);
        }, Qt::QueuedConnection);
    }

    // A new or closed panel changes the struts before the manager updates the work area.
    void clientAdded(xcb_window_t, std::int32_t) override { stale_ = true; }
    void clientRemoved(xcb_window_t, std::int32_t, bool) override { stale_ = true; }

    std::shared_ptr<Connection> connection_;
    std::atomic<bool> changePending_{false};
    mutable std::mutex cacheMutex_;
    mutable std::optional<std::vector<ScreenInfo>> cached_;
    mutable std::atomic<bool> stale_{false};
    bool tracking_ = false;  // GUI thread
};

} // namespace

std::unique_ptr<Screens> makeScreens(std::shared_ptr<Connection> connection) {
    return std::make_unique<X11Screens>(std::move(connection));
}

} // namespace platform::x11
