#include "ContextCore/Activity.h"
#include "ContextCore/Json.h"
#include "ContextCore/TitleNormalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace quenlot;

namespace {

std::optional<Url> url(const char* text) { return Url::parse(text); }

ActivityEvent event(std::optional<std::string> title, std::optional<Url> document = {}, std::optional<Url> tab = {},
                    std::string bundle = "org.example.App") {
    ActivityEvent e;
    e.id = Uuid::random();
    e.timestamp = Date(1000);
    e.bundleID = std::move(bundle);
    e.appName = "Example";
    e.pid = 42;
    e.windowTitle = std::move(title);
    e.documentURL = std::move(document);
    e.tabURL = std::move(tab);
    return e;
}

} // namespace

TEST(TitleNormalizer, RemovesDecorations) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const auto& [in, out] : std::initializer_list<Case>{
             {"(3) Inbox", "Inbox"},
             {"  (12+)   Inbox  ", "Inbox"},
             {"Inbox (4)", "Inbox"},
             {"Report \u2014 Edited", "Report"},
             {"Report \u2013 modifiée", "Report"},
             {"Report - MODIFIED", "Report"},
             {"Report-edited", "Report"},
             {"Rapport \u2014 MODIFI\u00C9E \u2028", "Rapport"},
             {"Notes \u2014 edited log", "Notes \u2014 edited log"},
             {"\u2022 main.cpp", "main.cpp"},
             {"main.cpp \u25CF", "main.cpp"},
             {"**notes**", "notes"},
             {"(2) \u2022 Plan \u2014 Edited", "Plan"},
             {"a \t\n  b\u00A0\u00A0c", "a b c"},
             {"(5) \u25CF", ""},
             {"Chapter (draft)", "Chapter (draft)"},
             {"Edited", "Edited"},
             {"(\u0663) Arabic digits", "Arabic digits"},  // \d is Unicode-aware
             // White space as the regex engine sees it, with and without a decoration.
             {"\u2028 x\u000B\u0085\u3000y \t", "x y"},
             {"(1) \u2028 x\u000B\u0085\u3000y \t", "x y"},
             {"x\u200By", "x\u200By"},  // a zero-width space is not white space
         }) {
        SCOPED_TRACE(in);
        EXPECT_EQ(TitleNormalizer::normalize(in), out);
    }
}

// Titles without a decoration skip the regular expressions, and titles seen before come from
// memory: both must give exactly what the regular expressions give. Every character class that
// matters sits at the start, the middle and the end of a title.
TEST(TitleNormalizer, QuickPathAndMemoryAgreeWithTheRules) {
    const std::vector<std::string> pieces{
        " ", "\t", "\n", "\v", "\f", "\r", "\x1C", "\x1F", "\u0085", "\u00A0", "\u1680", "\u2007", "\u2028",
        "\u2029", "\u200B", "\u3000", "\uFEFF", "-", "\u2014", "\u2013", "(", ")", "(3)", "*", "\u2022", "\u25CF",
        "\u25E6", "\u00B7", "e", "E", "d", "\u00E9", "\u00C9", "edited", "Edited", "modifi\u00E9e", "x", "\U0001F600",
        "\xFF", "\xC3", "\xE2\x80", std::string(1, '\0')};
    std::vector<std::string> titles{"", "engine.cpp \u2014 quenlot", "ana@desk: ~/src/quenlot", "Notes - draft"};
    for (const auto& a : pieces) {
        titles.push_back(a);
        titles.push_back(a + "Report" + a);
        titles.push_back("Report " + a);
        titles.push_back(a + " Report");
        for (const auto& b : pieces) titles.push_back(a + "Title" + b);
    }
    for (const auto& title : titles) {
        SCOPED_TRACE(title);
        const std::string expected = TitleNormalizer::detail::normalizeWithRegexes(title);
        EXPECT_EQ(TitleNormalizer::detail::normalizeUncached(title), expected);
        EXPECT_EQ(TitleNormalizer::normalize(title), expected);  // learnt here
        EXPECT_EQ(TitleNormalizer::normalize(title), expected);  // remembered
    }
}

