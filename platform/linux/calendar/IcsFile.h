#pragma once

// Reading one calendar file, and its guards: only a regular file, opened without blocking, never
// more than maxFileSize read, never nested deeper than maxNesting; then libical's tree of it,
// its zones judged (IcsZoneJudge.h), and what the queries need taken out of it (CalendarData)
// before the tree is freed.
#include "IcsCalendarData.h"

#include "platform/linux/IcsCalendarLimits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace platform::ics {

// Gone, not a regular file, or not readable: not a calendar of ours to judge.
struct Unreadable {};
struct TooLarge {
    std::uintmax_t size = 0;
};
std::variant<std::string, Unreadable, TooLarge> readFileBytes(const std::filesystem::path& path);

// How deep the components of `content` nest, as libical's parser nests them (its BEGIN and END
// lines, unfolded, up to the first NUL byte), counted up to `limit` + 1 at most. An END that
// libical might not take for one is not counted, so the depth is never below libical's.
std::size_t nestingDepth(std::string_view content, std::size_t limit = maxNesting);

struct TooDeep {};
struct Unparsable {};
struct ReadCalendar {
    std::shared_ptr<const CalendarData> data;
    long unplaced = 0;  // events without a start that can be read, left out
    long unusableZones = 0;
    std::string firstUnusableZone;  // "TZID (reason)"
};
// `content` read as a calendar; its zones come from `shelf` where another file defined them
// alike (none: its own).
std::variant<ReadCalendar, TooDeep, Unparsable> readCalendar(const std::string& content, ZoneShelf* shelf = nullptr);

} // namespace platform::ics
