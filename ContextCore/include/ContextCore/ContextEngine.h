#pragma once

// The heart of the system: one value that turns observed activity and the passage of time
// into decisions. It owns the timeline, the focus tracker, the drift detector, the resume
// policy and the working set, and classes every context against the current task (the anchor).
#include "ContextCore/Activity.h"
#include "ContextCore/ActivityTimeline.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/DriftDetector.h"
#include "ContextCore/EngineDecision.h"
#include "ContextCore/FocusTracker.h"
#include "ContextCore/Relation.h"
#include "ContextCore/ResumePolicy.h"
#include "ContextCore/Thresholds.h"
#include "ContextCore/UnseenTime.h"
#include "ContextCore/WorkingSet.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quenlot {

struct ContextEngine {
    using StringSet = std::unordered_set<std::string>;

    // Written from outside by the application between operations.
    Thresholds thresholds;
    StringSet ignoredBundleIDs;
    // Site-or-app keys the user declared not to be tasks.
    StringSet notTaskKeys;
    // The user's own distraction hosts, normalised.
    HostSet distractionHosts;
    // Task keys picked for today.
    StringSet dayTaskKeys;
    bool focusModeDeclares = false;
    WorkingSet workingSet;
    // Task key to the related keys the on-device model judged part of it; only grows.
    std::map<std::string, StringSet, std::less<>> related;
    // Nudges and questions are held back until then.
    std::optional<Date> pausedUntil;

    ActivityTimeline timeline;
    FocusTracker tracker;
    DriftDetector drift;
    ResumePolicy resume;

    std::shared_ptr<const WallClock> clock;
    // Decides the day of the drift detector's daily dismissals.
    Calendar calendar;

    ContextEngine(std::shared_ptr<const WallClock> clock, Thresholds thresholds, StringSet ignoredBundleIDs,
                  Calendar calendar = Calendar::current());

    // One activity sample. At most a returnedToAnchor, then cancelResumeNote and/or offerResume.
    std::vector<EngineDecision> ingest(const ActivityEvent& event);
    // Once a second: ended sessions, a new anchor, a nudge, the resume-note question.
    std::vector<EngineDecision> tick();

    // The user's choices about the anchor.
    std::vector<EngineDecision> pin(const ContextInfo& context);
    std::vector<EngineDecision> unpin();
    void clearPin();
    std::vector<EngineDecision> linkForegroundToAnchor();
    std::vector<EngineDecision> relate(const ContextInfo& context, const std::string& taskKey);

    Relation relation(const ContextInfo& context) const;
    bool isTaskCandidate(const ContextInfo& context) const;
    bool isWorkContext() const;
    bool isPaused() const;
    // (anchor, foreground) while working and the foreground is unrelated to the task.
    std::optional<std::pair<ContextInfo, ContextInfo>> departure() const;
    std::vector<std::string> currentTitles() const;
    std::string relatedKey(const ContextInfo& context) const { return context.relatedKey(); }
    const std::optional<ContextInfo>& anchor() const { return drift.anchor; }
    bool isPinned() const { return drift.isPinned; }
    const std::optional<ContextInfo>& foreground() const { return tracker.foreground; }

    // Re-classes the window already in front after a change of anchor, link or relation.
    std::vector<EngineDecision> evaluate();

    void idleBegan(Date since);
    void idleEnded();
    // Time passed that the program did not see: a clock set back moves every date kept onto
    // its new scale, and the span away counts as an idle period for every duration.
    void timeUnseen(const UnseenTime::Gap& gap);
    void dismiss(const ContextKey& key);
    void setUnreturnedNotes(std::map<ContextKey, Date> notes);

private:
    void adopt(const ContextInfo& context, std::vector<EngineDecision>& out);
};

} // namespace quenlot
