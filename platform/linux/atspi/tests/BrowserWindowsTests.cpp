#include "BrowserWindows.h"

#include <gtest/gtest.h>

namespace platform::atspi {
namespace {

using Pairs = std::vector<std::optional<WindowHandle>>;

TEST(BrowserWindows, EachFrameTakesAWindowOfItsTitleThatNoEarlierFrameTook) {
    // Two windows on pages of the same title, and a third frame of that title with no window left.
    EXPECT_EQ(pairByTitle({"Inbox", "Inbox", "Inbox"}, {{11, "Inbox"}, {12, "Inbox"}}), (Pairs{11, 12, std::nullopt}));
    // Frames take their own titles whatever the order; a frame without a name or without a
    // window of its title has none, and leaves the windows to the others.
    EXPECT_EQ(pairByTitle({"", "Docs", "Gone", "Mail"}, {{0, "Mail"}, {21, "Mail"}, {22, "Docs"}, {23, ""}}),
              (Pairs{std::nullopt, 22, std::nullopt, 21}));
}

struct OrderCase {
    const char* name;
    std::vector<WindowPlace> windows;
    std::vector<WindowHandle> stacking;  // topmost first
    std::vector<std::size_t> order;
    bool hasFront;
};

TEST(BrowserWindows, TheFrontWindowIsTheActiveOneElseTheBrowsersTopmost) {
    constexpr bool shown = true;
    const std::vector<OrderCase> cases{
        {"behind another program: the topmost of the browser's windows", {{false, shown, 1}, {false, shown, 2}},
         {9, 2, 1}, {1, 0}, true},
        {"the other stacking", {{false, shown, 1}, {false, shown, 2}}, {1, 9, 2}, {0, 1}, true},
        {"the active window whatever the stacking", {{false, shown, 1}, {true, shown, 2}}, {1, 2}, {1, 0}, true},
        {"a minimised window after the shown ones", {{false, false, 1}, {false, shown, 2}}, {1, 2}, {1, 0}, true},
        {"every window minimised: the topmost", {{false, false, 1}, {false, false, 2}}, {2, 1}, {1, 0}, true},
        {"a window not stacked after the stacked ones", {{false, shown, std::nullopt}, {false, shown, 2}}, {2}, {1, 0},
         true},
        {"without the stacking two shown windows have no front", {{false, shown, 1}, {false, shown, 2}}, {}, {0, 1},
         false},
        {"without the stacking a lone shown window is the front", {{false, shown, std::nullopt}, {false, false, 2}}, {},
         {0, 1}, true},
        {"neither shown nor known: left out", {{false, false, std::nullopt}, {false, shown, 2}}, {2}, {1}, true},
        {"no window", {}, {3}, {}, false},
    };
    for (const auto& c : cases) {
        const auto order = orderWindows(c.windows, c.stacking);
        EXPECT_EQ(order.order, c.order) << c.name;
        EXPECT_EQ(order.hasFront, c.hasFront) << c.name;
    }
}

} // namespace
} // namespace platform::atspi
