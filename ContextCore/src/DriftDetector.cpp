#include "ContextCore/DriftDetector.h"

#include "ContextCore/WorkingSet.h"

#include <algorithm>

namespace quenlot {

void DriftDetector::resetDeparture() {
    anchorLeftAt.reset();
    segment.reset();
    distractionTime = 0;
    otherTime = 0;
    visitedOther.clear();
    hintedThisDeparture = false;
    remindedThisDeparture = false;
}

void DriftDetector::setAnchor(const ContextInfo& context) {
    // Another window of the same task is not a change of task: the earlier task stays the
    // one to go back to.
    if (anchor && anchor->taskKey() != context.taskKey()) previousAnchor = anchor;
    anchor = context;
    resetDeparture();
}

void DriftDetector::shift(Duration by) {
    if (anchorLeftAt) *anchorLeftAt += by;
    if (segment) segment->since += by;
    for (auto& [key, date] : lastReminder) date += by;
    for (auto& [key, date] : snoozedUntil) date += by;
}

void DriftDetector::pin(const ContextInfo& context) {
    setAnchor(context);
    isPinned = true;
}

void DriftDetector::clearAnchor() {
    anchor = std::move(previousAnchor);
    previousAnchor.reset();
    isPinned = false;
    resetDeparture();
}

std::vector<DriftDetector::Output> DriftDetector::observe(const ContextInfo& context, Relation relation, Date at,
                                                          const ActivityTimeline& timeline) {
    if (!anchor) return {};

    if (relation == Relation::task) {
        if (!anchorLeftAt) return {};
        // The running segment is dropped: the departure is over and its sums with it.
        std::vector<Output> outputs{Returned{.anchor = *anchor,
                                             .leftAt = *anchorLeftAt,
                                             .afterDrift = hintedThisDeparture || remindedThisDeparture}};
        resetDeparture();
        return outputs;
    }

    if (segment) {
        Duration active = timeline.activeDuration(segment->since, at);
        if (segment->relation == Relation::distraction) distractionTime += active;
        else if (segment->relation == Relation::other) otherTime += active;
    }
    if (!anchorLeftAt) anchorLeftAt = at;
    segment = Segment{.relation = relation, .since = at};

    if (relation == Relation::other) {
        // One entry per member, the first context seen of it: these are what a short round
        // trip teaches the working set.
        std::string member = WorkingSet::memberKey(context);
        bool known = std::any_of(visitedOther.begin(), visitedOther.end(),
                                 [&](const ContextInfo& visited) { return WorkingSet::memberKey(visited) == member; });
        if (!known) visitedOther.push_back(context);
    }
    return {};
}

std::vector<DriftDetector::Output> DriftDetector::tick(Date now, const ActivityTimeline& timeline,
                                                       const Thresholds& thresholds, bool paused, bool work,
                                                       const Calendar& calendar) {
    if (paused || timeline.isIdle() || !anchor || !anchorLeftAt) return {};
    const ContextKey& key = anchor->key;
    if (auto snooze = snoozedUntil.find(key); snooze != snoozedUntil.end() && now < snooze->second) return {};

    Duration running = segment ? timeline.activeDuration(segment->since, now) : 0;
    bool onDistraction = segment && segment->relation == Relation::distraction;
    bool onOther = segment && segment->relation == Relation::other;
    Duration distraction = distractionTime + (onDistraction ? running : 0);
    Duration other = otherTime + (onOther ? running : 0);

    if (work) {
        // Reminders repeat every cooldown while the user stays on distractions; they are
        // only given while a distraction is in front.
        auto last = lastReminder.find(key);
        bool cooledDown = last == lastReminder.end() || now - last->second >= thresholds.cooldown;
        if (onDistraction && cooledDown &&
            effectiveDelay(key, now, thresholds.distractionDelay, calendar) <= distraction) {
            lastReminder[key] = now;
            remindedThisDeparture = true;
            return {Remind{.anchor = *anchor, .leftAt = *anchorLeftAt}};
        }
        if (!hintedThisDeparture && !remindedThisDeparture && other >= thresholds.absenceDelay) {
            hintedThisDeparture = true;
            return {Hint{.anchor = *anchor, .leftAt = *anchorLeftAt}};
        }
        return {};
    }

    if (hintedThisDeparture) return {};
    // Absence is not what the user dismissed, so its delay is never scaled.
    if (effectiveDelay(key, now, thresholds.driftDelay, calendar) <= distraction ||
        other >= thresholds.absenceDelay) {
        hintedThisDeparture = true;
        return {Hint{.anchor = *anchor, .leftAt = *anchorLeftAt}};
    }
    return {};
}

void DriftDetector::dismiss(const ContextKey& key, Date now, const Thresholds& thresholds, const Calendar& calendar) {
    snoozedUntil[key] = now + thresholds.snoozeDuration;
    Date day = calendar.startOfDay(now);
    if (dismissalsDay != day) {
        dismissals.clear();
        dismissalsDay = day;
    }
    ++dismissals[key];
}

Duration DriftDetector::effectiveDelay(const ContextKey& key, Date now, Duration base, const Calendar& calendar) const {
    // Yesterday's dismissals no longer count, even before today's first one.
    if (!dismissalsDay || *dismissalsDay != calendar.startOfDay(now)) return base;
    auto found = dismissals.find(key);
    int count = found == dismissals.end() ? 0 : std::clamp(found->second, 0, 3);
    return base * static_cast<double>(1 << count);
}

} // namespace quenlot
