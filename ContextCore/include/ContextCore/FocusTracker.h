#pragma once

// Focus sessions: stretches of time spent in one context, tolerant of short trips elsewhere.
#include "ContextCore/Activity.h"
#include "ContextCore/ActivityTimeline.h"
#include "ContextCore/Date.h"
#include "ContextCore/Thresholds.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quenlot {

struct FocusSession {
    // Replaced by every later observation of the same key.
    ContextInfo context;
    Date start;
    // Distinct titles, oldest first, at most FocusTracker::titleLimit; trips away that ended
    // with a return add theirs.
    std::vector<std::string> titlesSeen;
    // Set once the session has been reported as a possible anchor; never cleared.
    bool isAnchor = false;

    friend bool operator==(const FocusSession&, const FocusSession&) = default;
};

// Turns the stream of foreground contexts into focus sessions. A session survives a trip away
// until the user has stayed on another context for the grace interval of active time.
struct FocusTracker {
    static constexpr std::size_t titleLimit = 12;

    // The trip away from the session while one is open; the tracker's own bookkeeping.
    struct Interruption {
        // When the user left the session's context; kept for the whole trip.
        Date leftAt;
        // The latest context observed away from the session, and when.
        ContextInfo candidate;
        Date candidateSince;
        std::vector<std::string> titles;

        friend bool operator==(const Interruption&, const Interruption&) = default;
    };

    struct SessionEnded {
        FocusSession session;
        Date leftAt;
        // Active time from the session's start to leftAt.
        Duration activeDuration = 0;
        friend bool operator==(const SessionEnded&, const SessionEnded&) = default;
    };
    struct SessionStarted {
        FocusSession session;
        friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
    };
    struct AnchorReached {
        // Already marked isAnchor.
        FocusSession session;
        friend bool operator==(const AnchorReached&, const AnchorReached&) = default;
    };
    using Transition = std::variant<SessionEnded, SessionStarted, AnchorReached>;

    std::optional<FocusSession> session;
    // The last observed context, whatever it was.
    std::optional<ContextInfo> foreground;
    std::optional<Interruption> interruption;

    // Records the foreground at `at`. Empty, or one SessionStarted for the very first context.
    std::vector<Transition> observe(ContextInfo context, Date at);
    // Ends the session once the grace interval has passed on the candidate, and reports a
    // session that reached focusMinDuration. Transitions in the order they happened.
    std::vector<Transition> tick(Date now, const ActivityTimeline& timeline, const Thresholds& thresholds);
    // When the open trip away began; none while on the session.
    std::optional<Date> interruptedAt() const;
    // Moves the dates kept by `by` (the wall clock was set back).
    void shift(Duration by);

    friend bool operator==(const FocusTracker&, const FocusTracker&) = default;
};

} // namespace quenlot
