#pragma once

// One calendar event as the calendar store answers it: plain values, with no Qt, so that the
// readers of calendar files can build them without the runtime.
#include "ContextCore/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct CalendarAttendee {
    bool isCurrentUser = false;
    bool declined = false;
    friend bool operator==(const CalendarAttendee&, const CalendarAttendee&) = default;
};

struct CalendarEvent {
    std::string identifier;
    std::optional<std::string> title;
    quenlot::Date start;
    quenlot::Date end;
    bool isAllDay = false;
    bool isCancelled = false;
    std::vector<CalendarAttendee> attendees;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

} // namespace platform
