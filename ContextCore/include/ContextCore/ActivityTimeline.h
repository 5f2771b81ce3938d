#pragma once

#include "ContextCore/Date.h"

#include <optional>
#include <vector>

namespace quenlot {

// The user's idle periods, from which active time between two instants is computed.
struct ActivityTimeline {
    // Finished idle periods in the order they closed. Disjoint and ascending: a period that is
    // reported to have begun before the previous one ended starts where that one ended, so
    // no instant is ever subtracted twice.
    std::vector<DateInterval> closedIdle;
    std::optional<Date> idleSince;
    // Spans the program did not see pass (a suspend without a signal, a stopped process, a
    // clock stepped forward): time away like an idle period, also when only wall time is
    // asked for. Ascending, pruned with the idle periods.
    std::vector<DateInterval> unseenPeriods;

    bool isIdle() const { return idleSince.has_value(); }
    void idleBegan(Date at);
    void idleEnded(Date at);
    // Active seconds in [from, to]; never negative.
    Duration activeDuration(Date from, Date to) const;
    // The first instant from `from` on that no closed idle period holds (the open one, when it
    // began before, holds it too).
    Date firstActive(Date from) const;
    // Wall seconds in [from, to] less the unseen spans; never negative.
    Duration seenDuration(Date from, Date to) const;
    // [from, to] passed unseen: it counts as away, as a closed idle period would. Inside an
    // open idle period it changes nothing but the seen time.
    void unseen(Date from, Date to);
    // Moves every date by `by`: the wall clock was set back, and the dates read before the
    // step are put on its new scale so that no span runs backwards or twice.
    void shift(Duration by);
    // Drops closed periods that ended before `cutoff`.
    void prune(Date cutoff);

    friend bool operator==(const ActivityTimeline&, const ActivityTimeline&) = default;
};

} // namespace quenlot