TEST(TitleNormalizer, MemoryOfRecentTitlesKeepsTitlesApart) {
    // More titles than the memory holds, in turn, some of them long: each gets its own answer.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::string body = "doc" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7) * 100, 'x');
            EXPECT_EQ(TitleNormalizer::normalize("(" + std::to_string(i) + ") " + body + " \u2014 Edited"), body);
            EXPECT_EQ(TitleNormalizer::normalize(body + "  "), body);
        }
    }
}

TEST(TitleNormalizer, SameResultFromConcurrentCallers) {
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = TitleNormalizer::normalize("(1) \u2022 Draft \u2014 Edited"); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "Draft");
}

TEST(ActivityEvent, ContextKeyChoosesDocumentThenTabThenTitle) {
    struct Case {
        ActivityEvent e;
        const char* key;
    };
    const Case cases[] = {
        {event("Title", url("file:///a/./b/../c.txt"), url("https://x.com/")), "org.example.App|file:///a/c.txt"},
        {event("Title", url("https://docs.example/Doc?a=1")), "org.example.App|https://docs.example/Doc?a=1"},
        {event("Title", {}, url("https://WWW.X.com/Path?q=1#f")), "org.example.App|https://www.x.com/Path"},
        {event("(3) Inbox"), "org.example.App|Inbox"},
        {event("\u2022"), "org.example.App|"},
        {event(std::nullopt), "org.example.App|"},
    };
    for (const auto& [e, key] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(e.contextKey().rawValue(), key);
    }
}

// Document URLs already in standard form are taken as written; every other one is rebuilt.
TEST(ActivityEvent, DocumentKeyIsTheStandardisedUrlWithoutUserInfo) {
    for (const char* text : {"file:///a/b.txt", "file:///a/b/", "file:///", "file:///a/./b.txt", "file:///a/../b.txt",
                             "file:///a//b.txt", "file:///a/.", "file:///a/..", "file:///a/.b/..c/b.", "file://host/a/b",
                             "file://ana@host/a/b", "https://ana:pw@docs.example/a/../b", "https://docs.example//a/./b",
                             "file:a/b", "file:./a", "file:///a%2E/b"}) {
        SCOPED_TRACE(text);
        const auto parsed = url(text);
        ASSERT_TRUE(parsed);
        const std::string expected = "org.example.App|" + parsed->withoutUserInfo().standardizedFileUrl().absoluteString();
        EXPECT_EQ(event("Title", parsed).contextKey().rawValue(), expected);
    }
}

TEST(ActivityEvent, DisplayTitleFallsBackToDocumentThenApp) {
    EXPECT_EQ(event("(2) Plan").displayTitle(), "Plan");
    EXPECT_EQ(event("\u25CF", url("file:///a/My%20Plan.txt")).displayTitle(), "My Plan.txt");
    EXPECT_EQ(event(std::nullopt).displayTitle(), "Example");
}

TEST(ActivityEvent, CounterChangeKeepsTheKeyButIsANewSample) {
    auto a = event("(1) Inbox");
    auto b = event("(2) Inbox");
    EXPECT_EQ(a.contextKey(), b.contextKey());
    EXPECT_EQ(a.displayTitle(), b.displayTitle());
    EXPECT_FALSE(a.isSameActivity(b));
    auto c = a;
    c.id = Uuid::random();
    c.timestamp = Date(5000);
    c.appName = "Renamed";
    c.project = "p";
    EXPECT_TRUE(a.isSameActivity(c));
    EXPECT_NE(a, c);
}

