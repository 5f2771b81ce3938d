#include "ContextCore/WorkingSet.h"
#include "ContextCore/Json.h"

#include "Contexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quenlot {
namespace {

using test::tab;
using test::window;

// Key order is not part of the format: compare as unordered JSON.
nlohmann::json plain(const Json& j) { return nlohmann::json::parse(j.dump()); }

const std::string task = "project:quenlot";
const std::string otherTask = "site:tracker.example.com";

TEST(WorkingSetTest, MemberKeyIsTheNormalisedSiteElseTheApplication) {
    struct Case {
        ContextInfo context;
        std::string key;
    };
    const Case cases[] = {
        {tab("https://WWW.Docs.Example.com/a?b#c"), "site:docs.example.com"},
        {tab("https://m.docs.example.com/other"), "site:docs.example.com"},
        {tab("https://mobile.docs.example.com/"), "site:docs.example.com"},
        {tab("file:///home/u/page.html"), "org.example.browser"},
        {window("org.example.terminal"), "org.example.terminal"},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkingSet::memberKey(c.context), c.key) << c.context.key.rawValue();
}

TEST(WorkingSetTest, SecondSightingLinksAMember) {
    WorkingSet set;
    set.observe(tab("https://www.docs.example.com/a"), task);
    EXPECT_FALSE(set.isLinked(tab("https://docs.example.com/b"), task));
    EXPECT_EQ(set.links.at(task).at("site:docs.example.com"), 1);

    set.observe(tab("https://m.docs.example.com/c"), task);
    EXPECT_TRUE(set.isLinked(tab("https://docs.example.com/b"), task));
    EXPECT_FALSE(set.isLinked(tab("https://docs.example.com/b"), otherTask));
    EXPECT_FALSE(set.isLinked(window("org.example.terminal"), task));
}

TEST(WorkingSetTest, LinkRaisesTheCountToTwoButNeverLowersIt) {
    const std::pair<int, std::int64_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {5, 5}};
    for (auto [sightings, expected] : cases) {
        SCOPED_TRACE(sightings);
        WorkingSet set;
        ContextInfo terminal = window("org.example.terminal");
        for (int i = 0; i < sightings; ++i) set.observe(terminal, task);
        set.link(terminal, task);
        EXPECT_EQ(set.links.at(task).at("org.example.terminal"), expected);
        EXPECT_TRUE(set.isLinked(terminal, task));
        EXPECT_EQ(set.unlinked, std::nullopt);
    }
}

TEST(WorkingSetTest, UnlinkRefusesFurtherSightingsForThatTaskOnly) {
    WorkingSet set;
    ContextInfo terminal = window("org.example.terminal");
    ContextInfo mail = window("org.example.mail");
    set.link(terminal, task);
    set.link(mail, task);

    set.unlink("org.example.terminal", task);
    EXPECT_FALSE(set.isLinked(terminal, task));
    set.observe(terminal, task);
    set.observe(terminal, task);
    EXPECT_FALSE(set.links.at(task).contains("org.example.terminal"));
    set.observe(terminal, otherTask);
    EXPECT_EQ(set.links.at(otherTask).at("org.example.terminal"), 1);

    // The last member takes its task out of the links; a member never linked is still refused.
    set.unlink("org.example.mail", task);
    EXPECT_FALSE(set.links.contains(task));
    set.unlink("site:never.example.com", otherTask);
    EXPECT_EQ(set.unlinked, (std::map<std::string, WorkingSet::Members, std::less<>>{
                                {task, {"org.example.mail", "org.example.terminal"}},
                                {otherTask, {"site:never.example.com"}},
                            }));
    EXPECT_EQ(set.links.at(otherTask).size(), 1u);
}

TEST(WorkingSetTest, RefusalsShowInJsonUntilReset) {
    WorkingSet set;
    ContextInfo terminal = window("org.example.terminal");
    set.observe(terminal, task);
    set.unlink("org.example.terminal", task);
    EXPECT_EQ(plain(encode(set)), nlohmann::json::parse(R"({"links": {}, "unlinked": {"project:quenlot": ["org.example.terminal"]}})"));

    // Linking again lifts the refusal but keeps its (now empty) set.
    set.link(terminal, task);
    EXPECT_EQ(plain(encode(set)), nlohmann::json::parse(R"({
        "links": {"project:quenlot": {"org.example.terminal": 2}},
        "unlinked": {"project:quenlot": []}
    })"));

    set.reset();
    EXPECT_EQ(set, WorkingSet{});
    EXPECT_EQ(plain(encode(set)), nlohmann::json::parse(R"({"links": {}})"));
}

