#include "platform/linux/Atspi.h"

#include "AccessibilityBus.h"
#include "BrowserWindows.h"
#include "Tree.h"

#include <atspi/atspi-constants.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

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

// A browser window on the bus, and its window in the window system where it was matched.
struct AtspiBrowserTabs::BrowserWindow {
    Frame frame;
    std::optional<WindowHandle> handle;
};

AtspiBrowserTabs::AtspiBrowserTabs(std::shared_ptr<AccessibilityBus> bus, Logger logger, const WindowSystem* windows)
    : bus_(std::move(bus)), logger_(std::move(logger)), windows_(windows) {}

bool AtspiBrowserTabs::supports(const std::string& bundleID) const { return familyOf(bundleID) != nullptr; }

// A browser may run as several applications (profiles), each with several windows. Its front
// window is its active one, else its topmost in the window manager's stacking, even behind
// another program's window; then come its other windows (minimised ones too), as
// `orderWindows` puts them.
std::vector<AtspiBrowserTabs::BrowserWindow> AtspiBrowserTabs::windowsOf(const std::string& bundleID,
                                                                         const Budget& budget, bool& hasFront) {
    hasFront = false;
    const auto* family = familyOf(bundleID);
    if (!family) return {};
    std::vector<BrowserWindow> windows;
    std::vector<WindowPlace> places;
    for (const auto& application : bus_->applications(budget)) {
        // Asked once per application, not at each reading: a browser in front had every
        // application on the bus asked for its name at every sample.
        const auto name = bus_->applicationName(application, budget);
        if (!name || !namesFamily(*name, *family)) continue;
        // The process's windows and their titles, in the form the bus gives names in.
        std::vector<TitledWindow> titled;
        if (windows_) {
            if (const auto pid = bus_->processOf(application.service, budget)) {
                for (const auto handle : windows_->windows(*pid)) {
                    if (const auto title = windows_->title(handle); title && !title->empty()) {
                        titled.push_back(
                            {handle,
                             QString::fromStdString(*title).normalized(QString::NormalizationForm_C).toStdString()});
                    }
                }
            }
        }
        auto frames = framesOf(*bus_, application, budget);
        std::vector<std::string> names;
        for (const auto& frame : frames) names.push_back(frame.name);
        const auto handles = pairByTitle(names, std::move(titled));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& states = frames[i].states;
            places.push_back({states.has(ATSPI_STATE_ACTIVE), states.has(ATSPI_STATE_SHOWING) && !frames[i].name.empty(),
                              handles[i]});
            windows.push_back({std::move(frames[i]), handles[i]});
        }
    }
    const auto order = orderWindows(places, windows_ && !places.empty() ? windows_->stackingOrder()
                                                                        : std::vector<WindowHandle>{});
    hasFront = order.hasFront;
    std::vector<BrowserWindow> ordered;
    ordered.reserve(order.order.size());
    for (const auto i : order.order) ordered.push_back(std::move(windows[i]));
    return ordered;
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

namespace {

// A window's tabs in order; where it shows no tab list (Chromium without its renderer's
// accessibility), the page it shows.
std::vector<std::string> tabsIn(AccessibilityBus& bus, const ObjectRef& window, const Budget& budget) {
    std::vector<std::string> urls;
    if (const auto tabs = tabListIn(bus, window, budget)) {
        for (auto& address : tabAddresses(bus, *tabs, pagesIn(bus, window, budget), budget)) {
            if (address) urls.push_back(std::move(*address));
        }
    }
    if (urls.empty()) {
        if (const auto document = shownDocument(bus, documentsIn(bus, window, budget), budget)) {
            if (auto address = documentAddress(bus, *document, budget)) urls.push_back(std::move(*address));
        }
    }
    return urls;
}

} // namespace

std::optional<AtspiBrowserTabs::BrowserWindow> AtspiBrowserTabs::frontWindow(const std::string& bundleID,
                                                                             const Budget& budget, TabReading& early) {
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

    const auto document = shownDocument(*bus_, documentsIn(*bus_, front->frame.object, budget), budget);
    std::optional<std::string> address;
    if (document) address = documentAddress(*bus_, *document, budget);
    if (!address) return budget.expired() ? failed(ETIMEDOUT) : TabReading{};
    return {TabReading::Status::ok, 0, {*address}};
}

TabReading AtspiBrowserTabs::frontWindowTabs(const std::string& bundleID) {
    const Budget budget(bus_->clock(), tabBudget);
    TabReading early;
    const auto front = frontWindow(bundleID, budget, early);
    if (!front) return early;
    auto urls = tabsIn(*bus_, front->frame.object, budget);
    if (urls.empty() && budget.expired()) return failed(ETIMEDOUT);
    return {TabReading::Status::ok, 0, std::move(urls)};
}

TabSelection AtspiBrowserTabs::selectTab(const std::string& bundleID, const std::string& url) {
    if (!familyOf(bundleID)) return {};
    const Budget budget(bus_->clock(), tabBudget);
    if (!bus_->reachable(budget)) return {false, ENOTCONN, std::nullopt};
    bool hasFront = false;
    for (const auto& window : windowsOf(bundleID, budget, hasFront)) {
        const auto& frame = window.frame.object;
        const auto tabs = tabListIn(*bus_, frame, budget);
        if (!tabs) continue;
        const auto addresses = tabAddresses(*bus_, *tabs, pagesIn(*bus_, frame, budget), budget);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (addresses[i] != url) continue;
            const auto states = bus_->states(tabs->tabs[i], budget);
            const bool selected = (states && states->has(ATSPI_STATE_SELECTED)) ||
                                  bus_->selectChild(tabs->list, tabs->indices[i], budget) ||
                                  bus_->doAction(tabs->tabs[i], 0, budget);
            if (!selected) {
                logger_.debug("Sélection d'onglet refusée par %{public}s", bundleID);
                return {};
            }
            // Matched before the selection: the window's title follows its selected tab.
            return {true, std::nullopt, window.handle};
        }
    }
    if (budget.expired()) return {false, ETIMEDOUT, std::nullopt};
    return {};
}

} // namespace platform::atspi
