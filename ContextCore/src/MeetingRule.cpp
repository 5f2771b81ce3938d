#include "ContextCore/MeetingRule.h"

#include "ContextCore/Text.h"

#include <algorithm>

namespace quenlot {

namespace MeetingRule {

const std::unordered_set<std::string>& meetingHosts() {
    static const std::unordered_set<std::string> table{
        "zoom.us",                                     // video conferencing
        "teams.microsoft.com", "teams.live.com",       // office suite, work and personal
        "meet.google.com",                             // office suite
        "webex.com",                                   // network equipment maker
        "whereby.com", "around.co",                    // smaller video-meeting services
        "facetime.apple.com",                          // device maker's video calls
        "meet.jit.si",                                 // open source
    };
    return table;
}

bool isMeeting(bool isAllDay, bool isCancelled, bool isDeclined, int otherAttendees,
               const std::vector<std::optional<std::string>>& texts) {
    if (isAllDay || isCancelled || isDeclined) return false;
    if (otherAttendees > 0) return true;

    std::string joined;
    for (const auto& t : texts) {
        if (!t) continue;
        if (!joined.empty()) joined += ' ';
        joined += *t;
    }
    joined = text::lowercased(joined);
    return std::any_of(meetingHosts().begin(), meetingHosts().end(),
                       [&](const std::string& host) { return joined.find(host) != std::string::npos; });
}

} // namespace MeetingRule

namespace FocusPlan {

namespace {
// Room left before a meeting to wrap up and join it.
constexpr Duration meetingMargin = 120;
} // namespace

std::optional<Window> window(Date now, int minutes, std::optional<Date> nextMeeting, int minimumMinutes) {
    Date end = now + minutes * 60.0;
    if (nextMeeting && *nextMeeting < end + meetingMargin) {
        Date capped = *nextMeeting - meetingMargin;
        if (capped - now >= minimumMinutes * 60.0) return Window{capped, true};
        return std::nullopt;  // too short to be worth starting
    }
    return Window{end, false};
}

} // namespace FocusPlan

Thresholds duringFocus(const Thresholds& thresholds) {
    Thresholds t = thresholds;
    t.focusMinDuration = std::min(t.focusMinDuration, 60.0);
    t.distractionDelay = std::min(t.distractionDelay, 60.0);
    t.absenceDelay = std::min(t.absenceDelay, 360.0);
    t.snoozeDuration = std::min(t.snoozeDuration, 300.0);
    t.cooldown = std::min(t.cooldown, 300.0);
    return t;
}

} // namespace quenlot
