#pragma once

// The judge of the time zones a calendar file defines. libical expands a VTIMEZONE's
// observances itself, from their DTSTART (often 1601) up to the year asked, and keeps every change
// of offset, with no bound of its own: one RRULE of FREQ=SECONDLY is a core busy and memory
// growing for ever. So each zone a file defines is judged before anything asks for an offset in
// it, on what libical will expand, and an unusable one is read as UTC.
#include <libical/ical.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::ics {

struct ZoneVerdict {
    // The steps libical's expansion of the zone takes up to the last year it expands.
    std::size_t steps = 0;
    // Why libical must not expand it (its text names the cause), or none.
    std::optional<std::string> fault;
};

// Judges `zone` (a VTIMEZONE); the steps of a usable one are taken from `stepsLeft`, the
// file's, and a zone that would take more is unusable too.
ZoneVerdict judgeZone(icalcomponent* zone, std::size_t& stepsLeft);

// Makes an unusable zone UTC: one observance of offset zero, which libical expands once.
void makeUtc(icalcomponent* zone);

// The children of `parent` of that kind (ICAL_ANY_COMPONENT for all), taken before any is
// looked into: libical keeps one iterator per component.
std::vector<icalcomponent*> children(icalcomponent* parent, icalcomponent_kind kind);

// A rule as libical writes it back.
std::string ruleText(icalrecurrencetype rule);

} // namespace platform::ics
