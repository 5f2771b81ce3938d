// A real browser's page as the activity event's tab and document.
#include "ActivityDesktopFixture.h"

#include "ContextCore/Json.h"

namespace quenlot::testing {
namespace {

std::string eventLine(const ActivityEvent& event) { return toText(Json(event)); }

TEST_F(ActivityDesktop, FirefoxsPageIsTheEventsTabAndDocument) {
    if (!platform::atspi::testing::FirefoxPage::isInstalled()) GTEST_SKIP() << "firefox-esr is not installed";
    platform::atspi::testing::FirefoxPage firefox;
    ASSERT_TRUE(firefox.open());
    startMonitor();
    const auto page = Url::parse(firefox.pageURL());
    // The page loads after the window shows: the title change that follows brings the sample
    // that sees it, in the tab reader and in the document source alike.
    const bool seen = waitUntil(
        [&] {
            return !events_.empty() && events_.back().bundleID == "firefox-esr" && events_.back().tabURL == page &&
                   events_.back().documentURL == page;
        },
        120000);
    ASSERT_FALSE(events_.empty());
    EXPECT_TRUE(seen) << "last event: " << eventLine(events_.back());
    EXPECT_EQ(events_.back().pid, firefox.pid());
}

} // namespace
} // namespace quenlot::testing
