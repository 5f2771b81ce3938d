#include "notch/Countdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace quenlot;

namespace {

const Date t0(1000);
Date at(double seconds) { return t0 + seconds; }

} // namespace

TEST(Countdown, PausesAndResumes) {
    struct Case {
        std::string what;
        std::function<void(Countdown&)> script;
        double pausedTotal;
        double remainingAt100;
    };
    const std::vector<Case> cases{
        {"a second pause keeps the first pause time",
         [](Countdown& c) {
             c.pause(at(10));
             c.pause(at(12));
             c.resume(at(15));
         },
         5, 30 - (100 - 5)},
        {"resuming while running changes nothing", [](Countdown& c) { c.resume(at(15)); }, 0, 30 - 100},
        {"a clock set back during a pause adds nothing",
         [](Countdown& c) {
             c.pause(at(10));
             c.resume(at(4));
         },
         0, 30 - 100},
        {"two pauses add up",
         [](Countdown& c) {
             c.pause(at(5));
             c.resume(at(7));
             c.pause(at(20));
             c.resume(at(23));
         },
         5, 30 - 95},
    };
    for (const auto& c : cases) {
        auto countdown = Countdown::starting(30, t0);
        c.script(countdown);
        EXPECT_EQ(countdown.pausedTotal, c.pausedTotal) << c.what;
        EXPECT_FALSE(countdown.pausedAt) << c.what;
        EXPECT_EQ(countdown.remaining(at(100)), c.remainingAt100) << c.what;
    }
}

TEST(Countdown, StandsStillWhilePaused) {
    auto countdown = Countdown::starting(30, t0);
    countdown.pause(at(10));
    EXPECT_EQ(countdown.remaining(at(10)), 20);
    EXPECT_EQ(countdown.remaining(at(70)), 20);
    EXPECT_DOUBLE_EQ(countdown.fractionRemaining(at(70)), 20.0 / 30);
    countdown.resume(at(70));
    EXPECT_EQ(countdown.remaining(at(70)), 20);
    EXPECT_FALSE(countdown.isExpired(at(89.9)));
    EXPECT_TRUE(countdown.isExpired(at(90)));
}

TEST(Countdown, FractionIsClampedAndNeverNaN) {
    const auto zero = Countdown::starting(0, t0);
    EXPECT_TRUE(zero.isExpired(t0));
    EXPECT_EQ(zero.fractionRemaining(t0), 0);

    const auto countdown = Countdown::starting(30, t0);
    EXPECT_EQ(countdown.fractionRemaining(at(-5)), 1);  // a clock set back before the start
    EXPECT_EQ(countdown.fractionRemaining(at(45)), 0);
    EXPECT_EQ(countdown.fractionRemaining(Date(std::nan(""))), 0);
}

TEST(Countdown, CountdownsStartedAMomentApartDiffer) {
    EXPECT_NE(Countdown::starting(30, t0), Countdown::starting(30, at(0.001)));
    EXPECT_EQ(Countdown::starting(30, t0), Countdown::starting(30, t0));
}
