#include "sensing/RestoreReport.h"

#include <gtest/gtest.h>

namespace quenlot {
namespace {

TEST(RestoreReport, TheMessageSaysWhatCameBackAndWhatDidNot) {
    struct Case {
        std::string name;
        RestoreReport report;
        NotchToast message;
    };
    const std::vector<Case> cases{
        {"all back",
         {Date(1), 2, 3, {}},
         {"checkmark.circle", "Workspace restored", "5 windows and tabs back in place"}},
        {"one failure",
         {Date(1), 2, 0, {"Couldn’t open Mail"}},
         {"exclamationmark.circle", "Mostly restored", "Couldn’t open Mail"}},
        {"two failures",
         {Date(1), 0, 1, {"a", "b"}},
         {"exclamationmark.circle", "Mostly restored", "2 items couldn’t be restored"}},
        {"nothing to put back",
         {Date(1), 0, 0, {}},
         {"checkmark.circle", "Workspace restored", "0 windows and tabs back in place"}},
        // Nothing came back at all: a failure, never "mostly".
        {"nothing back",
         {Date(1), 0, 0, {"Couldn’t open Mail"}},
         {"exclamationmark.circle", "Couldn’t restore workspace", "Couldn’t open Mail"}},
        {"nothing back, several failures",
         {Date(1), 0, 0, {"a", "b", "c"}},
         {"exclamationmark.circle", "Couldn’t restore workspace", "3 items couldn’t be restored"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.report.message(), c.message) << c.name;
}

TEST(RestoreReport, FailureTextsKeepTheirQuotesAndWhatTheyNameVerbatim) {
    EXPECT_EQ(RestoreText::couldNotOpen("Text Editor"), "Couldn’t open Text Editor");
    EXPECT_EQ(RestoreText::couldNotReopen("report %1.txt"), "Couldn’t reopen report %1.txt");
    EXPECT_EQ(RestoreText::couldNotFind(std::string("Budget %2 draft"), "Sheets"),
              "Couldn’t find “Budget %2 draft” (Sheets)");
    EXPECT_EQ(RestoreText::couldNotFind(std::nullopt, "Terminal"), "Couldn’t find “Untitled” (Terminal)");
    EXPECT_EQ(RestoreText::accessibilityNeeded(), "Accessibility access is needed to move windows back");
}

} // namespace
} // namespace quenlot
