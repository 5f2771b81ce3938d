#pragma once

#include "ContextCore/Date.h"

#include <memory>
#include <string>
#include <string_view>

namespace quenlot {

// The wall-clock view of an instant in one calendar.
struct DateComponents {
    int year = 0;
    int month = 0;    // 1 to 12
    int day = 0;      // 1 to 31
    int hour = 0;     // 0 to 23
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 1 = Sunday to 7 = Saturday
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// Days and weeks of the user's calendar in a time zone and a locale. Every rule that needs
// days takes one, as it takes its clock, so tests pin the zone and the locale.
// A value is meant for one thread at a time (it caches); copies are independent.
class Calendar {
public:
    // The user's calendar: the local time zone and the default locale.
    static Calendar current();
    // An IANA zone ("Europe/Paris") and a locale ("fr_FR", "en_US").
    Calendar(std::string_view timeZoneID, std::string_view localeID);

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZoneID() const;
    // 1 = Sunday to 7 = Saturday, from the locale.
    int firstWeekday() const;

    DateComponents components(Date d) const;
    int weekday(Date d) const { return components(d).weekday; }
    int hour(Date d) const { return components(d).hour; }
    int minute(Date d) const { return components(d).minute; }

    Date startOfDay(Date d) const;
    bool isSameDay(Date a, Date b) const { return startOfDay(a) == startOfDay(b); }
    // The same wall-clock time `days` days later (earlier when negative).
    Date addingDays(int days, Date d) const;
    // The week holding `d`, from the start of its first weekday to the start of the next week.
    DateInterval weekInterval(Date d) const;
    // The instant with these local components (seconds may carry a fraction).
    Date date(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) const;
    // `d`'s day at hour:minute.
    Date bySettingTime(Date d, int hour, int minute) const;

private:
    struct State;  // the ICU calendar, kept out of this header
    std::unique_ptr<State> state_;
};

} // namespace quenlot
