// A real Firefox ESR shows a page served on the loopback address; its front tab's URL comes over
// AT-SPI. Slow (the browser takes seconds to start): its own label.
#include "platform/linux/Atspi.h"

#include "FirefoxPage.h"

#include <gtest/gtest.h>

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

    EXPECT_EQ(makeDocumentSource(bus)(0, firefox.pid(), std::nullopt), firefox.pageURL())
        << "the page is the document of Firefox's only window";

    EXPECT_EQ(tabs.frontWindowTabs("firefox-esr"), TabReading{});
    EXPECT_FALSE(tabs.selectTab("firefox-esr", firefox.pageURL()).selected);
    EXPECT_EQ(tabs.frontTab("chromium"), TabReading{}) << "a browser that does not run has no front tab";
}

} // namespace
} // namespace platform::atspi
