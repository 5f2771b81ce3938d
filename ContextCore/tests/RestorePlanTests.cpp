#include "ContextCore/SnapshotMatcher.h"

#include <gtest/gtest.h>

using namespace quenlot;
using SnapshotMatcher::WindowDescription;
using Matches = std::map<std::size_t, std::size_t>;

namespace {

Url url(const char* text) { return *Url::parse(text); }

WindowDescription doc(const char* text, std::optional<std::string> title = std::nullopt) {
    return {url(text), std::move(title)};
}
WindowDescription titled(std::string title) { return {std::nullopt, std::move(title)}; }

WindowSnapshot window(std::string bundleID, std::optional<Url> document = std::nullopt) {
    return {std::move(bundleID), "App", std::nullopt, std::move(document), WindowFrame{0, 0, 100, 100}, std::nullopt};
}

} // namespace

TEST(SnapshotMatcher, MatchTable) {
    struct Case {
        const char* name;
        std::vector<WindowDescription> wanted;
        std::vector<WindowDescription> live;
        Matches expected;
    };
    const Case cases[] = {
        {"same document through a dot-dot and a doubled separator",
         {doc("file:///home/me/src/../notes.md"), doc("file:///home/me//todo.md")},
         {doc("file:///home/me/todo.md"), doc("file:///home/me/notes.md")},
         {{0, 1}, {1, 0}}},
        {"one document in three wanted windows, two live ones: lowest live first, third unmatched",
         {doc("file:///a.txt"), doc("file:///a.txt"), doc("file:///a.txt")},
         {titled("x"), doc("file:///a.txt"), doc("file:///a.txt")},
         {{0, 1}, {1, 2}}},
        {"a later document match beats an earlier title match",
         {titled("Report"), doc("file:///r.txt")},
         {doc("file:///r.txt", "Report"), titled("Report")},
         {{0, 1}, {1, 0}}},
        {"decorations are not part of the title, letter case is",
         {titled("(3) Inbox"), titled("Draft")},
         {titled("draft"), titled("Inbox"), titled("• Draft — Edited")},
         {{0, 1}, {1, 2}}},
        {"a title that normalises to nothing never matches, not even another empty one",
         {titled("(2) •"), titled(""), {url("file:///a.txt"), "(1)"}},
         {titled(""), titled("(5)"), doc("file:///a.txt")},
         {{2, 2}}},
        {"a document without a live counterpart may still match by title",
         {doc("file:///gone.txt", "Notes")},
         {doc("file:///other.txt", "Notes")},
         {{0, 0}}},
        {"a web document and a file of the same path are different documents",
         {doc("https://h/a.txt")},
         {doc("file:///a.txt"), doc("https://h/a.txt")},
         {{0, 1}}},
        {"live windows without title or document match nothing", {titled("A")}, {{}, {}}, {}},
        {"nothing wanted", {}, {titled("A")}, {}},
        {"nothing live", {titled("A")}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapshotMatcher::match(c.wanted, c.live), c.expected);
    }
}

TEST(SnapshotMatcher, MatchIndexIsMatchOfOne) {
    std::vector<WindowDescription> live{titled("Inbox"), doc("file:///a.txt", "a.txt"), titled("Inbox")};
    EXPECT_EQ(SnapshotMatcher::matchIndex(url("file:///x/../a.txt"), std::nullopt, live), 1u);
    EXPECT_EQ(SnapshotMatcher::matchIndex(std::nullopt, "(4) Inbox", live), 0u);
    EXPECT_EQ(SnapshotMatcher::matchIndex(url("file:///b.txt"), "a.txt", live), 1u);
    EXPECT_EQ(SnapshotMatcher::matchIndex(std::nullopt, std::nullopt, live), std::nullopt);
    EXPECT_EQ(SnapshotMatcher::matchIndex(std::nullopt, "  ", live), std::nullopt);
}

