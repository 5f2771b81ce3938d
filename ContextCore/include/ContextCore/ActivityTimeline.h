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

    bool isIdle() const { return idleSince.has_value(); }
    void idleBegan(Date at);
    void idleEnded(Date at);
    // Active seconds in [from, to]; never negative.
    Duration activeDuration(Date from, Date to) const;
    // Drops closed periods that ended before `cutoff`.
    void prune(Date cutoff);

    friend bool operator==(const ActivityTimeline&, const ActivityTimeline&) = default;
};

} // namespace quenlot
