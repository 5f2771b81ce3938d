#pragma once

// What the user sees about past work, computed from focus visits: the summary of a day, the
// recent tasks with their time today, and today's time on one task. Pure values and functions.
#include "ContextCore/Activity.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenlot {

// ---- FocusVisit --------------------------------------------------------------------------
// One stretch of work on one context, as the day's journal records it. The store builds these
// from journal entries, oldest first; the summaries only sum them.
struct FocusVisit {
    ContextInfo context;
    Date start;
    Duration duration = 0;

    Date end() const { return start + duration; }

    friend bool operator==(const FocusVisit&, const FocusVisit&) = default;
};

// ---- RecentTask --------------------------------------------------------------------------
// A task of the switcher and the day plan, identified by its context's key.
struct RecentTask {
    ContextInfo context;    // of the task's latest-ending visit
    Date lastSeen;          // the latest end of any of its visits
    Duration focusToday = 0;  // its visits that began on the reference day

    const ContextKey& id() const { return context.key; }

    friend bool operator==(const RecentTask&, const RecentTask&) = default;
};

// ---- DaySummary --------------------------------------------------------------------------
// The morning recap of a day: time on tasks, the tasks that took most of it, drifts caught.
struct DaySummary {
    struct TaskTime {
        std::string title;
        std::string appName;
        Duration duration = 0;
        friend bool operator==(const TaskTime&, const TaskTime&) = default;
    };

    Duration totalFocus = 0;         // every visit, not only the top tasks
    std::vector<TaskTime> topTasks;  // longest first, at most the limit
    int driftsCaught = 0;

    DaySummary() = default;
    DaySummary(Duration totalFocus, std::vector<TaskTime> topTasks, int driftsCaught)
        : totalFocus(totalFocus), topTasks(std::move(topTasks)), driftsCaught(driftsCaught) {}
    // Groups the visits by context key. A task is titled after its first visit in list order;
    // tasks of equal time keep the order in which they were first met.
    DaySummary(std::span<const FocusVisit> visits, int driftsCaught, std::size_t limit);

    bool isEmpty() const { return !(totalFocus > 0); }

    friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

// ---- TaskHistory -------------------------------------------------------------------------
namespace TaskHistory {

// The tasks of the visits, newest `lastSeen` first, at most `limit`. Visits of `excluding`
// (the task shown as current) count nowhere. A visit counts toward today by its start alone.
// Tasks with equal `lastSeen` keep the order in which they were first met.
std::vector<RecentTask> recent(std::span<const FocusVisit> visits, const std::optional<ContextKey>& excluding,
                               Date reference, const Calendar& calendar, std::size_t limit);

// Seconds on `key` in the visits that began on the reference date's calendar day.
Duration focusToday(const ContextKey& key, std::span<const FocusVisit> visits, Date reference,
                    const Calendar& calendar);

} // namespace TaskHistory

} // namespace quenlot
