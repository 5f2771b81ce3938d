#pragma once

// The timer of a card that closes by itself: paused while the user points at the notch or
// types. Fixed arithmetic on four numbers, so that the controller that ends the card and the
// bar that draws the time left always agree.
#include "ContextCore/Date.h"

#include <optional>

namespace quenlot {

struct Countdown {
    Duration duration = 0;         // the full length, in seconds
    Date start;                    // when it started
    std::optional<Date> pausedAt;  // when the current pause began; absent while running
    Duration pausedTotal = 0;      // all finished pauses together; only grows

    // A countdown of `length` seconds running from `now`.
    static Countdown starting(Duration length, Date now) { return Countdown{length, now, std::nullopt, 0}; }

    // Starts a pause at `t`; a pause already running keeps its first time.
    void pause(Date t);
    // Ends the running pause at `t`; nothing while running.
    void resume(Date t);

    // Seconds counted from the start up to `t` (or to the running pause), pauses left out.
    Duration elapsed(Date t) const;
    Duration remaining(Date t) const { return duration - elapsed(t); }
    bool isExpired(Date t) const { return remaining(t) <= 0; }
    // The time left as a share of the whole, from 0 to 1; 0 when it is not a number.
    double fractionRemaining(Date t) const;

    friend bool operator==(const Countdown&, const Countdown&) = default;
};

} // namespace quenlot
