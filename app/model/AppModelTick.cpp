// The work of every tick: the settings reach the engine, the idle monitor and the notch; a
// window kept beside the declared task is judged once by the language model; the time-based
// checks run in a fixed order; and old activity is purged hourly, a backlog over several ticks.
// The cadences run on the monotonic clock, so a wall clock set back stalls none of them.
#include "model/AppModel.h"

#include <algorithm>
#include <cmath>

namespace quenlot {

namespace {

std::unordered_set<std::string> stringSet(const QStringList& list) {
    std::unordered_set<std::string> set;
    set.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& item : list) set.insert(item.toStdString());
    return set;
}

// While a focus session runs, the nudges come sooner.
Thresholds withFocusCaps(Thresholds t) {
    t.focusMinDuration = std::min(t.focusMinDuration, 60.0);
    t.distractionDelay = std::min(t.distractionDelay, 60.0);
    t.absenceDelay = std::min(t.absenceDelay, 360.0);
    t.snoozeDuration = std::min(t.snoozeDuration, 300.0);
    t.cooldown = std::min(t.cooldown, 300.0);
    return t;
}

} // namespace

Thresholds AppModel::effectiveThresholds() const {
    const auto thresholds = settings_->thresholds();
    return focusSession_ ? withFocusCaps(thresholds) : thresholds;
}

void AppModel::syncSettings() {
    const auto thresholds = effectiveThresholds();
    if (thresholds != engine_.thresholds) {
        services_.loggers.engine.info(LogText::thresholdsUpdated, settings_->demoMode());
        engine_.thresholds = thresholds;
        idle_->setThreshold(thresholds.idleThreshold);
    }
    engine_.ignoredBundleIDs = settings_->effectiveIgnoredBundleIDs();
    engine_.notTaskKeys = stringSet(settings_->notTaskKeys());
    engine_.distractionHosts = stringSet(settings_->distractionHosts());

    const Date now = services_.clock.now();
    auto dayKeys = dayPicks_ ? dayPicks_->keys(now, calendar_) : std::unordered_set<std::string>{};
    if (engine_.dayTaskKeys != dayKeys) engine_.dayTaskKeys = std::move(dayKeys);

    if (engine_.workingSet != savedWorkingSet_) saveWorkingSet();

    notch_->hapticsEnabled = settings_->hapticFeedback();
    notch_->hoverEnabled = hasCompletedOnboarding_ && (driftHint_.has_value() || settings_->switcherOnHover());
    notch_->updateHoverMonitoring();

    if (pausedUntil_ && now >= *pausedUntil_) pause(std::nullopt);
    engine_.pausedUntil = pausedUntil_;
}

std::optional<std::string> AppModel::relatednessCandidate() const {
    return unknownSince_ ? std::optional(unknownSince_->key) : std::nullopt;
}

void AppModel::judgeRelatedness() {
    const auto departure =
        settings_->aiSuggestionsEnabled() &&
                services_.languageModel.availability() == platform::LanguageModelAvailability::available
            ? engine_.departure()
            : std::nullopt;
    if (!departure) {
        unknownSince_.reset();
        return;
    }
    const auto& [anchor, foreground] = *departure;
    auto key = anchor.taskKey() + "|" + engine_.relatedKey(foreground);
    if (askedRelated_.contains(key)) return;
    const double monotonic = services_.clock.monotonic();
    if (unknownSince_ && unknownSince_->key == key) {
        if (monotonic - unknownSince_->sinceMonotonic < relatednessWait) return;
        // Recorded as asked before the question goes out: one question per pair and run.
        askedRelated_.insert(std::move(key));
        unknownSince_.reset();
        platform::detach(classifyRelated(foreground, anchor));
        return;
    }
    unknownSince_ = Watch{std::move(key), services_.clock.now(), monotonic};
}

platform::Task<> AppModel::classifyRelated(ContextInfo window, ContextInfo task) {
    const auto alive = alive_;
    auto asking = relatedClassifier_->isRelated(window, task);
    const bool related = co_await std::move(asking);
    if (!*alive || !related) co_return;
    services_.loggers.intelligence.info(LogText::relatedByModel, window.title);
    // The verdict stands for the contexts as they were asked, whatever the anchor is now.
    apply(engine_.relate(window, task.taskKey()));
}

void AppModel::runSchedulers() {
    const Date now = services_.clock.now();
    if (!isIdle_) markActive();
    // A pin lasts until the day changes.
    if (pinnedOn_ && !calendar_.isSameDay(*pinnedOn_, now)) unpin(false);
    if (const auto call = callDetector_.poll(now)) handleCall(*call);
    checkScreenChange(now);
    checkDayPlan(now);
    checkWeekReview(now);
    dropOrphanedDigest();
    runFocusSessionSchedule(now);

    const double monotonic = services_.clock.monotonic();
    const Duration interval = settings_->demoMode() ? demoMeetingCheckInterval : meetingCheckInterval;
    if (!lastMeetingCheck_ || monotonic - *lastMeetingCheck_ >= interval) {
        lastMeetingCheck_ = monotonic;
        if (settings_->meetingNotesEnabled() || settings_->meetingCountdownEnabled()) {
            const auto meetings = calendarMonitor_->meetings(now, now + meetingLookAhead);
            setNextMeeting(meetings.empty() ? std::nullopt : std::optional(meetings.front()));
        } else {
            setNextMeeting(std::nullopt);
        }
        handleMeetings(now);
        checkEveningQuestion(now);
    }
    refreshCompactActivity();
}

void AppModel::runFocusSessionSchedule(Date now) {
    if (!focusSession_) {
        if (focusMinutesLeft_) setFocusMinutesLeft(std::nullopt);
        return;
    }
    if (now >= focusSession_->end) {
        stopFocusSession();
        return;
    }
    const auto left = static_cast<std::int64_t>(std::ceil((focusSession_->end - now) / 60));
    setFocusMinutesLeft(std::max<std::int64_t>(0, left));
    // The journal line follows the session every 15 whole seconds.
    const auto elapsed = static_cast<std::int64_t>(now - focusSession_->start);
    if (elapsed % 15 == 0) {
        focusSession_->entry.duration = engine_.timeline.activeDuration(focusSession_->start, now);
        store_.update(focusSession_->entry);
        store_.save();
    }
}

void AppModel::housekeep() {
    const double monotonic = services_.clock.monotonic();
    if (!purgeUnfinished_) {
        if (lastPurge_ && monotonic - *lastPurge_ <= purgeInterval) return;
        lastPurge_ = monotonic;
    }
    // What one tick leaves, the next ticks go on with.
    purgeUnfinished_ = store_.purgeActivity(services_.clock.now() - activityRetention, purgeBatch) ==
                       Store::Purge::unfinished;
}

} // namespace quenlot
