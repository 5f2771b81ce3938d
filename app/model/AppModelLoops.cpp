// The loops that drive the model: activity events, idle changes and microphone readings, each
// taken one at a time and handled to completion, and the one-second tick. Everything runs on
// the GUI thread, so the loops never run at the same time.
#include "model/AppModel.h"

namespace quenlot {

namespace {

// Roots remembered for the resolutions that cannot wait; a document is looked up again when
// its entry was dropped.
constexpr std::size_t knownRootLimit = 512;

} // namespace

platform::Task<> AppModel::runEventLoop() {
    const auto alive = alive_;
    auto& events = monitor_->events();
    while (true) {
        auto next = events.next();
        auto event = co_await next;
        if (!*alive || !event) co_return;
        noticeUnseenTime();
        record(*event);
        const ContextInfo context(*event);
        auto lookup = projectOf(context);
        auto project = co_await std::move(lookup);
        if (!*alive) co_return;
        event->project = std::move(project);
        apply(engine_.ingest(*event));
    }
}

platform::Task<> AppModel::runIdleLoop() {
    const auto alive = alive_;
    auto& changes = idle_->changes();
    while (true) {
        auto next = changes.next();
        auto change = co_await next;
        if (!*alive || !change) co_return;
        noticeUnseenTime();
        refreshCalendar();
        if (const auto* began = change->asBegan()) {
            // A start reported in the future is taken as now.
            engine_.timeline.idleBegan(std::min(began->since, services_.clock.now()));
        } else {
            engine_.idleEnded();
        }
        setIsIdle(change->asBegan() != nullptr);
        if (!isIdle_) markActive();
    }
}

platform::Task<> AppModel::runMicrophoneLoop() {
    const auto alive = alive_;
    auto& readings = microphone_->changes();
    while (true) {
        auto next = readings.next();
        auto busy = co_await next;
        if (!*alive || !busy) co_return;
        callDetector_.update(*busy, services_.clock.now());
    }
}

void AppModel::scheduleTick() {
    // Re-armed after the work, so ticks never overlap and one slow tick delays the next.
    tickTimer_ = services_.scheduler.after(tickInterval, [this] {
        tick();
        scheduleTick();
    });
}

void AppModel::tick() {
    noticeUnseenTime();
    refreshCalendar();
    syncSettings();
    // Before the engine's tick, which may end the session where the user left it.
    followOpenVisit(false);
    apply(engine_.tick());
    judgeRelatedness();
    runSchedulers();
    housekeep();
}

void AppModel::record(const ActivityEvent& event) {
    // A window that changes by itself while the user is away (a terminal's clock, a mail tab) is
    // not the user: it must not carry the night into a day that opens with no one there.
    if (!isIdle_) markActive();
    recentEvents_.insert(recentEvents_.begin(), event);
    emit recentEventsChanged();
    if (recentEvents_.size() > recentEventLimit) {
        recentEvents_.pop_back();
        emit recentEventsChanged();
    }
    // Ignored applications are remembered but never stored.
    if (engine_.ignoredBundleIDs.contains(event.bundleID)) return;
    ActivityRecord record(event);
    store_.insert(record);
    store_.save();
}

void AppModel::markActive() {
    const Date now = services_.clock.now();
    if (lastActive_ && now - *lastActive_ >= newDayGap && !calendar_.isSameDay(*lastActive_, now)) {
        dayPlanNotBefore_ = now + dayPlanDelayAfterNewDay;
        // Tried once: lastActive moves to now below, so a busy notch means no recap that day.
        if (settings_->morningRecapEnabled() && mayPrompt() && notchShowsNothingOrBreadcrumb()) showMorningRecap(now);
    }
    lastActive_ = now;
    // On the monotonic clock, so a wall clock set back does not hold the write for an hour.
    const double monotonic = services_.clock.monotonic();
    if (!lastActiveSavedMonotonic_ || monotonic - *lastActiveSavedMonotonic_ > lastActiveWriteInterval) {
        lastActiveSavedMonotonic_ = monotonic;
        lastActiveSaved_ = now;
        services_.defaults.set(Keys::lastActive, now);
    }
}

platform::Task<std::optional<std::string>> AppModel::projectOf(ContextInfo context) {
    const auto alive = alive_;
    std::optional<Url> root;
    if (context.documentURL && context.documentURL->isFileUrl()) {
        auto lookup = projectRoots_->root(*context.documentURL);
        root = co_await std::move(lookup);
        if (!*alive) co_return std::nullopt;
        if (knownRoots_.size() >= knownRootLimit) knownRoots_.clear();
        knownRoots_.insert_or_assign(context.documentURL->absoluteString(), root);
    }
    co_return ProjectResolver::resolve(context, [&root](const Url&) { return root; }, services_.userFolderNames);
}

std::optional<std::string> AppModel::projectOfKnown(const ContextInfo& context) const {
    const auto finder = [this](const Url& document) -> std::optional<Url> {
        const auto known = knownRoots_.find(document.absoluteString());
        return known == knownRoots_.end() ? std::nullopt : known->second;
    };
    return ProjectResolver::resolve(context, finder, services_.userFolderNames);
}

} // namespace quenlot
