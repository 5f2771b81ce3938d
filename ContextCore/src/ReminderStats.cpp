#include "ContextCore/ReminderStats.h"

#include "ContextCore/Json.h"

#include <array>
#include <limits>

namespace quenlot {

namespace {

// A stored count can be anything; adding one to the largest must not overflow.
void increment(std::int64_t& count) {
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
}

std::int64_t& countOf(ReminderStats::Tally& tally, ReminderStats::Answer answer) {
    switch (answer) {
    case ReminderStats::Answer::wentBack: return tally.wentBack;
    case ReminderStats::Answer::notNow: return tally.notNow;
    case ReminderStats::Answer::partOfTask: return tally.partOfTask;
    }
    return tally.notNow;
}

constexpr std::array<ReminderStats::Answer, 3> allAnswers{
    ReminderStats::Answer::wentBack, ReminderStats::Answer::notNow, ReminderStats::Answer::partOfTask};

} // namespace

std::optional<double> ReminderStats::Tally::wentBackRate() const {
    // Summed as doubles: stored counts near the integer limits must not overflow.
    const double answered =
        static_cast<double>(wentBack) + static_cast<double>(notNow) + static_cast<double>(partOfTask);
    if (answered == 0) return std::nullopt;
    return static_cast<double>(wentBack) / answered;
}

void ReminderStats::rollWeek(Date date, const Calendar& calendar) {
    const Date start = calendar.weekInterval(date).start;
    if (weekStart == start) return;
    weekStart.emplace(start);
    thisWeek = Tally{};
}

void ReminderStats::recordShown(Date date, const Calendar& calendar) {
    rollWeek(date, calendar);
    increment(thisWeek.shown);
    increment(allTime.shown);
}

void ReminderStats::record(Answer answer, Date date, const Calendar& calendar) {
    rollWeek(date, calendar);
    increment(countOf(thisWeek, answer));
    increment(countOf(allTime, answer));
}

ReminderStats ReminderStats::fromStored(const Json& stored) { return decode<ReminderStats>(stored).valueOr({}); }

ReminderStats ReminderStats::fromStoredText(std::string_view stored) {
    return decodeText<ReminderStats>(stored).valueOr({});
}

std::string_view rawValue(ReminderStats::Answer answer) {
    switch (answer) {
    case ReminderStats::Answer::wentBack: return "wentBack";
    case ReminderStats::Answer::notNow: return "notNow";
    case ReminderStats::Answer::partOfTask: return "partOfTask";
    }
    return "notNow";
}

std::optional<ReminderStats::Answer> reminderAnswerFromRawValue(std::string_view raw) {
    for (auto answer : allAnswers)
        if (rawValue(answer) == raw) return answer;
    return std::nullopt;
}

void to_json(Json& j, const ReminderStats::Tally& tally) {
    j = Json{{"shown", tally.shown},
             {"wentBack", tally.wentBack},
             {"notNow", tally.notNow},
             {"partOfTask", tally.partOfTask}};
}

void from_json(const Json& j, ReminderStats::Tally& tally) {
    tally.shown = json::required<std::int64_t>(j, "shown");
    tally.wentBack = json::required<std::int64_t>(j, "wentBack");
    tally.notNow = json::required<std::int64_t>(j, "notNow");
    tally.partOfTask = json::required<std::int64_t>(j, "partOfTask");
}

void to_json(Json& j, ReminderStats::Answer answer) { j = std::string(rawValue(answer)); }

void from_json(const Json& j, ReminderStats::Answer& answer) {
    auto parsed = reminderAnswerFromRawValue(json::readString(j));
    if (!parsed) throw DecodeError("not a reminder answer");
    answer = *parsed;
}

void to_json(Json& j, const ReminderStats& stats) {
    j = Json::object();
    json::putOptional(j, "weekStart", stats.weekStart);
    j["thisWeek"] = stats.thisWeek;
    j["allTime"] = stats.allTime;
}

void from_json(const Json& j, ReminderStats& stats) {
    stats.weekStart = json::optional<Date>(j, "weekStart");
    stats.thisWeek = json::required<ReminderStats::Tally>(j, "thisWeek");
    stats.allTime = json::required<ReminderStats::Tally>(j, "allTime");
}

} // namespace quenlot
