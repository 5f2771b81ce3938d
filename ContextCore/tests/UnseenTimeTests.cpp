// Time the program did not see pass, from its looks at the wall and monotonic clocks.
#include "ContextCore/UnseenTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenlot;

TEST(UnseenTime, ALateLookOrClocksThatPartGiveTheSpanAwayAndTheClocksStep) {
    using Gap = UnseenTime::Gap;
    struct Case {
        std::string name;
        Duration wallElapsed;
        double monotonicElapsed;
        std::optional<Gap> gap;
    };
    const Date last(1000);
    const std::vector<Case> cases{
        {"the next second", 1, 1, std::nullopt},
        {"a tick a few seconds late", 8, 8, std::nullopt},
        {"a second and a half apart", 2.5, 1, std::nullopt},
        {"the wall clock a second behind", 0, 1, std::nullopt},
        {"half a minute late", 30, 30, std::nullopt},
        {"stopped for three hours", 10800, 10800, Gap{0, DateInterval{last, last + 10800}, 0}},
        {"wall clock three days ahead", 3 * 86400 + 1, 1, Gap{0, DateInterval{last, last + 3 * 86400 + 1}, 3 * 86400}},
        {"wall clock an hour back", -3599, 1, Gap{-3600, std::nullopt, 0}},
        {"an hour back while stopped an hour", 0, 3600,
         Gap{-3600, DateInterval{last - 3600, last}, 0}},
        {"an hour ahead while stopped an hour", 7200, 3600, Gap{0, DateInterval{last, last + 7200}, 3600}},
        {"monotonic reading back", 1, -5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnseenTime watch;
        EXPECT_EQ(watch.look(last, 500), std::nullopt);  // the first look has nothing before it
        EXPECT_EQ(watch.look(last + c.wallElapsed, 500 + c.monotonicElapsed), c.gap);
        // The next look starts from this one.
        EXPECT_EQ(watch.look(last + c.wallElapsed + 1, 500 + std::max(0.0, c.monotonicElapsed) + 1), std::nullopt);
    }
}
