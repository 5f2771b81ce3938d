#include "platform/linux/Atspi.h"

#include "AccessibilityBus.h"
#include "Tree.h"

#include <atspi/atspi-constants.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace platform::atspi {

namespace {

// Inside the reader's own deadline of two seconds.
constexpr double tabBudget = 1.8;

// A browser family: its desktop ids and how its application names itself on the bus.
struct Family {
    std::array<std::string_view, 4> ids;
    std::array<std::string_view, 2> namePrefixes; // lower case
};

constexpr std::array<Family, 3> families{{
    {{"firefox", "firefox-esr", "org.mozilla.firefox", ""}, {"firefox", ""}},
    {{"chromium", "chromium-browser", "org.chromium.Chromium", ""}, {"chromium", ""}},
    {{"google-chrome", "google-chrome-beta", "google-chrome-unstable", "com.google.Chrome"},
     {"google chrome", "chrome"}},
}};

const Family* familyOf(const std::string& bundleID) {
    for (const auto& family : families) {
        if (std::find(family.ids.begin(), family.ids.end(), bundleID) != family.ids.end() && !bundleID.empty()) {
            return &family;
        }
    }
    return nullptr;
}

bool namesFamily(const std::string& name, const Family& family) {
    const auto lower = QString::fromStdString(name).toLower().toStdString();
    return std::any_of(family.namePrefixes.begin(), family.namePrefixes.end(),
                       [&](std::string_view prefix) { return !prefix.empty() && lower.starts_with(prefix); });
}

TabReading failed(long code) { return {TabReading::Status::failed, code, {}}; }

} // namespace

AtspiBrowserTabs::AtspiBrowserTabs(std::shared_ptr<AccessibilityBus> bus, Logger logger)
    : bus_(std::move(bus)), logger_(std::move(logger)) {}

bool AtspiBrowserTabs::supports(const std::string& bundleID) const { return familyOf(bundleID) != nullptr; }

TabReading AtspiBrowserTabs::frontTab(const std::string& bundleID) {
    const auto* family = familyOf(bundleID);
    if (!family) return {};
    const Budget budget(bus_->clock(), tabBudget);
    if (!bus_->reachable(budget)) return failed(ENOTCONN);

    // The browser's active window; a browser may run as several applications (profiles).
    std::optional<Frame> front;
    std::vector<Frame> shown;
    for (const auto& application : bus_->applications(budget)) {
        const auto name = bus_->name(application, budget);
        if (!name || !namesFamily(*name, *family)) continue;
        for (auto& frame : framesOf(*bus_, application, budget)) {
            if (frame.states.has(ATSPI_STATE_ACTIVE)) {
                front = frame;
                break;
            }
            if (frame.states.has(ATSPI_STATE_SHOWING) && !frame.name.empty()) shown.push_back(frame);
        }
        if (front) break;
    }
    // Without an active window (our own panel took the keyboard), a lone shown one is the front.
    if (!front && shown.size() == 1) front = shown.front();
    if (!front) return budget.expired() ? failed(ETIMEDOUT) : TabReading{};

    const auto document = shownDocument(*bus_, documentsIn(*bus_, front->object, budget), budget);
    std::optional<std::string> address;
    if (document) address = documentAddress(*bus_, *document, budget);
    if (!address) return budget.expired() ? failed(ETIMEDOUT) : TabReading{};
    return {TabReading::Status::ok, 0, {*address}};
}

TabReading AtspiBrowserTabs::frontWindowTabs(const std::string& bundleID) {
    if (supports(bundleID)) noteNoTabList(bundleID);
    return {};
}

TabSelection AtspiBrowserTabs::selectTab(const std::string& bundleID, const std::string&) {
    if (supports(bundleID)) noteNoTabList(bundleID);
    return {};
}

void AtspiBrowserTabs::noteNoTabList(const std::string& bundleID) {
    std::call_once(noTabListNoted_, [&] {
        logger_.debug(
            "AT-SPI ne donne ni la liste des onglets ni leur sélection (%{public}s) : "
            "on rouvre les URL à la place",
            bundleID);
    });
}

} // namespace platform::atspi
