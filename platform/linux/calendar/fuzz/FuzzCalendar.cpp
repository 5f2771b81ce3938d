// A calendar file from anyone (an invitation, a shared calendar, an export): read it, judge its
// zones and answer a query for a day, as the store does for each file. Whatever it holds, the
// reading must end within the budget (its steps and time), and every answer must be a real time
// span.
#include "IcsExpansion.h"
#include "IcsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::ics;
    const std::string content(reinterpret_cast<const char*>(data), size);
    // As the store reads a folder: zones defined alike shared through the shelf.
    ZoneShelf zones;
    auto read = readCalendar(content, &zones);
    auto* calendar = std::get_if<ReadCalendar>(&read);
    if (calendar == nullptr) return 0;

    // A fixed day, 2025-03-10 in Berlin, so that a finding reads the same again; the user is
    // one of the attendees of the seeds.
    static auto* const berlin = icaltimezone_get_builtin_timezone("Europe/Berlin");
    const std::pair<time_t, time_t> day{1741561200, 1741561200 + 86400};
    UserIdentity user;
    user.configured.insert("ana@example.org");
    // A quarter of a second of processor time rather than the store's two: the limit on each
    // input is wall time, shared with the other targets on a busy machine, and must stand well
    // above the share plus the one call of libical's that may run past it.
    Budget budget{defaultReadingBudget, threadSeconds() + 0.25};
    Expansion expansion(berlin, day, user, budget, 1);
    expansion.add(*calendar->data);
    require(budget.left <= defaultReadingBudget);
    for (const auto& occurrence : expansion.occurrences) {
        require(occurrence.start <= day.second && occurrence.end >= day.first && occurrence.start <= occurrence.end);
        const auto event = calendarEvent(occurrence);
        require(!event.notes || event.notes->size() <= maxNotesBytes);
        require(event.attendees.size() <= maxAttendees);
    }
    return 0;
}
