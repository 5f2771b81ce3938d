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

// The browser's windows, its active one first: a browser may run as several applications
// (profiles). Without an active window (our own panel took the keyboard), a lone shown one is
// the front.
std::vector<Frame> AtspiBrowserTabs::windowsOf(const std::string& bundleID, const Budget& budget, bool& hasFront) {
    hasFront = false;
    const auto* family = familyOf(bundleID);
    if (!family) return {};
    std::vector<Frame> active;
    std::vector<Frame> shown;
    for (const auto& application : bus_->applications(budget)) {
        const auto name = bus_->name(application, budget);
        if (!name || !namesFamily(*name, *family)) continue;
        for (auto& frame : framesOf(*bus_, application, budget)) {
            if (frame.states.has(ATSPI_STATE_ACTIVE)) active.push_back(frame);
            else if (frame.states.has(ATSPI_STATE_SHOWING) && !frame.name.empty()) shown.push_back(frame);
        }
    }
    hasFront = !active.empty() || shown.size() == 1;
    active.insert(active.end(), shown.begin(), shown.end());
    return active;
}

namespace {

// The pages a window holds: each document's name (its title, where the browser gives one) and
// address, and which of them shows.
struct Page {
    std::string name;
    std::string address;
    bool shown = false;
};

std::vector<Page> pagesIn(AccessibilityBus& bus, const ObjectRef& window, const Budget& budget) {
    const auto documents = documentsIn(bus, window, budget);
    const auto shown = shownDocument(bus, documents, budget);
    std::vector<Page> pages;
    for (const auto& document : documents) {
        auto address = documentAddress(bus, document, budget);
        if (!address) continue;
        pages.push_back({bus.name(document, budget).value_or(""), std::move(*address), shown == document});
    }
    return pages;
}

// The address of each tab, in the tab list's order. Firefox ties each tab to the panel that holds
// its page (the tab labels it, or controls it): the page there is the tab's. Where a browser does
// not, the selected tab's is the page that shows, and another's the page of its title.
std::vector<std::optional<std::string>> tabAddresses(AccessibilityBus& bus, const TabList& tabs,
                                                     std::vector<Page> pages, const Budget& budget) {
    std::vector<std::optional<std::string>> addresses(tabs.tabs.size());
    for (std::size_t i = 0; i < tabs.tabs.size(); ++i) {
        for (const auto& panel : bus.relationTargets(tabs.tabs[i], {ATSPI_RELATION_LABEL_FOR, ATSPI_RELATION_CONTROLLER_FOR}, budget)) {
            for (const auto& document : documentsIn(bus, panel, budget)) {
                addresses[i] = documentAddress(bus, document, budget);
                if (addresses[i]) break;
            }
            if (addresses[i]) break;
        }
        if (addresses[i]) {
            auto page = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.address == *addresses[i]; });
            if (page != pages.end()) pages.erase(page);
        }
    }
    for (std::size_t i = 0; i < tabs.tabs.size(); ++i) {
        if (addresses[i]) continue;
        const auto states = bus.states(tabs.tabs[i], budget);
        if (!states || !states->has(ATSPI_STATE_SELECTED)) continue;
        auto page = std::find_if(pages.begin(), pages.end(), [](const Page& p) { return p.shown; });
        if (page == pages.end()) break;
        addresses[i] = std::move(page->address);
        pages.erase(page);
        break;
    }
    for (std::size_t i = 0; i < tabs.tabs.size(); ++i) {
        if (addresses[i]) continue;
        const auto& name = tabs.names[i];
        auto page = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return !p.name.empty() && p.name == name; });
        if (page == pages.end()) continue;
        addresses[i] = std::move(page->address);
        pages.erase(page);
    }
    return addresses;
}

} // namespace

std::optional<Frame> AtspiBrowserTabs::frontWindow(const std::string& bundleID, const Budget& budget,
                                                  TabReading& early) {
    early = {};
    if (!familyOf(bundleID)) return std::nullopt;
    if (!bus_->reachable(budget)) {
        early = failed(ENOTCONN);
        return std::nullopt;
    }
    bool hasFront = false;
    auto windows = windowsOf(bundleID, budget, hasFront);
    if (!hasFront) {
        if (budget.expired()) early = failed(ETIMEDOUT);
        return std::nullopt;
    }
    return std::move(windows.front());
}

TabReading AtspiBrowserTabs::frontTab(const std::string& bundleID) {
    const Budget budget(bus_->clock(), tabBudget);
    TabReading early;
    const auto front = frontWindow(bundleID, budget, early);
    if (!front) return early;

    const auto document = shownDocument(*bus_, documentsIn(*bus_, front->object, budget), budget);
    std::optional<std::string> address;
    if (document) address = documentAddress(*bus_, *document, budget);
    if (!address) return budget.expired() ? failed(ETIMEDOUT) : TabReading{};
    return {TabReading::Status::ok, 0, {*address}};
}

TabReading AtspiBrowserTabs::frontWindowTabs(const std::string& bundleID) {
    const Budget budget(bus_->clock(), tabBudget);
    TabReading early;
    const auto window = frontWindow(bundleID, budget, early);
    if (!window) return early;
    const auto& front = window->object;

    TabReading reading{TabReading::Status::ok, 0, {}};
    if (const auto tabs = tabListIn(*bus_, front, budget)) {
        for (auto& address : tabAddresses(*bus_, *tabs, pagesIn(*bus_, front, budget), budget)) {
            if (address) reading.urls.push_back(std::move(*address));
        }
    }
    // A browser that shows no tab list (Chromium without its renderer's accessibility) still
    // shows its page.
    if (reading.urls.empty()) {
        if (const auto document = shownDocument(*bus_, documentsIn(*bus_, front, budget), budget)) {
            if (auto address = documentAddress(*bus_, *document, budget)) reading.urls.push_back(std::move(*address));
        }
    }
    if (reading.urls.empty() && budget.expired()) return failed(ETIMEDOUT);
    return reading;
}

TabSelection AtspiBrowserTabs::selectTab(const std::string& bundleID, const std::string& url) {
    if (!familyOf(bundleID)) return {};
    const Budget budget(bus_->clock(), tabBudget);
    if (!bus_->reachable(budget)) return {false, ENOTCONN};
    bool hasFront = false;
    for (const auto& window : windowsOf(bundleID, budget, hasFront)) {
        const auto tabs = tabListIn(*bus_, window.object, budget);
        if (!tabs) continue;
        const auto addresses = tabAddresses(*bus_, *tabs, pagesIn(*bus_, window.object, budget), budget);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (addresses[i] != url) continue;
            const auto states = bus_->states(tabs->tabs[i], budget);
            const bool selected = (states && states->has(ATSPI_STATE_SELECTED)) ||
                                  bus_->selectChild(tabs->list, tabs->indices[i], budget) ||
                                  bus_->doAction(tabs->tabs[i], 0, budget);
            if (!selected) logger_.debug("Sélection d'onglet refusée par %{public}s", bundleID);
            return {selected, std::nullopt};
        }
    }
    if (budget.expired()) return {false, ETIMEDOUT};
    return {};
}

} // namespace platform::atspi
