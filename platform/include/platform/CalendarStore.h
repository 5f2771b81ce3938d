#pragma once

// The user's calendar events, read only.
#ifndef Q_MOC_RUN
#include "platform/Async.h"

#include "ContextCore/Date.h"
#endif

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly };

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

class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    virtual CalendarAuthorization authorization() const = 0;
    // Asks for full access to events; whether it was granted.
    virtual Task<bool> requestFullAccess() = 0;
    // Forgets what was read, so the next query reads the calendars again.
    virtual void reset() = 0;
    // The events that overlap [from, to], in the store's order.
    virtual std::vector<CalendarEvent> events(quenlot::Date from, quenlot::Date to) const = 0;
};

} // namespace platform
