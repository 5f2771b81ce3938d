// A real browser's page as the activity event's tab and document.
#include "ActivityDesktopFixture.h"

namespace quenlot::testing {
namespace {

TEST_F(ActivityDesktop, FirefoxsPageIsTheEventsTabAndDocument) {
    if (!platform::atspi::testing::FirefoxPage::isInstalled()) GTEST_SKIP() << "firefox-esr is not installed";
    platform::atspi::testing::FirefoxPage firefox;
    ASSERT_TRUE(firefox.open());
    startMonitor();
    const auto page = Url::parse(firefox.pageURL());
    // The page loads after the window shows: the title change that follows brings the sample.
    ASSERT_TRUE(waitUntil(
        [&] { return !events_.empty() && events_.back().bundleID == "firefox-esr" && events_.back().tabURL == page; },
        120000))
        << "no event with the page";
    EXPECT_EQ(events_.back().pid, firefox.pid());
    EXPECT_EQ(events_.back().documentURL, page);
}

} // namespace
} // namespace quenlot::testing
