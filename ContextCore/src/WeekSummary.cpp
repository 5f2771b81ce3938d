#include "ContextCore/WeekSummary.h"

#include "ContextCore/Text.h"

#include <algorithm>
#include <unordered_map>

namespace quenlot {

WeekSummary WeekSummary::make(std::span<const FocusVisit> taskVisits, std::span<const FocusVisit> sessionVisits,
                              int returns, const ProjectOf& projectOf, const Calendar& calendar,
                              std::size_t limit) {
    WeekSummary summary;
    summary.returns = returns;

    // Both groupings keep their entries in the order first met, so ties resolve the same way
    // on every run.
    std::vector<DayTime> days;
    std::unordered_map<double, std::size_t> dayIndex;  // by the day's start, in seconds
    std::vector<ProjectTime> projects;
    std::unordered_map<std::string, std::size_t> projectIndex;  // by the lower-cased name

    for (const auto& visit : taskVisits) {
        const Date day = calendar.startOfDay(visit.start);
        auto [d, newDay] = dayIndex.try_emplace(day.seconds, days.size());
        if (newDay) days.push_back({day, 0});
        days[d->second].duration += visit.duration;
        summary.totalFocus += visit.duration;

        if (auto name = projectOf ? projectOf(visit) : std::nullopt) {
            auto [p, newProject] = projectIndex.try_emplace(text::lowercased(*name), projects.size());
            if (newProject) projects.push_back({std::move(*name), 0});
            projects[p->second].duration += visit.duration;
        }
    }

    for (const auto& day : days)
        if (!summary.bestDay || day.duration > summary.bestDay->duration) summary.bestDay = day;

    for (const auto& visit : sessionVisits) {
        ++summary.sessions;
        summary.sessionTime += visit.duration;
    }

    std::stable_sort(projects.begin(), projects.end(),
                     [](const ProjectTime& a, const ProjectTime& b) { return a.duration > b.duration; });
    if (projects.size() > limit) projects.resize(limit);
    summary.projects = std::move(projects);
    return summary;
}

bool WeekSummary::isReviewTime(Date now, std::optional<Date> lastShown, int hour, const Calendar& calendar) {
    const auto c = calendar.components(now);
    constexpr int friday = 6;  // 1 = Sunday, whatever the locale's first weekday
    if (c.weekday != friday) return false;
    if (c.hour < hour) return false;
    if (!lastShown) return true;
    // Weeks are compared as intervals: a week number alone repeats every year.
    return calendar.weekInterval(*lastShown).start != calendar.weekInterval(now).start;
}

bool WeekSummary::isDailyReviewTime(Date now, std::optional<Date> lastShown, const Calendar& calendar) {
    return !lastShown || !calendar.isSameDay(*lastShown, now);
}

} // namespace quenlot
