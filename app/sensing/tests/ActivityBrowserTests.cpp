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
    const auto seen = [&] {
        return !events_.empty() && events_.back().bundleID == "firefox-esr" && events_.back().tabURL == page &&
               events_.back().documentURL == page;
    };
    // The page loads after the window shows: its title, once the window takes it, brings the
    // sample that sees the page.
    const bool loaded = waitUntil(
        [&] {
            return !events_.empty() && events_.back().pid == firefox.pid() &&
                   events_.back().windowTitle.value_or("").starts_with("Probe Page");
        },
        120000);
    ASSERT_FALSE(events_.empty());
    ASSERT_TRUE(loaded) << "last event: " << eventLine(events_.back());

    // The tab reader and the document source walk the page's tree within budgets of their own,
    // which a browser busy with the page it has just loaded, or with coming to the front, may
    // outlast on a loaded machine. The monitor does not poll: the user's next move is the next
    // sample, here going to another window and back, as often as it takes.
    const auto browserWindow = windows_->focusedWindow(firefox.pid());
    ASSERT_TRUE(browserWindow) << "Firefox's window is not in front";
    QProcess* other = nullptr;
    for (QDeadlineTimer deadline(120000); !seen() && !deadline.hasExpired();) {
        if (!other) {
            other = xterm(QStringLiteral("Elsewhere"));
            ASSERT_TRUE(other);
        }
        activate(windowOf(other));
        ASSERT_TRUE(eventFor(other, "Elsewhere"));
        activate(*browserWindow);
        ASSERT_TRUE(waitUntil([&] { return events_.back().pid == firefox.pid(); }, 60000))
            << "no sample on the way back to Firefox";
    }
    EXPECT_TRUE(seen()) << "last event: " << eventLine(events_.back());
    EXPECT_EQ(events_.back().pid, firefox.pid());
}

} // namespace
} // namespace quenlot::testing
