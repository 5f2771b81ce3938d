#pragma once

// The occurrences of a calendar's events over a window of hours, and its bound: one budget of
// steps for a whole reading of the folder, shared by every file, covers each rule's steps, each
// occurrence made, each moved occurrence, excluded and added date considered, and the expansion
// of each time zone a file defines, paid once per reading by the first file that uses it. What
// the budget does not hold is left out. Nothing far from the window costs anything: whether a
// date can reach it is known from its fields (within a day of its time in any zone), so only
// what can is converted, and libical is never asked for a zone's offsets in a year past it.
#include "IcsCalendarData.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ics {

// The processor time this thread has used, in seconds.
double threadSeconds();

struct Budget {
    explicit Budget(std::size_t steps, double until = std::numeric_limits<double>::infinity())
        : left(steps), until(until) {}

    std::size_t left = 0;
    // The thread's processor time past which no step is taken. libical's search for a rule's
    // next occurrence may pass over decades in one call (the 29th of February on a Monday),
    // which no count of steps sees: this bounds what a reading costs all the same.
    double until = std::numeric_limits<double>::infinity();

    // Takes `n` steps; false, taking none, when fewer are left or the time is over.
    bool spend(std::size_t n) {
        if (left < n || overTime()) return false;
        left -= n;
        return true;
    }

private:
    // Read before each step: one step of libical's may be the long one.
    bool overTime() {
        if (!over_ && until != std::numeric_limits<double>::infinity()) over_ = threadSeconds() > until;
        return over_;
    }
    bool over_ = false;
};

// One occurrence: its times, and its event's facts, held once for all its occurrences.
struct Occurrence {
    time_t start = 0;
    time_t end = 0;
    bool isAllDay = false;
    std::shared_ptr<const CalendarEvent> event;
};

// What a query answers for an occurrence.
CalendarEvent calendarEvent(const Occurrence& occurrence);

class Expansion {
public:
    // `local` places floating times and dates. `reading` names this reading of the folder: a zone
    // paid in it is not paid again.
    Expansion(icaltimezone* local, std::pair<time_t, time_t> window, const UserIdentity& user, Budget& budget,
              std::uint64_t reading);

    // The occurrences of `calendar`'s events that overlap the window.
    void add(const CalendarData& calendar);

    std::vector<Occurrence> occurrences;
    // An event had more than maxInstancesPerEvent occurrences in the window.
    bool capped = false;
    // The first rule stopped for its cost (its text, its event's title), and the first event
    // with more than maxRulesPerEvent rules (its title, its count).
    std::optional<std::pair<std::string, std::string>> costly;
    std::optional<std::pair<std::string, long>> tooManyRules;
    // Occurrences, moves and zones the budget did not hold (a rule's steps count as `costly`).
    long leftOut = 0;
    // The zones this expansion paid for.
    std::vector<Zone*> zonesPaid;

private:
    void addGroup(const EventGroup& group);
    void expand(const StoredEvent& master, const std::vector<StoredEvent>& overrides);
    void addOverride(const StoredEvent& event);
    bool pay(Zone* zone);
    std::optional<time_t> seconds(const Time& time);
    time_t unixTime(const icaltimetype& time) const;
    bool overlaps(time_t start, time_t end) const { return start <= to_ && end >= from_; }
    bool near(std::int64_t first, std::int64_t last) const;

    icaltimezone* local_;
    time_t from_;
    time_t to_;
    int ceilingYear_;
    const UserIdentity& user_;
    Budget& budget_;
    std::uint64_t reading_;
};

} // namespace platform::ics