TEST(ContextInfo, TaskSiteAndRelatedKeys) {
    ContextInfo browser(event("Video", {}, url("https://WWW.Video.COM/watch?v=1"), "org.chromium.Chromium"));
    EXPECT_EQ(browser.taskKey(), "site:video.com");
    EXPECT_EQ(browser.siteOrAppKey(), "site:video.com");
    EXPECT_EQ(browser.relatedKey(), browser.key.rawValue());

    ContextInfo mobile(event("x", {}, url("https://m.site.org/")));
    EXPECT_EQ(mobile.taskKey(), "site:m.site.org");

    ContextInfo hostless(event("Local", {}, url("file:///tmp/page.html"), "org.chromium.Chromium"));
    EXPECT_EQ(hostless.taskKey(), hostless.key.rawValue());
    EXPECT_EQ(hostless.siteOrAppKey(), "org.chromium.Chromium");

    auto withProject = event("main.cpp", url("file:///src/main.cpp"), url("https://a.com/"));
    withProject.project = "QuenLot";
    ContextInfo project(withProject);
    EXPECT_EQ(project.taskKey(), "project:quenlot");
    EXPECT_EQ(project.siteOrAppKey(), "site:a.com");

    ContextInfo app(event("Notes"));
    EXPECT_EQ(app.taskKey(), "org.example.App|Notes");
    EXPECT_EQ(app.relatedKey(), "org.example.App");
}

TEST(ContextInfo, UnicodeProjectNamesAreLowerCased) {
    auto e = event("x");
    e.project = "ÉCOLE";
    EXPECT_EQ(ContextInfo(e).taskKey(), "project:école");
}

TEST(ContextKey, BundlePartStopsAtTheFirstBar) {
    EXPECT_EQ(ContextKey("com.app|a|b").bundleID(), "com.app");
    EXPECT_EQ(ContextKey("com.app").bundleID(), "com.app");
}

TEST(ContextInfo, ProjectMakesContextsUnequalButKeysEqual) {
    ContextInfo a(event("Doc"));
    ContextInfo b = a;
    b.project = "p";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.key, b.key);
    EXPECT_NE(std::hash<ContextInfo>{}(a), std::hash<ContextInfo>{}(b));
}

TEST(ActivityJson, MinimalContextHasExactlyTheRequiredKeys) {
    ContextInfo c(event(std::nullopt));
    c.windowTitle.reset();
    Json j = encode(c);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "bundleID", "appName", "title", "pid"}));
    EXPECT_EQ(j["key"], Json::parse(R"({"rawValue":"org.example.App|"})"));
}

TEST(ActivityJson, RoundTrips) {
    auto e = event("(1) Draft", url("file:///a/b.txt"), url("https://x.com/p"));
    e.project = "Quenlot";
    Json j = encode(e);
    EXPECT_EQ(j["id"], e.id.string());
    EXPECT_EQ(j["timestamp"], 1000.0);
    EXPECT_EQ(*decode<ActivityEvent>(j), e);

    ContextInfo c(e);
    EXPECT_EQ(encode(*decode<ContextInfo>(encode(c))), encode(c));
    EXPECT_EQ(*decode<ContextInfo>(encode(c)), c);
}

TEST(ActivityJson, DecodingRules) {
    const Json good = Json::parse(R"({"id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0","timestamp":12.5,
        "bundleID":"b","appName":"A","pid":7,"windowTitle":null,"tabURL":"https://a.com/"})");
    auto e = decode<ActivityEvent>(good);
    ASSERT_TRUE(e) << e.error().what();
    EXPECT_FALSE(e->windowTitle);
    EXPECT_EQ(e->tabURL->absoluteString(), "https://a.com/");

    struct Case {
        const char* key;
        Json value;  // null means: remove the key
    };
    for (const auto& [key, value] : std::initializer_list<Case>{
             {"id", nullptr}, {"id", "not-a-uuid"}, {"pid", "7"}, {"pid", 7.5}, {"pid", 1e12},
             {"timestamp", "now"}, {"tabURL", "not a url"}, {"windowTitle", 3}}) {
        SCOPED_TRACE(key);
        Json bad = good;
        if (value.is_null()) bad.erase(key); else bad[key] = value;
        EXPECT_FALSE(decode<ActivityEvent>(bad));
    }
    EXPECT_FALSE(decodeText<ActivityEvent>("{not json"));
    EXPECT_FALSE(decode<ActivityEvent>(Json::array()));
}
