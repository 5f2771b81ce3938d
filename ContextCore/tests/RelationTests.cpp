#include "ContextCore/Relation.h"

#include "IcuRegex.h"

#include <gtest/gtest.h>

#include <utility>

using namespace quenlot;

namespace {

ContextInfo context(std::optional<std::string> tab, std::string bundle = "org.chromium.Chromium") {
    ActivityEvent e;
    e.bundleID = std::move(bundle);
    e.appName = "App";
    e.windowTitle = "Window";
    if (tab) e.tabURL = Url::parse(*tab);
    return ContextInfo(e);
}

// A matcher reads its text after the call that hands it over, so it must refuse a temporary.
template <class Text>
concept Matchable = requires(const icu_bridge::FixedRegex& regex, Text&& text) { regex.matcher(std::forward<Text>(text)); };
static_assert(Matchable<icu::UnicodeString&> && Matchable<const icu::UnicodeString&>);
static_assert(!Matchable<icu::UnicodeString> && !Matchable<const icu::UnicodeString>);

} // namespace

TEST(Relation, TablesHaveTheirSizes) {
    EXPECT_EQ(DistractionRule::hosts().size(), 19u);
    EXPECT_EQ(DistractionRule::exceptions().size(), 1u);
    EXPECT_EQ(NeutralRule::hosts().size(), 56u);
    EXPECT_EQ(NeutralRule::searchHosts().size(), 7u);
    EXPECT_TRUE(NeutralRule::bundleIDs().contains("com.apple.finder"));
    EXPECT_TRUE(NeutralRule::bundleIDs().contains("org.gnome.Nautilus"));
}

TEST(Relation, NormalizedHostRemovesPrefixesInOrder) {
    struct Case {
        const char* url;
        std::optional<std::string> host;
    };
    for (const auto& [u, host] : std::initializer_list<Case>{
             {"https://WWW.Site.COM/", "site.com"},
             {"https://www.m.site.com/", "site.com"},
             {"https://m.www.site.com/", "www.site.com"},
             {"https://mobile.m.site.com/", "m.site.com"},
             {"https://www./", ""},
             {"file:///tmp/x", std::nullopt},
         }) {
        SCOPED_TRACE(u);
        EXPECT_EQ(normalizedHost(*Url::parse(u)), host);
    }
}

TEST(Relation, HostMatchesSelfAndSubdomainsOnly) {
    const HostSet hosts{"video.com"};
    EXPECT_TRUE(hostMatches(hosts, "video.com"));
    EXPECT_TRUE(hostMatches(hosts, "a.b.video.com"));
    EXPECT_FALSE(hostMatches(hosts, "myvideo.com"));
    EXPECT_FALSE(hostMatches(hosts, "video.com.evil.org"));
}

TEST(Relation, DistractionTest) {
    const HostSet user{"news.example"};
    struct Case {
        std::optional<std::string> tab;
        bool distraction;
    };
    for (const auto& [tab, distraction] : std::initializer_list<Case>{
             {"https://www.YouTube.com/watch?v=1", true},
             {"https://gaming.youtube.com/", true},
             {"https://music.youtube.com/", false},         // the exception
             {"https://a.music.youtube.com/", true},        // a subdomain of the exception is not excepted
             {"https://sports.news.example/", true},        // the user's own list
             {"https://example.org/", false},
             {"file:///tmp/x.html", false},
             {std::nullopt, false},
         }) {
        SCOPED_TRACE(tab.value_or("(none)"));
        EXPECT_EQ(DistractionRule::isDistraction(context(tab), user), distraction);
    }
}

TEST(Relation, NeutralTest) {
    struct Case {
        std::optional<std::string> tab;
        std::string bundle;
        bool neutral;
    };
    for (const auto& [tab, bundle, neutral] : std::initializer_list<Case>{
             {"https://en.wikipedia.org/wiki/X", "org.chromium.Chromium", true},
             {"https://www.bing.com/search?q=x", "org.chromium.Chromium", true},
             {"https://www.google.co.uk/", "org.chromium.Chromium", true},
             {"https://google.com.au/", "org.chromium.Chromium", true},
             {"https://maps.google.com/", "org.chromium.Chromium", false},       // further subdomain
             {"https://google.community/", "org.chromium.Chromium", false},
             {"https://docs.qt.io/", "org.chromium.Chromium", true},             // prefix rule
             {"https://docs.google.com/document/d/1", "org.chromium.Chromium", false},
             {"https://printer.local/", "org.chromium.Chromium", true},
             {"http://localhost:5173/", "org.chromium.Chromium", true},
             {"https://shop.example/", "com.apple.finder", false},               // tab decides, not bundle
             {"file:///tmp/page.html", "com.apple.finder", true},                // no host: bundle decides
             {std::nullopt, "org.gnome.Nautilus", true},
             {std::nullopt, "org.example.Editor", false},
         }) {
        SCOPED_TRACE(tab.value_or("(none)") + " " + bundle);
        EXPECT_EQ(NeutralRule::isNeutral(context(tab, bundle)), neutral);
    }
}

// Hosts longer than ICU keeps inline live on the heap while the pattern reads them.
TEST(Relation, SearchCompanyPatternMatchesWholeHostsOfAnyLength) {
    const std::string longLabel(40, 'a');
    for (const auto& [host, search] : std::initializer_list<std::pair<std::string, bool>>{
             {"google.com", true},
             {"google.co.uk", true},
             {"google.co.uk.evil", false},
             {longLabel + ".google.com", false},
             {"google." + longLabel, false},
             {"google.com" + longLabel, false},
             {"www.bing.com", false},  // normalised hosts have no www.
             {"bing.com", true},
         }) {
        EXPECT_EQ(NeutralRule::isSearchEngine(host), search) << host;
    }
}

TEST(Relation, HostFromUserEntry) {
    struct Case {
        const char* entry;
        std::optional<std::string> host;
    };
    for (const auto& [entry, host] : std::initializer_list<Case>{
             {"  YouTube.com/feed/trending \n", "youtube.com"},
             {"http://WWW.News.Example", "news.example"},
             {"ftp://files.example.org/x", "files.example.org"},
             {"localhost", std::nullopt},
             {"", std::nullopt},
             {"www.site", std::nullopt},  // its only dot went with the prefix
             {"not a host.com", std::nullopt},
         }) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(hostFromUserEntry(entry), host);
    }
}