TEST(RestorePlan, LaunchesMissingAppsOnceInOrderOfFirstAppearance) {
    WorkspaceSnapshot snapshot{Date(0),
                               {window("org.gnome.TextEditor"), window("code"), window("org.gnome.TextEditor"),
                                window("org.gnome.Terminal"), window("code")},
                               {}};
    auto plan = SnapshotMatcher::plan(snapshot, {"org.gnome.Terminal"}, {}, {});
    EXPECT_EQ(plan.appsToLaunch, (std::vector<std::string>{"org.gnome.TextEditor", "code"}));
    EXPECT_TRUE(plan.documentsToOpen.empty());
    EXPECT_TRUE(plan.tabsToOpen.empty());
}

TEST(RestorePlan, ReopensDocumentsNotShownByTheirApplication) {
    auto a = url("file:///home/me/a.txt");
    auto b = url("file:///home/me/b.txt");
    auto c = url("file:///home/me/c.txt");
    WorkspaceSnapshot snapshot{Date(0),
                               {
                                   window("editor", a),  // shown by editor through another spelling
                                   window("viewer", b),  // the first application to show b opens it
                                   window("editor", b),
                                   window("editor", c),  // open, but only in viewer
                                   window("viewer"),
                               },
                               {}};
    std::map<std::string, std::vector<WindowDescription>> live{
        {"editor", {doc("file:///home/me/./a.txt")}},
        {"viewer", {doc("file:///home/me/c.txt")}},
    };
    auto plan = SnapshotMatcher::plan(snapshot, {"editor", "viewer"}, live, {});
    EXPECT_TRUE(plan.appsToLaunch.empty());
    EXPECT_EQ(plan.documentsToOpen, (std::vector<DocumentToOpen>{{"viewer", b}, {"editor", c}}));

    // An application running without any window still has its documents reopened.
    plan = SnapshotMatcher::plan(snapshot, {"editor", "viewer"}, {}, {});
    EXPECT_EQ(plan.documentsToOpen, (std::vector<DocumentToOpen>{{"editor", a}, {"viewer", b}, {"editor", c}}));
}

TEST(RestorePlan, ReopensTabsThatAreNotOpenAndNeverLaunchesTabOnlyBrowsers) {
    auto p = url("https://x.org/p");
    auto q = url("https://x.org/q");
    auto r = url("https://x.org/r");
    WorkspaceSnapshot snapshot{Date(0),
                               {window("firefox")},
                               {
                                   BrowserTabs{"chrome", {p, q}},     // all open: no entry
                                   BrowserTabs{"firefox", {p, q, q}},  // q missing twice: reopened twice
                                   BrowserTabs{"brave", {r, p}},       // nothing known open
                               }};
    std::map<std::string, std::vector<Url>> open{{"chrome", {q, p, r}}, {"firefox", {p}}};
    auto plan = SnapshotMatcher::plan(snapshot, {}, {}, open);
    EXPECT_EQ(plan.appsToLaunch, std::vector<std::string>{"firefox"});
    EXPECT_EQ(plan.tabsToOpen, (std::vector<BrowserTabs>{{"firefox", {q, q}}, {"brave", {r, p}}}));
}

TEST(RestorePlan, TabsCompareByExactTextNotByNormalisedForm) {
    WorkspaceSnapshot snapshot{Date(0), {}, {BrowserTabs{"b", {url("https://X.org/p?a=1")}}}};
    auto plan = SnapshotMatcher::plan(snapshot, {}, {}, {{"b", {url("https://x.org/p")}}});
    EXPECT_EQ(plan.tabsToOpen, (std::vector<BrowserTabs>{{"b", {url("https://X.org/p?a=1")}}}));
}

TEST(RestorePlan, NothingToDoIsEmpty) {
    EXPECT_TRUE(SnapshotMatcher::plan(WorkspaceSnapshot::empty(), {}, {}, {}).isEmpty());
    EXPECT_TRUE(RestorePlan{}.isEmpty());
    EXPECT_FALSE((RestorePlan{{}, {}, {BrowserTabs{"b", {}}}}).isEmpty());

    WorkspaceSnapshot everythingOpen{Date(0), {window("e", url("file:///a"))}, {BrowserTabs{"b", {url("https://x/")}}}};
    EXPECT_TRUE(SnapshotMatcher::plan(everythingOpen, {"e"}, {{"e", {doc("file:///a")}}}, {{"b", {url("https://x/")}}})
                    .isEmpty());
}
