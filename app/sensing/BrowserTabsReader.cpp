#include "sensing/BrowserTabsReader.h"

#include "sensing/UriText.h"

#include <cerrno>
#include <functional>

namespace quenlot {

namespace {

// What a call that did not answer in time is logged with.
constexpr long timedOut = ETIMEDOUT;

enum class Reading { frontTab, frontWindow };

std::optional<Reading> readingOf(std::string_view bundleID, std::string_view property) {
    if (property == BrowserTabsReader::everyTabProperty) return Reading::frontWindow;
    if (property == BrowserTabsReader::frontTabProperty(bundleID)) return Reading::frontTab;
    return std::nullopt;
}

} // namespace

const std::set<std::string>& supportedBrowsers() {
    static const std::set<std::string> browsers{"com.apple.Safari", "com.google.Chrome", "company.thebrowser.Browser",
                                                // Firefox and Chromium/Chrome by their desktop ids
                                                "firefox", "firefox-esr", "org.mozilla.firefox", "chromium",
                                                "chromium-browser", "org.chromium.Chromium", "google-chrome",
                                                "google-chrome-beta", "google-chrome-unstable"};
    return browsers;
}

std::string BrowserTabsReader::frontTabProperty(std::string_view bundleID) {
    return std::string("URL of ") + (bundleID == "com.apple.Safari" ? "current tab" : "active tab") +
           " of front window";
}

BrowserTabsReader::BrowserTabsReader(platform::BrowserTabs& tabs, platform::Scheduler& scheduler,
                                     platform::SerialWorker::Mode mode, platform::Logger logger)
    : tabs_(tabs),
      logger_(std::move(logger)),
      gate_(scheduler),
      worker_("Quenlot.BrowserTabsReader", scheduler, mode) {}

BrowserTabsReader::~BrowserTabsReader() { shutDown(); }

void BrowserTabsReader::shutDown() {
    alive_.reset();
    gate_.close();
    worker_.close();
}

platform::Task<std::vector<Url>> BrowserTabsReader::tabURLs(std::string bundleID, std::string property) {
    const std::weak_ptr<bool> alive = alive_;
    if (!supportedBrowsers().contains(bundleID)) co_return {};
    auto turn = co_await gate_.next();
    if (!turn || denied_.contains(bundleID)) co_return {};
    const auto reading = readingOf(bundleID, property);
    if (!reading) co_return {};

    std::function<platform::TabReading()> read = [&tabs = tabs_, bundleID, reading] {
        return *reading == Reading::frontTab ? tabs.frontTab(bundleID) : tabs.frontWindowTabs(bundleID);
    };
    auto call = worker_.call<platform::TabReading>(callDeadline, std::move(read));
    const auto answer = co_await call;
    if (alive.expired()) co_return {};
    if (!answer) {
        logger_.debug(LogText::tabReadFailed, timedOut, bundleID);
        co_return {};
    }
    switch (answer->status) {
        case platform::TabReading::Status::denied:
            denied_.insert(bundleID);
            logger_.notice(LogText::automationDenied, bundleID);
            co_return {};
        case platform::TabReading::Status::failed:
            logger_.debug(LogText::tabReadFailed, answer->errorCode, bundleID);
            co_return {};
        case platform::TabReading::Status::ok:
            break;
    }
    std::vector<Url> urls;
    for (const auto& text : answer->urls) {
        // A page whose address has spaces or accents keeps its URL.
        auto url = Url::parse(uriText(text));
        if (url && url->components().scheme) urls.push_back(std::move(*url));
    }
    co_return urls;
}

platform::Task<std::optional<Url>> BrowserTabsReader::frontTabURL(std::string bundleID) {
    auto reading = tabURLs(bundleID, frontTabProperty(bundleID));
    const auto urls = co_await std::move(reading);
    if (urls.empty()) co_return std::nullopt;
    co_return urls.front();
}

platform::Task<SelectedTab> BrowserTabsReader::selectTab(Url url, std::string bundleID) {
    const std::weak_ptr<bool> alive = alive_;
    if (!supportedBrowsers().contains(bundleID)) co_return SelectedTab{};
    auto turn = co_await gate_.next();
    if (!turn || denied_.contains(bundleID)) co_return SelectedTab{};
    std::function<platform::TabSelection()> select = [&tabs = tabs_, bundleID, text = url.absoluteString()] {
        return tabs.selectTab(bundleID, text);
    };
    auto call = worker_.call<platform::TabSelection>(callDeadline, std::move(select));
    const auto answer = co_await call;
    if (alive.expired()) co_return SelectedTab{};
    if (!answer) {
        logger_.debug(LogText::tabSelectFailed, timedOut, bundleID);
        co_return SelectedTab{};
    }
    // A refusal here does not join the denied browsers.
    if (answer->errorCode) {
        logger_.debug(LogText::tabSelectFailed, *answer->errorCode, bundleID);
        co_return SelectedTab{};
    }
    if (!answer->selected) co_return SelectedTab{};
    co_return SelectedTab{true, answer->window};
}

} // namespace quenlot
