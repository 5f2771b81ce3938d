#pragma once

#include <compare>

namespace quenlot {

// Durations are plain seconds, as double-precision numbers.
using Duration = double;

// An instant: seconds since 2001-01-01T00:00:00Z, the form every stored JSON value uses.
struct Date {
    double seconds = 0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds(secondsSinceReferenceDate) {}

    // 2001-01-01T00:00:00Z in Unix time.
    static constexpr double unixOffset = 978'307'200.0;
    static constexpr Date fromUnix(double unixSeconds) { return Date(unixSeconds - unixOffset); }
    constexpr double unixSeconds() const { return seconds + unixOffset; }

    static constexpr Date distantPast() { return Date(-63'114'076'800.0); }

    constexpr Date operator+(Duration d) const { return Date(seconds + d); }
    constexpr Date operator-(Duration d) const { return Date(seconds - d); }
    constexpr Date& operator+=(Duration d) { seconds += d; return *this; }
    constexpr Date& operator-=(Duration d) { seconds -= d; return *this; }
    friend constexpr Duration operator-(Date a, Date b) { return a.seconds - b.seconds; }

    friend constexpr auto operator<=>(Date, Date) = default;
    friend constexpr bool operator==(Date, Date) = default;
};

// A closed span of time, start not after end.
struct DateInterval {
    Date start;
    Date end;

    constexpr Duration duration() const { return end - start; }
    constexpr bool contains(Date d) const { return start <= d && d <= end; }
    friend constexpr bool operator==(const DateInterval&, const DateInterval&) = default;
};

} // namespace quenlot
