#include "notch/Countdown.h"

#include <algorithm>
#include <cmath>

namespace quenlot {

void Countdown::pause(Date t) {
    if (!pausedAt) pausedAt = t;
}

void Countdown::resume(Date t) {
    if (!pausedAt) return;
    // A wall clock set back during the pause must not shorten the countdown.
    pausedTotal += std::max(0.0, t - *pausedAt);
    pausedAt.reset();
}

Duration Countdown::elapsed(Date t) const {
    return (pausedAt.value_or(t) - start) - pausedTotal;
}

double Countdown::fractionRemaining(Date t) const {
    const double fraction = remaining(t) / duration;
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

} // namespace quenlot
