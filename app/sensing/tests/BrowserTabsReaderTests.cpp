#include "SensingTestSupport.h"

#include "sensing/BrowserTabsReader.h"

#include "platform/testing/Wait.h"

#include <QThread>

namespace quenlot {
namespace {

using namespace quenlot::testing;

struct BrowserTabsReaderTest : SensingTest {
    BrowserTabsReader reader{desktop.browsers, scheduler, platform::SerialWorker::Mode::inline_,
                             logger(LogCategory::browsers)};

    BrowserTabsReaderTest() {
        desktop.browsers.setSupported({"firefox-esr", "com.google.Chrome", "org.example.Browser"});
        desktop.browsers.setTabs("firefox-esr", {"https://example.com/front", "https://example.com/second"});
        desktop.browsers.setTabs("com.google.Chrome", {"https://chrome.example/a"});
    }

    std::vector<std::string> texts(const std::optional<std::vector<Url>>& urls) {
        std::vector<std::string> result;
        if (urls) {
            for (const auto& url : *urls) result.push_back(url.absoluteString());
        }
        return result;
    }
};

TEST_F(BrowserTabsReaderTest, ThePropertiesReadTheFrontTabOrEveryTabOfSupportedBrowsersOnly) {
    EXPECT_EQ(BrowserTabsReader::frontTabProperty("com.apple.Safari"), "URL of current tab of front window");
    EXPECT_EQ(BrowserTabsReader::frontTabProperty("firefox-esr"), "URL of active tab of front window");
    for (const auto* id : {"com.apple.Safari", "com.google.Chrome", "company.thebrowser.Browser", "firefox",
                           "firefox-esr", "org.mozilla.firefox", "chromium", "google-chrome"}) {
        EXPECT_TRUE(supportedBrowsers().contains(id)) << id;
    }

    EXPECT_EQ(finish(scheduler, reader.frontTabURL("firefox-esr")), Url::parse("https://example.com/front"));
    EXPECT_EQ(texts(finish(scheduler, reader.tabURLs("firefox-esr", std::string(BrowserTabsReader::everyTabProperty)))),
              (std::vector<std::string>{"https://example.com/front", "https://example.com/second"}));
    EXPECT_EQ(texts(finish(scheduler, reader.tabURLs("firefox-esr", "name of front window"))),
              std::vector<std::string>{});
    EXPECT_EQ(desktop.browsers.reads(), 2);

    EXPECT_EQ(finish(scheduler, reader.frontTabURL("org.example.Browser")), nothing<Url>())
        << "a browser outside the supported set is never asked";
    desktop.browsers.setTabs("firefox-esr", {});
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("firefox-esr")), nothing<Url>());
    EXPECT_EQ(desktop.browsers.reads(), 3);
    EXPECT_TRUE(logged(LogCategory::browsers).empty());
}

TEST_F(BrowserTabsReaderTest, KeepsOnlyAddressesWithASchemeAndEncodesRealPagesThatAreNotUrisYet) {
    desktop.browsers.setTabs("firefox-esr", {"https://example.com/my page", "example.com/no-scheme",
                                             "http://host:port/", "https://wiki.example/Café_(2)"});
    EXPECT_EQ(texts(finish(scheduler, reader.tabURLs("firefox-esr", std::string(BrowserTabsReader::everyTabProperty)))),
              (std::vector<std::string>{"https://example.com/my%20page", "https://wiki.example/Caf%C3%A9_(2)"}));
}

TEST_F(BrowserTabsReaderTest, ARefusedBrowserIsNotAskedAgainWhileOthersStillAre) {
    desktop.browsers.deny("firefox-esr");
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("firefox-esr")), nothing<Url>());
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("firefox-esr")), nothing<Url>());
    EXPECT_EQ(finish(scheduler, reader.selectTab(*Url::parse("https://example.com/front"), "firefox-esr")),
              SelectedTab{});
    EXPECT_EQ(desktop.browsers.reads(), 1);
    EXPECT_EQ(reader.denied(), std::set<std::string>{"firefox-esr"});
    EXPECT_EQ(logged(LogCategory::browsers, platform::LogLevel::notice),
              (std::vector<std::string>{"Automatisation refusée pour firefox-esr : on continue sans URL"}));

    EXPECT_EQ(finish(scheduler, reader.frontTabURL("com.google.Chrome")), Url::parse("https://chrome.example/a"));
}

TEST_F(BrowserTabsReaderTest, OtherFailuresAreLoggedAndTriedAgainNextTime) {
    desktop.browsers.fail("com.google.Chrome", -1712);
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("com.google.Chrome")), nothing<Url>());
    EXPECT_EQ(finish(scheduler, reader.selectTab(*Url::parse("https://chrome.example/a"), "com.google.Chrome")),
              SelectedTab{});
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("com.google.Chrome")), nothing<Url>());
    EXPECT_EQ(desktop.browsers.reads(), 2);
    EXPECT_TRUE(reader.denied().empty());
    EXPECT_EQ(logged(LogCategory::browsers, platform::LogLevel::debug),
              (std::vector<std::string>{"Lecture d'onglets impossible (-1712) pour com.google.Chrome",
                                        "Sélection d'onglet impossible (-1712) pour com.google.Chrome",
                                        "Lecture d'onglets impossible (-1712) pour com.google.Chrome"}));
}

// The selection names the window that holds the tab, where the desktop tells.
TEST_F(BrowserTabsReaderTest, SelectingATabBringsItToTheFront) {
    desktop.browsers.setWindow("firefox-esr", 7);
    EXPECT_EQ(finish(scheduler, reader.selectTab(*Url::parse("https://example.com/second"), "firefox-esr")),
              (SelectedTab{true, 7}));
    EXPECT_EQ(finish(scheduler, reader.frontTabURL("firefox-esr")), Url::parse("https://example.com/second"));
    EXPECT_EQ(finish(scheduler, reader.selectTab(*Url::parse("https://example.com/none"), "firefox-esr")),
              SelectedTab{});
}

TEST_F(BrowserTabsReaderTest, AHungBrowserAnswersNothingAtTwoSecondsAndTheNextCallGoesAhead) {
    BrowserTabsReader threaded(desktop.browsers, scheduler, platform::SerialWorker::Mode::thread,
                               logger(LogCategory::browsers));
    desktop.browsers.hangs.hang();
    std::optional<std::optional<Url>> hung;
    platform::detach(into(threaded.frontTabURL("firefox-esr"), hung));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return desktop.browsers.hangs.waiting() == 1; }));
    scheduler.advance(1.99);
    EXPECT_FALSE(hung.has_value());
    scheduler.advance(0.01);
    ASSERT_TRUE(hung.has_value());
    EXPECT_EQ(*hung, std::nullopt);
    EXPECT_EQ(logged(LogCategory::browsers, platform::LogLevel::debug),
              (std::vector<std::string>{"Lecture d'onglets impossible (110) pour firefox-esr"}));

    desktop.browsers.hangs.release();
    std::optional<std::optional<Url>> next;
    platform::detach(into(threaded.frontTabURL("com.google.Chrome"), next));
    ASSERT_TRUE(platform::testing::waitUntil([&] {
        scheduler.runUntilIdle();
        return next.has_value();
    }));
    EXPECT_EQ(*next, Url::parse("https://chrome.example/a"));
    QThread::msleep(50); // the hung call's thread ends on its own
}

} // namespace
} // namespace quenlot