TEST(WorkingSetTest, LinkedMembersListsOnlyLinksInCodePointOrder) {
    WorkingSet set;
    set.link(window("org.zeta"), "task:b");
    set.link(window("org.Alpha"), "task:b");
    set.link(window("org.\xc3\xa9t\xc3\xa9"), "task:b");  // "org.été" sorts after every ASCII key
    set.observe(window("org.once"), "task:b");
    set.observe(window("org.once"), "task:a");
    set.link(window("org.beta"), "task:C");

    EXPECT_EQ(set.linkedMembers(), (std::vector<WorkingSet::LinkedTask>{
                                       {"task:C", {"org.beta"}},
                                       {"task:b", {"org.Alpha", "org.zeta", "org.\xc3\xa9t\xc3\xa9"}},
                                   }));
}

TEST(WorkingSetTest, JsonRoundTripKeepsAbsentAndEmptyRefusalsApart) {
    WorkingSet set;
    set.observe(tab("https://docs.example.com/a"), task);
    set.link(window("org.example.terminal"), task);
    set.link(window("org.example.terminal"), otherTask);
    set.unlink("org.example.mail", otherTask);

    Json encoded = encode(set);
    EXPECT_EQ(plain(encoded), nlohmann::json::parse(R"({
        "links": {
            "project:quenlot": {"site:docs.example.com": 1, "org.example.terminal": 2},
            "site:tracker.example.com": {"org.example.terminal": 2}
        },
        "unlinked": {"site:tracker.example.com": ["org.example.mail"]}
    })"));
    EXPECT_EQ(*decode<WorkingSet>(encoded), set);
    EXPECT_EQ(WorkingSet::fromStoredText(encoded.dump()), set);

    auto withoutRefusals = decodeText<WorkingSet>(R"({"links": {"t": {"m": 3}}})");
    auto withNullRefusals = decodeText<WorkingSet>(R"({"links": {"t": {"m": 3}}, "unlinked": null})");
    auto withEmptyRefusals = decodeText<WorkingSet>(R"({"links": {"t": {"m": 3}}, "unlinked": {}})");
    ASSERT_TRUE(withoutRefusals && withNullRefusals && withEmptyRefusals);
    EXPECT_EQ(withoutRefusals->unlinked, std::nullopt);
    EXPECT_EQ(*withoutRefusals, *withNullRefusals);
    EXPECT_NE(*withoutRefusals, *withEmptyRefusals);
    EXPECT_EQ(plain(encode(*withEmptyRefusals)), nlohmann::json::parse(R"({"links": {"t": {"m": 3}}, "unlinked": {}})"));

    auto repeated = decodeText<WorkingSet>(R"({"links": {}, "unlinked": {"t": ["a", "b", "a"]}})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->unlinked->at("t"), (WorkingSet::Members{"a", "b"}));
}

TEST(WorkingSetTest, StoredValueThatDoesNotDecodeReadsAsEmpty) {
    const char* stored[] = {
        R"({"unlinked": {}})",                    // no links
        R"({"links": {"t": {"m": "two"}}})",      // count of the wrong type
        R"({"links": {"t": {"m": 2.5}}})",        // count not an integer
        R"({"links": {}, "unlinked": {"t": "m"}})",  // refusals not an array
        R"([])",
        "not json",
    };
    for (const char* text : stored) {
        EXPECT_FALSE(decodeText<WorkingSet>(text)) << text;
        EXPECT_EQ(WorkingSet::fromStoredText(text), WorkingSet{}) << text;
    }
    EXPECT_EQ(WorkingSet::fromStored(Json()), WorkingSet{});
    EXPECT_EQ(WorkingSet::fromStored(Json::parse(R"({"links": {"t": {"m": 2}}})")).links.at("t").at("m"), 2);
}

TEST(WorkingSetTest, AStoredCountAtItsLimitDoesNotOverflow) {
    WorkingSet set = WorkingSet::fromStoredText(R"({"links": {"t": {"org.example.terminal": 9223372036854775807}}})");
    set.observe(window("org.example.terminal"), "t");
    EXPECT_EQ(set.links.at("t").at("org.example.terminal"), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(set.isLinked(window("org.example.terminal"), "t"));
}

} // namespace
} // namespace quenlot
