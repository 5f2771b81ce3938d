#pragma once

// Where the store keeps activity samples: one table per UTC day, so that a purge drops a whole
// day in one step instead of deleting its rows one by one. Day N (days since 2001-01-01Z, the
// store's date origin) is the table "ActivityDayN", made with the first sample of that day.
//
// A sample's id names its table: day N gives the ids above N·2^32 (a store that fell back to
// memory adds its memory base), so a row is found without searching every day. Ids up to 2^32
// name rows of "ActivityRecord", the one table every sample went to before; it is purged like
// any day until empty and then stays, empty. Where a row sits never decides whether it is
// purged: its timestamp does.
#include "storage/Records.h"

#include "ContextCore/Date.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot::activity_days {

using Day = std::int64_t;

inline constexpr std::string_view legacyTable = "ActivityRecord";
inline constexpr std::string_view tablePrefix = "ActivityDay";
// Day 0 stands for the legacy table; every sample, however early or late its timestamp, goes
// to a day in this range, which keeps each day's ids below 2^52.
inline constexpr Day firstDay = 1;
inline constexpr Day lastDay = (Day{1} << 20) - 1;
inline constexpr int idBits = 32;
inline constexpr Duration secondsPerDay = 86'400;

inline Day dayOf(Date date) {
    const double day = std::floor(date.seconds / secondsPerDay);
    if (!(day >= static_cast<double>(firstDay))) return firstDay;  // NaN too
    if (day > static_cast<double>(lastDay)) return lastDay;
    return static_cast<Day>(day);
}

// A bare identifier: letters and digits only.
inline std::string tableName(Day day) {
    return day == 0 ? std::string(legacyTable) : std::string(tablePrefix) + std::to_string(day);
}

// The day a table holds; none for a table that is not an activity table.
inline std::optional<Day> dayOfTable(std::string_view name) {
    if (name == legacyTable) return Day{0};
    if (!name.starts_with(tablePrefix)) return std::nullopt;
    name.remove_prefix(tablePrefix.size());
    if (name.empty() || name.front() == '0') return std::nullopt;  // one spelling per day
    Day day = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), day);
    if (error != std::errc() || end != name.data() + name.size() || day < firstDay || day > lastDay) {
        return std::nullopt;
    }
    return day;
}

// The day whose table holds the row with this id, once `idBase` (the memory base, or 0) is
// taken off; 0 for the legacy table.
inline Day dayOfId(RowId id, RowId idBase) {
    if (id > idBase) id -= idBase;
    return id >> idBits;
}

// The sequence a day's table starts from: its first row takes the id after this one.
inline RowId sequenceStart(Day day, RowId idBase) { return idBase + (RowId{day} << idBits); }

} // namespace quenlot::activity_days
