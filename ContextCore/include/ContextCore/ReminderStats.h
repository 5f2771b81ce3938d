#pragma once

// How the drift reminders went: how many were shown and how the user answered, for the current
// week and since the first use. Stored as JSON under "reminderStats" after every change.
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quenlot {

struct ReminderStats {
    struct Tally {
        std::int64_t shown = 0;
        std::int64_t wentBack = 0;
        std::int64_t notNow = 0;
        std::int64_t partOfTask = 0;

        // The share of answers that took the user back; none before any answer. `shown` does
        // not enter it: a reminder can go unanswered.
        std::optional<double> wentBackRate() const;

        friend bool operator==(const Tally&, const Tally&) = default;
    };

    // The user's answer to a drift reminder.
    enum class Answer { wentBack, notNow, partOfTask };

    std::optional<Date> weekStart;  // the week that thisWeek counts; absent until the first count
    Tally thisWeek;
    Tally allTime;  // never reset

    // Both count after moving to the week of `date`.
    void recordShown(Date date, const Calendar& calendar);
    void record(Answer answer, Date date, const Calendar& calendar);
    // Starts a new week when the week of `date` (by the calendar's first weekday) is not the
    // counted one, earlier weeks included.
    void rollWeek(Date date, const Calendar& calendar);

    // The stored value, or a new one when it does not decode.
    static ReminderStats fromStored(const Json& stored);
    static ReminderStats fromStoredText(std::string_view stored);

    friend bool operator==(const ReminderStats&, const ReminderStats&) = default;
};

std::string_view rawValue(ReminderStats::Answer answer);
// Exact and case-sensitive; any other text gives none.
std::optional<ReminderStats::Answer> reminderAnswerFromRawValue(std::string_view raw);

void to_json(Json& j, const ReminderStats::Tally& tally);
void from_json(const Json& j, ReminderStats::Tally& tally);
void to_json(Json& j, ReminderStats::Answer answer);
void from_json(const Json& j, ReminderStats::Answer& answer);
void to_json(Json& j, const ReminderStats& stats);
void from_json(const Json& j, ReminderStats& stats);

} // namespace quenlot
