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

Date ActivityTimeline::firstActive(Date from) const {
    Date at = from;
    for (const auto& period : closedIdle) {
        if (period.start <= at && at < period.end) at = period.end;
    }
    return at;
}

Duration ActivityTimeline::seenDuration(Date from, Date to) const {
    if (!(to > from)) return 0;
    Duration unseenTime = 0;
    for (const auto& period : unseenPeriods) unseenTime += overlap(period.start, period.end, from, to);
    return std::max(0.0, (to - from) - unseenTime);
}

void ActivityTimeline::unseen(Date from, Date to) {
    if (!(to > from)) return;
    if (!unseenPeriods.empty()) from = std::max(from, unseenPeriods.back().end);
    if (!(to > from)) return;
    unseenPeriods.push_back({from, to});
    // An open idle period already holds the span; closing it here would end the absence.
    if (idleSince) return;
    idleBegan(from);
    idleEnded(to);
}

void ActivityTimeline::shift(Duration by) {
    for (auto& period : closedIdle) period = {period.start + by, period.end + by};
    for (auto& period : unseenPeriods) period = {period.start + by, period.end + by};
    if (idleSince) *idleSince += by;
}

void ActivityTimeline::prune(Date cutoff) {
    std::erase_if(closedIdle, [cutoff](const DateInterval& period) { return period.end < cutoff; });
    std::erase_if(unseenPeriods, [cutoff](const DateInterval& period) { return period.end < cutoff; });
}

} // namespace quenlot
