#include "ContextCore/ContextEngine.h"

#include "ContextCore/Overloaded.h"

#include <algorithm>

namespace quenlot {

namespace {

constexpr Duration idleHistory = 86'400;

void append(std::vector<EngineDecision>& out, const std::vector<DriftDetector::Output>& outputs) {
    for (const auto& output : outputs) {
        out.push_back(std::visit(
            Overloaded{
                [](const DriftDetector::Hint& o) -> EngineDecision { return decision::DriftHint{o.anchor, o.leftAt}; },
                [](const DriftDetector::Remind& o) -> EngineDecision {
                    return decision::ShowBreadcrumb{o.anchor, o.leftAt};
                },
                [](const DriftDetector::Returned& o) -> EngineDecision {
                    return decision::ReturnedToAnchor{o.anchor, o.leftAt, o.afterDrift};
                },
            },
            output));
    }
}

void append(std::vector<EngineDecision>& out, const std::vector<ResumePolicy::Output>& outputs) {
    for (const auto& output : outputs) {
        out.push_back(std::visit(
            Overloaded{
                [](const ResumePolicy::TakeSnapshot& o) -> EngineDecision {
                    return decision::TakeSnapshot{o.context, o.leftAt};
                },
                [](const ResumePolicy::AskNote& o) -> EngineDecision {
                    return decision::AskResumeNote{o.context, o.titlesSeen};
                },
                [](const ResumePolicy::CancelQuestion& o) -> EngineDecision {
                    return decision::CancelResumeNote{o.key};
                },
                [](const ResumePolicy::OfferResume& o) -> EngineDecision {
                    return decision::OfferResume{o.key, o.awayFor};
                },
            },
            output));
    }
}

} // namespace

ContextEngine::ContextEngine(std::shared_ptr<const WallClock> clock, Thresholds thresholds,
                             StringSet ignoredBundleIDs, Calendar calendar)
    : thresholds(thresholds),
      ignoredBundleIDs(std::move(ignoredBundleIDs)),
      clock(std::move(clock)),
      calendar(std::move(calendar)) {}

// ---- classification ---------------------------------------------------------------------

Relation ContextEngine::relation(const ContextInfo& context) const {
    if (const auto& a = drift.anchor) {
        const std::string anchorTask = a->taskKey();
        if (context.taskKey() == anchorTask) return Relation::task;
        if (workingSet.isLinked(context, anchorTask)) return Relation::task;
        if (auto it = related.find(anchorTask); it != related.end() && it->second.contains(context.relatedKey()))
            return Relation::task;
    }
    if (DistractionRule::isDistraction(context, distractionHosts)) return Relation::distraction;
    if (NeutralRule::isNeutral(context)) return Relation::neutral;
    return Relation::other;
}

bool ContextEngine::isTaskCandidate(const ContextInfo& context) const {
    if (DistractionRule::isDistraction(context, distractionHosts)) return false;
    if (NeutralRule::isNeutral(context)) return false;
    return !notTaskKeys.contains(context.siteOrAppKey());
}

bool ContextEngine::isWorkContext() const {
    if (!drift.anchor) return false;
    return drift.isPinned || focusModeDeclares || dayTaskKeys.contains(drift.anchor->taskKey());
}

bool ContextEngine::isPaused() const { return pausedUntil && clock->now() < *pausedUntil; }

std::optional<std::pair<ContextInfo, ContextInfo>> ContextEngine::departure() const {
    if (!isWorkContext() || !tracker.foreground) return std::nullopt;
    if (relation(*tracker.foreground) != Relation::other) return std::nullopt;
    return std::pair{*drift.anchor, *tracker.foreground};
}

std::vector<std::string> ContextEngine::currentTitles() const {
    const auto& session = tracker.session;
    const auto& foreground = tracker.foreground;
    if (session && foreground && session->context.key == foreground->key) return session->titlesSeen;
    if (foreground) return {foreground->title};
    return {};
}

// ---- events -----------------------------------------------------------------------------

std::vector<EngineDecision> ContextEngine::ingest(const ActivityEvent& event) {
    if (ignoredBundleIDs.contains(event.bundleID)) return {};
    const Date now = clock->now();
    std::optional<ContextKey> previousKey;
    if (tracker.foreground) previousKey = tracker.foreground->key;

    tracker.observe(ContextInfo(event), now);  // a session's start is not a decision
    // The tracker keeps the context; read it from there rather than keep a copy of our own.
    const ContextInfo& context = *tracker.foreground;
    if (previousKey && *previousKey == context.key) return {};

    const Relation r = relation(context);
    // The places visited on the way are only needed when this event ends a departure, which
    // also forgets them.
    std::vector<ContextInfo> visited;
    if (r == Relation::task && drift.anchorLeftAt) visited = drift.visitedOther;
    const auto outputs = drift.observe(context, r, now, timeline);

    // A short trip away and straight back, without a nudge, teaches the working set that the
    // places visited on the way belong to the task.
    for (const auto& output : outputs) {
        const auto* returned = std::get_if<DriftDetector::Returned>(&output);
        if (!returned || returned->afterDrift) continue;
        const Duration away = timeline.activeDuration(returned->leftAt, now);
        if (away > thresholds.roundTripLimit) continue;
        const std::string task = returned->anchor.taskKey();
        for (const auto& place : visited) workingSet.observe(place, task);
    }

    std::vector<EngineDecision> decisions;
    append(decisions, outputs);
    append(decisions, resume.contextChanged(previousKey, context.key, now, thresholds));
    return decisions;
}

std::vector<EngineDecision> ContextEngine::tick() {
    const Date now = clock->now();
    std::vector<EngineDecision> decisions;

    for (const auto& transition : tracker.tick(now, timeline, thresholds)) {
        if (const auto* ended = std::get_if<FocusTracker::SessionEnded>(&transition)) {
            const FocusSession& session = ended->session;
            if (!isTaskCandidate(session.context)) continue;
            if (session.isAnchor)
                decisions.push_back(decision::FocusSessionEnded{session.context, session.start, ended->activeDuration});
            append(decisions, resume.left(session, ended->leftAt, thresholds, ended->activeDuration));
        } else if (const auto* reached = std::get_if<FocusTracker::AnchorReached>(&transition)) {
            const ContextInfo& candidate = reached->session.context;
            if (!isTaskCandidate(candidate)) continue;
            const bool sameTask = drift.anchor && candidate.taskKey() == drift.anchor->taskKey();
            if (drift.isPinned && !sameTask) continue;
            // Another window of a task the anchor already owns does not take the anchor over.
            if (!sameTask && relation(candidate) == Relation::task) continue;
            adopt(candidate, decisions);
        }
    }

    append(decisions, drift.tick(now, timeline, thresholds, isPaused(), isWorkContext(), calendar));
    append(decisions, resume.tick(now, timeline, thresholds, isPaused()));
    timeline.prune(now - idleHistory);
    return decisions;
}

void ContextEngine::adopt(const ContextInfo& context, std::vector<EngineDecision>& out) {
    drift.setAnchor(context);
    out.push_back(decision::AnchorChanged{context});
}

// ---- the user's choices -----------------------------------------------------------------

std::vector<EngineDecision> ContextEngine::pin(const ContextInfo& context) {
    drift.setAnchor(context);
    drift.isPinned = true;
    std::vector<EngineDecision> decisions{decision::AnchorChanged{context}};
    auto more = evaluate();
    decisions.insert(decisions.end(), more.begin(), more.end());
    return decisions;
}

std::vector<EngineDecision> ContextEngine::unpin() {
    const std::optional<ContextInfo> previous = drift.previousAnchor;
    drift.clearAnchor();
    if (!previous) return {decision::AnchorCleared{}};
    std::vector<EngineDecision> decisions{decision::AnchorChanged{*previous}};
    auto more = evaluate();
    decisions.insert(decisions.end(), more.begin(), more.end());
    return decisions;
}

void ContextEngine::clearPin() { drift.clearPin(); }

std::vector<EngineDecision> ContextEngine::linkForegroundToAnchor() {
    if (!drift.anchor || !tracker.foreground) return {};
    workingSet.link(*tracker.foreground, drift.anchor->taskKey());
    return evaluate();
}

std::vector<EngineDecision> ContextEngine::relate(const ContextInfo& context, const std::string& taskKey) {
    related[taskKey].insert(context.relatedKey());
    if (!drift.anchor || taskKey != drift.anchor->taskKey()) return {};
    return evaluate();
}

std::vector<EngineDecision> ContextEngine::evaluate() {
    if (!tracker.foreground) return {};
    const ContextInfo& foreground = *tracker.foreground;
    std::vector<EngineDecision> decisions;
    append(decisions, drift.observe(foreground, relation(foreground), clock->now(), timeline));
    return decisions;
}

// ---- idleness, dismissals, notes --------------------------------------------------------

void ContextEngine::idleBegan(Date since) { timeline.idleBegan(std::min(since, clock->now())); }

void ContextEngine::idleEnded() { timeline.idleEnded(clock->now()); }

void ContextEngine::timeUnseen(const UnseenTime::Gap& gap) {
    if (gap.shift != 0) {
        timeline.shift(gap.shift);
        tracker.shift(gap.shift);
        drift.shift(gap.shift);
        resume.shift(gap.shift);
    }
    if (gap.away) timeline.unseen(gap.away->start, gap.away->end);
}

void ContextEngine::dismiss(const ContextKey& key) { drift.dismiss(key, clock->now(), thresholds, calendar); }

void ContextEngine::setUnreturnedNotes(std::map<ContextKey, Date> notes) { resume.unreturnedNotes = std::move(notes); }

} // namespace quenlot
