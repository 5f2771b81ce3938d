#pragma once

// Small rules about calendar days that the daily routines share: the anonymous identifier sent
// with update checks, the timing of things offered once a day, the tasks picked for the day and
// whether the what's-new window opens.
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quenlot {

// An anonymous identifier that changes every UTC day. Stored under "updateCheckDailyID".
struct DailyID {
    std::string day;    // the UTC day it belongs to, as dayString writes it
    std::string value;  // the identifier for that day

    // "YYYY-MM-DD" of the instant in UTC: the day turns at midnight UTC, not at local midnight,
    // so the identifier cannot tell where the user lives.
    static std::string dayString(Date d);

    // The stored identifier when it belongs to the UTC day of `now`; otherwise a new one made
    // of a fresh random UUID in lower case (the caller stores it when it differs).
    static DailyID forDay(const std::optional<DailyID>& stored, Date now);

    // A stored value that does not decode reads as absent.
    static std::optional<DailyID> fromStored(const Json& stored);
    static std::optional<DailyID> fromStoredText(std::string_view stored);

    friend bool operator==(const DailyID&, const DailyID&) = default;
};

// Timing of things offered once a day at a chosen time, such as the evening question.
namespace DailyRitual {

// From `minuteOfDay` (0 = midnight) until local midnight, on each day it has not been shown yet.
// A ritual missed yesterday is not due before its time today.
bool isDue(Date now, int minuteOfDay, std::optional<Date> lastShown, const Calendar& calendar);

// Due on a later day than the last showing once `interval` seconds have passed since it; never
// due when it was never shown.
bool isDueAfterInterval(Date now, std::optional<Date> lastShown, const Calendar& calendar, Duration interval);

} // namespace DailyRitual

// The up to three tasks picked in the morning day plan. Stored under "dayPicks"; they count
// only while the calendar day of `day` lasts, and are not deleted when it ends.
struct DayPicks {
    static constexpr std::size_t maximumCount = 3;

    Date day;                           // when the picks were made, compared by calendar day
    std::vector<std::string> taskKeys;  // task keys in the order picked

    DayPicks() = default;
    // Keeps only the first three keys.
    DayPicks(Date day, std::vector<std::string> taskKeys);

    // The picked keys when `date` is on the picks' day; the empty set otherwise.
    std::unordered_set<std::string> keys(Date date, const Calendar& calendar) const;

    // A stored value that does not decode reads as absent.
    static std::optional<DayPicks> fromStored(const Json& stored);
    static std::optional<DayPicks> fromStoredText(std::string_view stored);

    friend bool operator==(const DayPicks&, const DayPicks&) = default;
};

namespace WhatsNewPolicy {

// Only once onboarding is done and release notes exist; then whenever the version differs from
// the last one seen (an exact string comparison).
bool shouldShow(std::string_view currentVersion, const std::optional<std::string>& lastSeenVersion,
                bool hasReleaseNotes, bool hasCompletedOnboarding);

} // namespace WhatsNewPolicy

void to_json(Json& j, const DailyID& id);
void from_json(const Json& j, DailyID& id);
void to_json(Json& j, const DayPicks& picks);
void from_json(const Json& j, DayPicks& picks);

} // namespace quenlot
