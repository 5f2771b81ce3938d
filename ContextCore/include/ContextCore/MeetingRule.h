#pragma once

// The small rules that tie the calendar and focus sessions together: which events are
// meetings, when a timed focus session ends, and the shorter thresholds while one runs.
#include "ContextCore/Date.h"
#include "ContextCore/Thresholds.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quenlot {

namespace MeetingRule {

// Lower-case host names of video-meeting services, found anywhere in an event's texts.
const std::unordered_set<std::string>& meetingHosts();

// An event counts as a meeting when it involves someone else or links to a video call;
// all-day, cancelled and declined events never do. `texts` are the event's URL, location
// and notes, each absent when the event has none.
bool isMeeting(bool isAllDay, bool isCancelled, bool isDeclined, int otherAttendees,
               const std::vector<std::optional<std::string>>& texts);

} // namespace MeetingRule

namespace FocusPlan {

struct Window {
    Date end;
    bool cappedByMeeting = false;

    friend bool operator==(const Window&, const Window&) = default;
};

// A timed focus session of `minutes` from `now`, ended two minutes before a meeting that would
// fall inside it; none when that leaves less than `minimumMinutes`.
std::optional<Window> window(Date now, int minutes, std::optional<Date> nextMeeting, int minimumMinutes);

} // namespace FocusPlan

// The thresholds while a focus session runs: drifts are pointed out sooner and a dismissal
// snoozes for less time.
Thresholds duringFocus(const Thresholds& thresholds);

} // namespace quenlot
