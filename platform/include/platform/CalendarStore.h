#pragma once

// The user's calendar events, read only.
#ifndef Q_MOC_RUN
#include "platform/Async.h"
#include "platform/CalendarEvent.h"

#include "ContextCore/Date.h"
#endif

#include <vector>

namespace platform {

enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly };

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
