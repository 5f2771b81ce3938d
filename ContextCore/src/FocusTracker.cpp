#include "ContextCore/FocusTracker.h"

#include <algorithm>

namespace quenlot {

namespace {

// Appends the titles not yet present (an old title keeps its place), then keeps the newest.
void mergeTitles(std::vector<std::string>& list, const std::vector<std::string>& titles) {
    for (const auto& title : titles)
        if (std::find(list.begin(), list.end(), title) == list.end()) list.push_back(title);
    if (list.size() > FocusTracker::titleLimit)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - FocusTracker::titleLimit));
}

} // namespace

std::vector<FocusTracker::Transition> FocusTracker::observe(ContextInfo observed, Date at) {
    foreground = std::move(observed);
    const ContextInfo& context = *foreground;

    if (!session) {
        session = FocusSession{.context = context, .start = at, .titlesSeen = {context.title}, .isAnchor = false};
        return {SessionStarted{*session}};
    }

    if (context.key == session->context.key) {
        // Back before the grace ran out: the trip belongs to the session.
        if (interruption) {
            mergeTitles(session->titlesSeen, interruption->titles);
            interruption.reset();
        }
        session->context = context;
        mergeTitles(session->titlesSeen, {context.title});
        return {};
    }

    if (!interruption) {
        interruption = Interruption{.leftAt = at, .candidate = context, .candidateSince = at, .titles = {context.title}};
        return {};
    }

    // Every observation away restarts the grace count, even of the same candidate.
    interruption->candidate = context;
    interruption->candidateSince = at;
    mergeTitles(interruption->titles, {context.title});
    return {};
}

std::vector<FocusTracker::Transition> FocusTracker::tick(Date now, const ActivityTimeline& timeline,
                                                         const Thresholds& thresholds) {
    std::vector<Transition> transitions;

    if (interruption && session &&
        timeline.activeDuration(interruption->candidateSince, now) >= thresholds.graceInterval) {
        transitions.push_back(SessionEnded{
            .session = *session,
            .leftAt = interruption->leftAt,
            .activeDuration = timeline.activeDuration(session->start, interruption->leftAt),
        });
        // The candidate's session starts at its own observation: earlier stops on the way
        // belong to neither session, and their titles are not carried over.
        session = FocusSession{.context = interruption->candidate,
                               .start = interruption->candidateSince,
                               .titlesSeen = {interruption->candidate.title},
                               .isAnchor = false};
        interruption.reset();
        transitions.push_back(SessionStarted{*session});
    }

    // Not while away: a session is only offered as an anchor when the user is on it.
    if (session && !session->isAnchor && !interruption &&
        timeline.activeDuration(session->start, now) >= thresholds.focusMinDuration) {
        session->isAnchor = true;
        transitions.push_back(AnchorReached{*session});
    }

    return transitions;
}

void FocusTracker::shift(Duration by) {
    if (session) session->start += by;
    if (interruption) {
        interruption->leftAt += by;
        interruption->candidateSince += by;
    }
}

std::optional<Date> FocusTracker::interruptedAt() const {
    if (!interruption) return std::nullopt;
    return interruption->leftAt;
}

} // namespace quenlot
