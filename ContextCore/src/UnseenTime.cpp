#include "ContextCore/UnseenTime.h"

#include <algorithm>

namespace quenlot {

std::optional<UnseenTime::Gap> UnseenTime::look(Date wallNow, double monotonicNow) {
    const std::optional<Date> last = wall;
    const double lastMonotonic = monotonic;
    wall = wallNow;
    // A monotonic reading that went back (a test's clock, a broken source) is taken as none passed.
    monotonic = std::max(monotonic, monotonicNow);
    if (!last) return std::nullopt;

    const Duration elapsed = std::max(0.0, monotonicNow - lastMonotonic);
    const Duration step = (wallNow - *last) - elapsed;
    Gap gap;
    if (step < -stepTolerance) gap.shift = step;
    if (step > stepTolerance) gap.ahead = step;
    const Date lastOnNewScale = *last + gap.shift;
    if ((elapsed > stallLimit || step > stepTolerance) && wallNow > lastOnNewScale) {
        gap.away = DateInterval{lastOnNewScale, wallNow};
    }
    if (gap.shift == 0 && !gap.away) return std::nullopt;
    return gap;
}

} // namespace quenlot
