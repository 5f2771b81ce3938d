#pragma once

// Notices time the program did not see pass: its readings of the wall clock and of the
// monotonic clock (which goes on while the machine sleeps) are compared from one look to the
// next. A look that comes far more than a tick late (a suspend no signal told of, a stopped
// process, a paused virtual machine) or a wall clock that moved unlike the monotonic one (a
// step forward or back) gives the span to count as time away.
#include "ContextCore/Date.h"

#include <optional>

namespace quenlot {

struct UnseenTime {
    // Seconds between two looks past which the program was not running: the looks come every
    // second.
    static constexpr Duration stallLimit = 30;
    // Seconds by which the two clocks may part between looks before it counts as a step.
    static constexpr Duration stepTolerance = 2;

    struct Gap {
        // Negative when the wall clock was set back: the dates read before move by it, onto
        // the clock's new scale. Zero otherwise.
        Duration shift = 0;
        // The span, on the clock's new scale, to count as time away; none after a step back
        // with no stall.
        std::optional<DateInterval> away;
        // How far the wall clock was stepped forward; zero otherwise. With neither step, the
        // span away is a stall.
        Duration ahead = 0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };

    // The last look: wall date and monotonic seconds.
    std::optional<Date> wall;
    double monotonic = 0;

    // A look at both clocks; a gap when time passed unseen since the last one.
    std::optional<Gap> look(Date wallNow, double monotonicNow);

    friend bool operator==(const UnseenTime&, const UnseenTime&) = default;
};

} // namespace quenlot
