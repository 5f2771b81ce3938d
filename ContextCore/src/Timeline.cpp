#include "ContextCore/ActivityTimeline.h"

#include <algorithm>

namespace quenlot {

namespace {
Duration overlap(Date aStart, Date aEnd, Date bStart, Date bEnd) {
    return std::max(0.0, std::min(aEnd, bEnd) - std::max(aStart, bStart));
}
} // namespace

void ActivityTimeline::idleBegan(Date at) {
    if (idleSince) return;
    // The idle monitor reports "idle since now minus the seconds without input", which can
    // reach back into a period that already closed (a screen lock, say).
    if (!closedIdle.empty()) at = std::max(at, closedIdle.back().end);
    idleSince = at;
}

void ActivityTimeline::idleEnded(Date at) {
    if (!idleSince) return;
    Date start = *idleSince;
    idleSince.reset();
    if (at > start) closedIdle.push_back({start, at});
}

Duration ActivityTimeline::activeDuration(Date from, Date to) const {
    if (!(to > from)) return 0;
    Duration idle = 0;
    for (const auto& period : closedIdle) idle += overlap(period.start, period.end, from, to);
    if (idleSince && to > *idleSince) idle += overlap(*idleSince, to, from, to);
    return std::max(0.0, (to - from) - idle);
}

void ActivityTimeline::prune(Date cutoff) {
    std::erase_if(closedIdle, [cutoff](const DateInterval& period) { return period.end < cutoff; });
}

} // namespace quenlot
