#pragma once

#include "ContextCore/Date.h"

#include <optional>
#include <variant>

namespace quenlot {

// Turns "the microphone is in use" readings into calls, so that short blips and short pauses
// neither start nor end one. It has no timers: nothing happens between polls.
struct CallDetector {
    struct Began {
        Date start;  // the start of the busy stretch, not the poll time
        friend bool operator==(const Began&, const Began&) = default;
    };
    struct Ended {
        Date start;
        Date end;  // when the microphone became free, not the poll time
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    using Output = std::variant<Began, Ended>;

    Duration startDelay = 0;
    Duration endDelay = 0;
    std::optional<Date> callStart;
    std::optional<Date> busySince;
    std::optional<Date> freeSince;

    CallDetector(Duration startDelay, Duration endDelay) : startDelay(startDelay), endDelay(endDelay) {}

    void update(bool busy, Date at);
    std::optional<Output> poll(Date now);
    bool isInCall() const { return callStart.has_value(); }

    friend bool operator==(const CallDetector&, const CallDetector&) = default;
};

} // namespace quenlot
