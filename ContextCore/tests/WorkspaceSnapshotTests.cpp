#include "ContextCore/WorkspaceSnapshot.h"
#include "ContextCore/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenlot;

namespace {

Url urlOf(const char* text) { return *Url::parse(text); }

WorkspaceSnapshot sample() {
    return WorkspaceSnapshot{
        .takenAt = Date(760'000'123.456789),
        .windows =
            {
                WindowSnapshot{"com.microsoft.VSCode", "Code", "main.cpp — quenlot",
                               Url::fileUrl("/home/me/Mes projets/Été/main.cpp"),
                               WindowFrame{-1440.5, 25, 1200, 800.25}, "DELL U2720Q"},
                WindowSnapshot{"org.gnome.Terminal", "Terminal", std::nullopt, std::nullopt,
                               WindowFrame{0, 0, 640, 480}, std::nullopt},
            },
        .tabs =
            {
                BrowserTabs{"com.google.Chrome",
                            {urlOf("https://github.com/a/b?tab=readme#top"), urlOf("https://x.org/")}},
                BrowserTabs{"org.mozilla.firefox", {urlOf("https://x.org/"), urlOf("https://x.org/")}},
            },
    };
}

} // namespace

TEST(WorkspaceSnapshot, RoundTripKeepsEveryFieldAndOrder) {
    auto original = sample();
    auto data = snapshotData(original);
    ASSERT_FALSE(data.empty());
    auto decoded = decodeText<WorkspaceSnapshot>(data);
    ASSERT_TRUE(decoded) << decoded.error().what();
    EXPECT_EQ(*decoded, original);
    EXPECT_EQ(decoded->takenAt.seconds, 760'000'123.456789);
    // The path with a space and accents travels as percent escapes and comes back as the same file.
    EXPECT_EQ(decoded->windows[0].documentURL->filePath(), "/home/me/Mes projets/Été/main.cpp");
    EXPECT_EQ(Json::parse(data)["windows"][0]["documentURL"],
              "file:///home/me/Mes%20projets/%C3%89t%C3%A9/main.cpp");
}

TEST(WorkspaceSnapshot, WindowWithoutOptionalsWritesOnlyRequiredKeys) {
    auto encoded = encodeSnapshot(sample());
    ASSERT_TRUE(encoded);
    const Json& bare = (*encoded)["windows"][1];
    EXPECT_EQ(bare, Json::parse(R"({"bundleID": "org.gnome.Terminal", "appName": "Terminal",
                                    "frame": {"x": 0, "y": 0, "width": 640, "height": 480}})"));

    auto window = decode<WindowSnapshot>(bare);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, std::nullopt);
    EXPECT_EQ(window->documentURL, std::nullopt);
    EXPECT_EQ(window->screenName, std::nullopt);
}

TEST(WorkspaceSnapshot, EncodesTheDocumentedObject) {
    auto encoded = encodeSnapshot(WorkspaceSnapshot{
        Date(10.5),
        {WindowSnapshot{"app", "App", "T", urlOf("file:///a.txt"), WindowFrame{1, 2, 3, 4}, "S"}},
        {BrowserTabs{"b", {urlOf("https://x.org/p")}}}});
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, Json::parse(R"({
        "takenAt": 10.5,
        "windows": [{"bundleID": "app", "appName": "App", "title": "T", "documentURL": "file:///a.txt",
                     "frame": {"x": 1, "y": 2, "width": 3, "height": 4}, "screenName": "S"}],
        "tabs": [{"bundleID": "b", "urls": ["https://x.org/p"]}]})"));
}

TEST(WorkspaceSnapshot, ReaderTakesNullAsAbsentAndIgnoresUnknownKeys) {
    auto decoded = decodeText<WorkspaceSnapshot>(R"({
        "tabs": [], "extra": true, "takenAt": 3,
        "windows": [{"title": null, "documentURL": null, "screenName": null, "appName": "A", "bundleID": "a",
                     "frame": {"height": 4, "width": 3, "y": 2, "x": 1}, "z": 0}]})");
    ASSERT_TRUE(decoded) << decoded.error().what();
    EXPECT_EQ(*decoded, (WorkspaceSnapshot{Date(3),
                                           {WindowSnapshot{"a", "A", std::nullopt, std::nullopt,
                                                           WindowFrame{1, 2, 3, 4}, std::nullopt}},
                                           {}}));
}

