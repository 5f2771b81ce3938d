#include "ContextCore/DailyRules.h"

#include "ContextCore/Json.h"
#include "ContextCore/Text.h"
#include "ContextCore/Uuid.h"

#include <cstdio>

namespace quenlot {

std::string DailyID::dayString(Date d) {
    // A calendar value caches and is meant for one thread at a time: one per thread.
    thread_local const Calendar utc("UTC", "en_US_POSIX");
    const auto c = utc.components(d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

DailyID DailyID::forDay(const std::optional<DailyID>& stored, Date now) {
    auto today = dayString(now);
    if (stored && stored->day == today) return *stored;
    return DailyID{std::move(today), text::lowercased(Uuid::random().string())};
}

std::optional<DailyID> DailyID::fromStored(const Json& stored) { return decode<DailyID>(stored).toOptional(); }

std::optional<DailyID> DailyID::fromStoredText(std::string_view stored) {
    return decodeText<DailyID>(stored).toOptional();
}

namespace DailyRitual {

bool isDue(Date now, int minuteOfDay, std::optional<Date> lastShown, const Calendar& calendar) {
    const auto c = calendar.components(now);
    if (c.hour * 60 + c.minute < minuteOfDay) return false;
    return !lastShown || !calendar.isSameDay(*lastShown, now);
}

bool isDueAfterInterval(Date now, std::optional<Date> lastShown, const Calendar& calendar, Duration interval) {
    if (!lastShown) return false;
    if (calendar.isSameDay(*lastShown, now)) return false;
    return now - *lastShown >= interval;
}

} // namespace DailyRitual

DayPicks::DayPicks(Date day, std::vector<std::string> taskKeys) : day(day), taskKeys(std::move(taskKeys)) {
    if (this->taskKeys.size() > maximumCount) this->taskKeys.resize(maximumCount);
}

std::unordered_set<std::string> DayPicks::keys(Date date, const Calendar& calendar) const {
    if (!calendar.isSameDay(day, date)) return {};
    return {taskKeys.begin(), taskKeys.end()};
}

std::optional<DayPicks> DayPicks::fromStored(const Json& stored) { return decode<DayPicks>(stored).toOptional(); }

std::optional<DayPicks> DayPicks::fromStoredText(std::string_view stored) {
    return decodeText<DayPicks>(stored).toOptional();
}

namespace WhatsNewPolicy {

bool shouldShow(std::string_view currentVersion, const std::optional<std::string>& lastSeenVersion,
                bool hasReleaseNotes, bool hasCompletedOnboarding) {
    if (!hasReleaseNotes || !hasCompletedOnboarding) return false;
    return !lastSeenVersion || *lastSeenVersion != currentVersion;
}

} // namespace WhatsNewPolicy

void to_json(Json& j, const DailyID& id) { j = Json{{"day", id.day}, {"value", id.value}}; }

void from_json(const Json& j, DailyID& id) {
    id.day = json::required<std::string>(j, "day");
    id.value = json::required<std::string>(j, "value");
}

void to_json(Json& j, const DayPicks& picks) { j = Json{{"day", picks.day}, {"taskKeys", picks.taskKeys}}; }

void from_json(const Json& j, DayPicks& picks) {
    // Read as stored, like any memberwise value: the cut to three belongs to making picks.
    picks.day = json::required<Date>(j, "day");
    picks.taskKeys = json::required<std::vector<std::string>>(j, "taskKeys");
}

} // namespace quenlot
