#pragma once

// What the calendar reader keeps of one .ics file between readings: each event's facts, its
// rules and dates as written, and the time zones the file defines, judged. libical's tree of the
// file is freed once these are taken from it (IcsFile.h); the expansion (IcsExpansion.h) works
// from them alone. No Qt here: the fuzz target links this reader too.
#include "platform/CalendarEvent.h"

#include <libical/ical.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ics {

// Who the current user is in an event: the addresses configured, else the organizer's own
// attendee entry, else the address in the environment. Addresses are normalized (normalizedAddress).
struct UserIdentity {
    std::set<std::string> configured;
    std::optional<std::string> environment;
    friend bool operator==(const UserIdentity&, const UserIdentity&) = default;
};

// "mailto:Ana@Example.org " → "ana@example.org".
std::string normalizedAddress(std::string_view address);
// Outside text as kept: valid UTF-8 of at most `maxBytes`, none when empty.
std::optional<std::string> keptText(const char* value, std::size_t maxBytes);

// A time zone a file defines, as libical will expand it: a VTIMEZONE of its own (one of
// offset zero when the judge found it unusable), and the steps its expansion costs. Files that
// define a zone alike share one (ZoneShelf). Used by one reading at a time.
class Zone {
public:
    // Takes `vtimezone`.
    Zone(icalcomponent* vtimezone, std::size_t steps);
    ~Zone();
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

    icaltimezone* get() const { return zone_; }
    std::size_t steps() const { return steps_; }
    // Forgets libical's expansion of its changes, which the next use makes again.
    void release();

    // The reading that last paid its steps, 0 for none.
    std::uint64_t paidIn = 0;

private:
    icalcomponent* written_;  // kept to start afresh on release
    icaltimezone* zone_;
    std::size_t steps_;
};

// The zones of the files of one folder, by their text: a folder with a file per event (as
// synchronisation tools write it) repeats one VTIMEZONE in every file.
class ZoneShelf {
public:
    // The zone of that text, made of `vtimezone` (which it takes) where there is none yet.
    std::shared_ptr<Zone> zone(const std::string& text, icalcomponent* vtimezone, std::size_t steps);
    // Each zone still in use.
    std::vector<std::shared_ptr<Zone>> zones();

private:
    std::map<std::string, std::weak_ptr<Zone>> zones_;
};

// A date or date-time as written, with the zone its TZID names (none: floating, in the user's
// zone). `local` is its fields counted as seconds since 1970 in no zone, which is within a day of
// the real time whatever the zone (offsets are under 24 hours), and needs no zone's expansion.
// Kept small: a file may hold a hundred thousand of them.
struct Time {
    std::int64_t local = 0;
    const icaltimezone* zone = nullptr;
    Zone* fileZone = nullptr;  // the file's own zone, when `zone` is one
    bool isDate = false;
    bool present = false;

    bool isNull() const { return !present; }
    // As libical takes it.
    icaltimetype value() const;
};

// `value` with `zone`; null when `value` is.
Time timeOf(const icaltimetype& value, const icaltimezone* zone, Zone* fileZone);

// The seconds of `t`'s fields as if they were UTC.
std::int64_t fieldSeconds(const icaltimetype& t);

// An RRULE: libical's own form of a rule takes 3 KB, its text a few dozen bytes.
struct Rule {
    std::string text;                   // as libical writes it back
    std::optional<std::int64_t> until;  // its UNTIL's `local` seconds
};

struct Attendee {
    std::string address;
    bool declined = false;
};

// An event's facts that do not depend on its occurrence.
struct EventFacts {
    std::string identifier;
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    bool isCancelled = false;
    std::optional<std::string> organizer;
    std::vector<Attendee> attendees;
};

// What makes an event repeat.
struct Recurrence {
    std::vector<Rule> rules;  // the first maxRulesPerEvent
    std::size_t ruleCount = 0;
    // RDATEs and EXDATEs, in order of `local`.
    std::vector<Time> extraDates;
    std::vector<Time> exclusions;
};

// One VEVENT. Events alike in their facts share them (the instances a series moves, mostly).
struct StoredEvent {
    std::shared_ptr<const EventFacts> facts;
    Time start;
    Time end;  // DTEND, or DTSTART plus DURATION; null when neither
    Time recurrenceId;  // null on a master
    std::unique_ptr<const Recurrence> recurrence;  // none when it does not repeat
};

// The events that share a UID: the masters (no RECURRENCE-ID) and the instances they move.
struct EventGroup {
    std::vector<StoredEvent> masters;
    std::vector<StoredEvent> overrides;
};

struct CalendarData {
    std::vector<std::shared_ptr<Zone>> zones;
    std::vector<EventGroup> groups;
};

// The event's facts for `user`, as each of its occurrences answers them (start and end unset).
CalendarEvent resolvedFacts(const EventFacts& facts, const UserIdentity& user);

} // namespace platform::ics
