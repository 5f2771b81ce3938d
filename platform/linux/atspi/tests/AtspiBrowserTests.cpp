// A real Firefox ESR shows a page served on the loopback address; its front tab's URL comes over
// AT-SPI. Slow (the browser takes seconds to start): its own label.
#include "platform/linux/Atspi.h"

#include "AccessibilityBus.h"
#include "FirefoxPage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform::atspi {
namespace {

using platform::testing::waitUntil;

TEST(AtspiBrowser, FirefoxGivesItsFrontTabsAddress) {
    if (!testing::FirefoxPage::isInstalled()) GTEST_SKIP() << "firefox-esr is not installed";
    testing::FirefoxPage firefox;
    ASSERT_TRUE(firefox.open()) << "python3 and firefox-esr are needed";

    SystemClock clock;
    const auto bus = sessionAccessibilityBus(clock);
    AtspiBrowserTabs tabs(bus, Logger("test", "Browsers", LogConfiguration{}));
    ASSERT_TRUE(tabs.supports("firefox-esr"));
    TabReading reading;
    const bool read = waitUntil(
        [&] {
            reading = tabs.frontTab("firefox-esr");
            return !reading.urls.empty() && reading.urls.front().starts_with(firefox.base() + "page");
        },
        120000);
    ASSERT_TRUE(read) << "Firefox never showed the page on the accessibility bus";
    EXPECT_EQ(reading.status, TabReading::Status::ok);
    EXPECT_EQ(reading.urls, (std::vector<std::string>{firefox.pageURL()})) << "the page, not its inner frame";

    // Each question walks the page's tree within the source's own budget, which a browser busy
    // with the page it just loaded may outlast on a loaded machine: a later question reads it.
    const auto source = makeDocumentSource(bus);
    std::optional<std::string> document;
    EXPECT_TRUE(waitUntil([&] { return (document = source(0, firefox.pid(), std::nullopt)) == firefox.pageURL(); },
                          120000))
        << "the page is the document of Firefox's only window; last read: " << document.value_or("none");

    // A reading that ran out of time says nothing of the browser: the first that answers does.
    TabReading absent;
    ASSERT_TRUE(waitUntil([&] {
        absent = tabs.frontTab("chromium");
        return absent.status != TabReading::Status::failed;
    }));
    EXPECT_EQ(absent, TabReading{}) << "a browser that does not run has no front tab";
}

// Two tabs: both are listed with their addresses in their order, the hidden one is selected and
// shows, and no tab is added.
TEST(AtspiBrowser, FirefoxListsItsTabsAndSelectsTheOneAskedFor) {
    if (!testing::FirefoxPage::isInstalled()) GTEST_SKIP() << "firefox-esr is not installed";
    testing::FirefoxPage firefox;
    ASSERT_TRUE(firefox.open({{QStringLiteral("two.html"),
                               "<html><head><title>Second</title></head><body>Two</body></html>"}}))
        << "python3 and firefox-esr are needed";
    const auto second = firefox.base() + "two.html";

    SystemClock clock;
    const auto bus = sessionAccessibilityBus(clock);
    AtspiBrowserTabs tabs(bus, Logger("test", "Browsers", LogConfiguration{}));
    TabReading listed;
    ASSERT_TRUE(waitUntil([&] {
        listed = tabs.frontWindowTabs("firefox-esr");
        return listed.urls.size() == 2;
    }, 120000)) << "Firefox never listed both tabs";
    EXPECT_EQ(listed.urls, (std::vector<std::string>{firefox.pageURL(), second}));

    // Whichever shows now, the other is gone back to; then the first again.
    TabReading shown;
    ASSERT_TRUE(waitUntil([&] {
        shown = tabs.frontTab("firefox-esr");
        return shown.urls.size() == 1;
    }));
    const auto hidden = shown.urls.front() == second ? firefox.pageURL() : second;
    // Each selection and reading walks the window's tabs within its own budget, which the browser
    // may outlast on a loaded machine: a selection that ran out of time is asked for again, as a
    // user would go back to the tab again.
    for (const auto& target : {hidden, shown.urls.front()}) {
        SCOPED_TRACE(target);
        TabSelection selection;
        EXPECT_TRUE(waitUntil([&] {
            selection = tabs.selectTab("firefox-esr", target);
            return selection.selected;
        }, 60000)) << "last answer: error " << selection.errorCode.value_or(0);
        EXPECT_TRUE(waitUntil([&] { return tabs.frontTab("firefox-esr").urls == std::vector<std::string>{target}; }));
    }
    EXPECT_FALSE(tabs.selectTab("firefox-esr", firefox.base() + "three.html").selected) << "not open: not selected";
    TabReading after;
    EXPECT_TRUE(waitUntil([&] { return (after = tabs.frontWindowTabs("firefox-esr")).urls == listed.urls; }))
        << "no tab was opened or closed; last reading: " << after.urls.size() << " tabs";
}

// A page whose address grows to most of a megabyte: what comes over the bus is cut to 32 KiB, as
// window titles are.
TEST(AtspiBrowser, AnAddressOfAMegabyteIsCut) {
    if (!testing::FirefoxPage::isInstalled()) GTEST_SKIP() << "firefox-esr is not installed";
    testing::FirefoxPage firefox;
    ASSERT_TRUE(firefox.open({{QStringLiteral("long.html"),
                               "<html><head><title>Long</title><script>location.hash = 'y'.repeat(1000000);"
                               "</script></head><body>Long</body></html>"}}))
        << "python3 and firefox-esr are needed";
    SystemClock clock;
    AtspiBrowserTabs tabs(sessionAccessibilityBus(clock), Logger("test", "Browsers", LogConfiguration{}));
    const auto prefix = firefox.base() + "long.html#yyyy";
    TabReading listed;
    ASSERT_TRUE(waitUntil([&] {
        listed = tabs.frontWindowTabs("firefox-esr");
        return listed.urls.size() == 2 && listed.urls[1].starts_with(prefix);
    }, 120000)) << "Firefox never listed the long page";
    EXPECT_EQ(listed.urls[1].size(), maxTextBytes);
    EXPECT_EQ(listed.urls[1].find_first_not_of('y', prefix.size()), std::string::npos);
}

} // namespace
} // namespace platform::atspi
