#include "notch/NotchAction.h"
#include "notch/NotchContent.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using namespace quenlot;

namespace {

ContextInfo context(const std::string& bundleID, const std::string& title) {
    ContextInfo c;
    c.key = ContextKey(bundleID + "|" + title);
    c.bundleID = bundleID;
    c.appName = bundleID;
    c.title = title;
    return c;
}

const ContextInfo reportInEditor = context("org.example.editor", "report.txt");

SwitcherTask task(double focusToday) { return {reportInEditor, std::string("intro"), Date(100), focusToday, true}; }

TaskSwitcher switcher() {
    TaskSwitcher s;
    s.current = task(60);
    s.recent = {task(60), task(120)};
    s.projects = {{"Report", "project:report", reportInEditor, std::nullopt, 30, false}};
    s.focusMinutes = 25;
    s.parkedCount = 2;
    return s;
}

DayPlan plan(std::vector<DayPlan::Item> items) { return DayPlan{std::move(items)}; }
const DayPlan::Item first{"a", "Write", "report", std::string("org.example.editor"), true};
const DayPlan::Item second{"b", "Read", "mail", std::nullopt, false};

struct EqualityCase {
    std::string what;
    NotchContent a;
    NotchContent b;
    bool equal;
};

} // namespace

TEST(NotchContent, EqualityIsExactFieldByField) {
    const std::vector<EqualityCase> cases{
        {"absent versus empty toast detail", NotchToast{"checkmark", "Saved", std::nullopt},
         NotchToast{"checkmark", "Saved", std::string()}, false},
        {"same toast", NotchToast{"checkmark", "Saved", std::string("x")}, NotchToast{"checkmark", "Saved", std::string("x")},
         true},
        {"day plan in another order", plan({first, second}), plan({second, first}), false},
        {"empty day plans", plan({}), plan({}), true},
        {"switcher parked count", switcher(),
         [] {
             auto s = switcher();
             s.parkedCount = 3;
             return s;
         }(),
         false},
        {"switcher seconds of one recent row", switcher(),
         [] {
             auto s = switcher();
             s.recent[1].focusToday += 1;
             return s;
         }(),
         false},
        {"same switcher", switcher(), switcher(), true},
        {"question leaving versus evening", ResumeQuestion{reportInEditor, questionReason::Leaving{}},
         ResumeQuestion{reportInEditor, questionReason::Evening{}}, false},
        {"focus-end minutes", ResumeQuestion{reportInEditor, questionReason::FocusEnd{25}},
         ResumeQuestion{reportInEditor, questionReason::FocusEnd{50}}, false},
        {"meeting title", ResumeQuestion{reportInEditor, questionReason::Meeting{"Standup", Date(10)}},
         ResumeQuestion{reportInEditor, questionReason::Meeting{"Review", Date(10)}}, false},
        {"breadcrumb focus end absent versus present", Breadcrumb{reportInEditor, Date(5), std::nullopt, true},
         Breadcrumb{reportInEditor, Date(5), Date(6), true}, false},
        {"resume offer reason", ResumeOffer{reportInEditor, std::nullopt, Date(1), {}, true, OfferReason::afterCall},
         ResumeOffer{reportInEditor, std::nullopt, Date(1), {}, true, OfferReason::afterMeeting}, false},
        {"digest moment", ParkedDigest{ParkedDigest::Moment::afterFocus, {}}, ParkedDigest{ParkedDigest::Moment::evening, {}},
         false},
        {"different cases with empty payloads", ParkPrompt{}, GentleSuggestion{}, false},
        {"gentle suggestions", GentleSuggestion{}, GentleSuggestion{}, true},
        {"week summaries", WeekSummary{}, WeekSummary{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    }
}

TEST(NotchContent, CompactActivitiesCompareByCaseAndPayload) {
    const CompactActivity focus = compactActivity::Focus{Date(0), Date(1500), "org.example.editor"};
    EXPECT_NE(focus, CompactActivity(compactActivity::Focus{Date(0), Date(1500), "org.example.mail"}));
    EXPECT_EQ(focus, CompactActivity(compactActivity::Focus{Date(0), Date(1500), "org.example.editor"}));
    EXPECT_NE(CompactActivity(compactActivity::Drift{"a"}), CompactActivity(compactActivity::Meeting{"a", Date(0)}));
}

TEST(NotchContent, PickedCountCountsPickedItems) {
    EXPECT_EQ(plan({}).pickedCount(), 0);
    EXPECT_EQ(plan({first, second, first}).pickedCount(), 2);
}

TEST(NotchContent, CasesKeepTheirOrderAndNames) {
    EXPECT_EQ(caseName(NotchContent(Breadcrumb{})), "breadcrumb");
    EXPECT_EQ(caseName(NotchContent(WeekSummary{})), "week");
    EXPECT_EQ(caseName(NotchContent(GentleSuggestion{})), "gentleSuggestion");
    EXPECT_EQ(NotchContent(GentleSuggestion{}).index(), 10u);
    EXPECT_EQ(caseName(NotchAction(action::SubmitNote{"x"})), "submitNote");
    EXPECT_EQ(caseName(NotchAction(action::ToggleDayTask{"a"})), "toggleDayTask");
    EXPECT_EQ(caseName(NotchAction(action::TimedOut{})), "timedOut");
    EXPECT_EQ(std::variant_size_v<NotchAction>, 24u);
    // The field-free enumerations serve as keys.
    EXPECT_EQ((std::unordered_set<NotchStyle>{NotchStyle::pill, NotchStyle::pill, NotchStyle::island}).size(), 2u);
}
