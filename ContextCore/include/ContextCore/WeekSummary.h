#pragma once

// The figures of the week review (time on tasks, focus sessions, best day, projects, returns)
// and when the review is due. Pure values and functions.
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/DaySummary.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenlot {

struct WeekSummary {
    struct DayTime {
        Date day;  // the start of that calendar day
        Duration duration = 0;
        friend bool operator==(const DayTime&, const DayTime&) = default;
    };

    struct ProjectTime {
        std::string name;  // as first met
        Duration duration = 0;
        friend bool operator==(const ProjectTime&, const ProjectTime&) = default;
    };

    // The project name of a visit, or none.
    using ProjectOf = std::function<std::optional<std::string>(const FocusVisit&)>;

    Duration totalFocus = 0;            // every task visit
    int sessions = 0;                   // focus sessions
    Duration sessionTime = 0;           // their summed duration
    std::optional<DayTime> bestDay;     // absent without task visits
    std::vector<ProjectTime> projects;  // longest first, at most the limit
    int returns = 0;

    bool isEmpty() const { return !(totalFocus > 0) && sessions == 0; }

    // Task visits count toward the day of their start and, when they have one, toward their
    // project, grouped by the name in lower case. The focus-session visits are counted apart.
    // Among equal days or projects, the one met first wins.
    static WeekSummary make(std::span<const FocusVisit> taskVisits, std::span<const FocusVisit> sessionVisits,
                            int returns, const ProjectOf& projectOf, const Calendar& calendar, std::size_t limit);

    // On Fridays from `hour` on, unless already shown in the same week (by the calendar's first
    // weekday).
    static bool isReviewTime(Date now, std::optional<Date> lastShown, int hour, const Calendar& calendar);
    // Once a calendar day, at any hour.
    static bool isDailyReviewTime(Date now, std::optional<Date> lastShown, const Calendar& calendar);

    friend bool operator==(const WeekSummary&, const WeekSummary&) = default;
};

} // namespace quenlot
