#pragma once

// The application's only window on the user's calendar: whether it may read events, asking for
// that access, and the meetings that start inside a span of time. Which events are meetings is
// the meeting rule's decision; this gathers an event's facts for it. It never writes.
// moc cannot read the runtime's C++20 headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "platform/Async.h"
#include "platform/CalendarStore.h"

#include "ContextCore/Date.h"
#endif

#include <QObject>

#include <string>
#include <vector>

namespace quenlot {

class CalendarMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(platform::CalendarAuthorization status READ status NOTIFY statusChanged)
public:
    struct Meeting {
        // The event's identifier, "@", and its start in seconds since 1970 as
        // `secondsText` writes it: "EVENT@1700000000.0".
        std::string id;
        std::string title;
        Date start;
        Date end;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };

    // Reads the access state once, now; later changes made elsewhere show after the next
    // request.
    explicit CalendarMonitor(platform::CalendarStore& store, QObject* parent = nullptr);

    platform::CalendarAuthorization status() const { return status_; }

    // Asks for full access to events, then refreshes `status`; a grant makes the store read
    // the calendars afresh.
    platform::Task<> requestAccess();
    // Reads the access state again and publishes a change (the settings do it when shown).
    void refreshStatus();
    // Makes the next query read the calendars afresh (after calendars were added).
    void reloadCalendars();

    // The meetings whose events start in [from, to], both ends included, in the store's order;
    // empty without full access.
    std::vector<Meeting> meetings(Date from, Date to) const;

    // The shortest decimal that reads back as `seconds`, always with a decimal point:
    // "1700000000.0", "1700000000.25"; exponent form beyond 1e16 and below 1e-4 ("1e+16").
    static std::string secondsText(double seconds);

signals:
    void statusChanged();

private:
    std::optional<Meeting> meeting(const platform::CalendarEvent& event, Date from, Date to) const;

    platform::CalendarStore& store_;
    platform::CalendarAuthorization status_;
};

} // namespace quenlot
