#pragma once

// Watches the user's trips away from the anchor (the task in hand) and decides when to nudge.
#include "ContextCore/Activity.h"
#include "ContextCore/ActivityTimeline.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/Relation.h"
#include "ContextCore/Thresholds.h"

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace quenlot {

// A trip away from the task is a departure: it opens when the foreground leaves the task and
// closes when it is back. Active time on distraction and on other contexts is summed per
// departure and compared at each tick: a hint, or a reminder while the user has declared work.
struct DriftDetector {
    // The running part of a departure, on one context; the detector's own bookkeeping.
    struct Segment {
        // neutral, distraction or other; never task.
        Relation relation = Relation::other;
        Date since;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    struct Hint {
        ContextInfo anchor;
        // The departure's start.
        Date leftAt;
        friend bool operator==(const Hint&, const Hint&) = default;
    };
    struct Remind {
        ContextInfo anchor;
        Date leftAt;
        friend bool operator==(const Remind&, const Remind&) = default;
    };
    struct Returned {
        ContextInfo anchor;
        Date leftAt;
        // A hint or a reminder was given during the departure.
        bool afterDrift = false;
        friend bool operator==(const Returned&, const Returned&) = default;
    };
    using Output = std::variant<Hint, Remind, Returned>;

    std::optional<ContextInfo> anchor;
    // Start of the open departure; none while the user is on the task.
    std::optional<Date> anchorLeftAt;
    // Pinned by the user or a focus session; kept for the engine, the rules here ignore it.
    bool isPinned = false;
    // The anchor before the last change to another task, restored by clearAnchor.
    std::optional<ContextInfo> previousAnchor;
    std::optional<Segment> segment;
    // Active time of the departure's closed segments.
    Duration distractionTime = 0;
    Duration otherTime = 0;
    // Contexts related as other during the departure, one per working-set member.
    std::vector<ContextInfo> visitedOther;
    bool hintedThisDeparture = false;
    bool remindedThisDeparture = false;
    // Per anchor key. Wall-clock dates; entries are never removed.
    std::map<ContextKey, Date> lastReminder;
    std::map<ContextKey, Date> snoozedUntil;
    // Dismissals per anchor key on the day starting at dismissalsDay.
    std::map<ContextKey, int> dismissals;
    std::optional<Date> dismissalsDay;

    // Makes `context` the anchor, remembering the old one when it was another task; resets
    // the departure, also when the anchor is the same again.
    void setAnchor(const ContextInfo& context);
    void pin(const ContextInfo& context);
    // Back to the previous anchor (or none), unpinned.
    void clearAnchor();
    void clearPin() { isPinned = false; }

    // A new foreground and its relation to the anchor. Empty, or one Returned when the user
    // is back on the task.
    std::vector<Output> observe(const ContextInfo& context, Relation relation, Date at,
                                const ActivityTimeline& timeline);
    // Empty, one Hint or one Remind. `calendar` gives the day of today's dismissals.
    std::vector<Output> tick(Date now, const ActivityTimeline& timeline, const Thresholds& thresholds, bool paused,
                             bool work, const Calendar& calendar);
    // The user dismissed a nudge about the anchor `key`: silence it and slow today's nudges.
    void dismiss(const ContextKey& key, Date now, const Thresholds& thresholds, const Calendar& calendar);
    // `base` doubled for each of today's dismissals of `key`, at most three times.
    Duration effectiveDelay(const ContextKey& key, Date now, Duration base, const Calendar& calendar) const;
    // Moves the dates kept by `by` (the wall clock was set back); today's dismissals stay today's.
    void shift(Duration by);

    friend bool operator==(const DriftDetector&, const DriftDetector&) = default;

private:
    void resetDeparture();
};

} // namespace quenlot
