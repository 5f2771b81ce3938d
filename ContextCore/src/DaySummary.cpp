#include "ContextCore/DaySummary.h"

#include <algorithm>
#include <unordered_map>

namespace quenlot {

namespace {

// The reference day as one span, found once: asking the calendar per visit would make its
// one-day cache swap between the visit's day and the reference day.
struct DaySpan {
    Date start;
    Date end;  // the start of the next day

    DaySpan(Date reference, const Calendar& calendar)
        : start(calendar.startOfDay(reference)), end(calendar.startOfDay(calendar.addingDays(1, start))) {}

    bool contains(Date d) const { return start <= d && d < end; }
};

} // namespace

DaySummary::DaySummary(std::span<const FocusVisit> visits, int driftsCaught, std::size_t limit)
    : driftsCaught(driftsCaught) {
    // Entries in the order first met, so ties come out in a fixed order.
    std::vector<TaskTime> tasks;
    std::unordered_map<ContextKey, std::size_t> indexByKey;
    for (const auto& visit : visits) {
        auto [it, inserted] = indexByKey.try_emplace(visit.context.key, tasks.size());
        if (inserted) tasks.push_back({visit.context.title, visit.context.appName, 0});
        tasks[it->second].duration += visit.duration;
        totalFocus += visit.duration;
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TaskTime& a, const TaskTime& b) { return a.duration > b.duration; });
    if (tasks.size() > limit) tasks.resize(limit);
    topTasks = std::move(tasks);
}

namespace TaskHistory {

std::vector<RecentTask> recent(std::span<const FocusVisit> visits, const std::optional<ContextKey>& excluding,
                               Date reference, const Calendar& calendar, std::size_t limit) {
    const DaySpan today(reference, calendar);
    std::vector<RecentTask> tasks;
    std::unordered_map<ContextKey, std::size_t> indexByKey;
    for (const auto& visit : visits) {
        if (excluding && visit.context.key == *excluding) continue;
        const Duration contribution = today.contains(visit.start) ? visit.duration : 0;
        const Date end = visit.end();
        auto [it, inserted] = indexByKey.try_emplace(visit.context.key, tasks.size());
        if (inserted) {
            tasks.push_back({visit.context, end, contribution});
            continue;
        }
        auto& task = tasks[it->second];
        // On equal ends the context met first stays.
        if (end > task.lastSeen) {
            task.lastSeen = end;
            task.context = visit.context;
        }
        task.focusToday += contribution;
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const RecentTask& a, const RecentTask& b) { return a.lastSeen > b.lastSeen; });
    if (tasks.size() > limit) tasks.resize(limit);
    return tasks;
}

Duration focusToday(const ContextKey& key, std::span<const FocusVisit> visits, Date reference,
                    const Calendar& calendar) {
    const DaySpan today(reference, calendar);
    Duration total = 0;
    for (const auto& visit : visits)
        if (visit.context.key == key && today.contains(visit.start)) total += visit.duration;
    return total;
}

} // namespace TaskHistory

} // namespace quenlot