TEST(WorkspaceSnapshot, MalformedInputDoesNotDecodeAndReadsAsEmpty) {
    const char* cases[] = {
        R"({"takenAt": 0, "tabs": []})",                                                   // no windows
        R"({"takenAt": 0, "windows": []})",                                                // no tabs
        R"({"windows": [], "tabs": []})",                                                  // no date
        R"({"takenAt": "0", "windows": [], "tabs": []})",                                  // date as text
        R"({"takenAt": null, "windows": [], "tabs": []})",                                 // what a NaN became
        R"({"takenAt": 0, "windows": {}, "tabs": []})",                                    // not an array
        R"({"takenAt": 0, "windows": [], "tabs": [{"bundleID": "b", "urls": ["a b"]}]})",  // not a URL
        R"({"takenAt": 0, "windows": [{"bundleID": "a", "appName": "A"}], "tabs": []})",   // no frame
        R"({"takenAt": 0, "windows": [{"bundleID": "a", "appName": "A", "title": 5,
            "frame": {"x": 1, "y": 2, "width": 3, "height": 4}}], "tabs": []})",            // optional of wrong type
        R"({"takenAt": 0, "windows": [], "tabs": [{"bundleID": "b"}]})",                   // no urls
        R"([])",
        "",
        "{",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeText<WorkspaceSnapshot>(text));
        EXPECT_EQ(snapshotFromData(text), WorkspaceSnapshot::empty());
    }
}

TEST(WorkspaceSnapshot, EmptyIsTheDistantPastWithNothingOpen) {
    const auto& empty = WorkspaceSnapshot::empty();
    EXPECT_EQ(&empty, &WorkspaceSnapshot::empty());
    auto encoded = encodeSnapshot(empty);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, Json::parse(R"({"takenAt": -63114076800, "windows": [], "tabs": []})"));
    EXPECT_EQ(snapshotFromData(snapshotData(empty)), empty);
}

TEST(WorkspaceSnapshot, EqualityIsOrderSensitive) {
    auto a = sample();
    auto b = a;
    std::swap(b.windows[0], b.windows[1]);
    EXPECT_NE(a, b);

    b = a;
    std::swap(b.tabs[0].urls[0], b.tabs[0].urls[1]);
    EXPECT_NE(a, b);

    b = a;
    b.windows[1].title = "";
    EXPECT_NE(a, b);  // an empty title is not an absent one
}

TEST(WorkspaceSnapshot, NonFiniteNumbersRefuseToEncode) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {inf, -inf, nan}) {
        auto s = sample();
        s.windows[1].frame.width = bad;
        EXPECT_FALSE(encodeSnapshot(s));
        EXPECT_EQ(snapshotData(s), "");
        EXPECT_EQ(snapshotFromData(snapshotData(s)), WorkspaceSnapshot::empty());
        // Encoding it directly must not write null either.
        EXPECT_THROW(encode(s), std::invalid_argument);
        EXPECT_THROW(encode(s.windows), std::invalid_argument);

        s = sample();
        s.takenAt = Date(bad);
        EXPECT_FALSE(encodeSnapshot(s));
    }
}

TEST(WorkspaceSnapshot, TitlesThatAreNotUtf8StillEncode) {
    auto s = sample();
    s.windows[1].title = std::string("build \xFF\xFE log");
    const std::string data = snapshotData(s);
    ASSERT_FALSE(data.empty());
    auto back = snapshotFromData(data);
    EXPECT_EQ(back.windows.size(), 2u);
    EXPECT_EQ(back.windows[1].title, "build \uFFFD\uFFFD log");
}
