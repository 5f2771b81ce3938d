#include "ContextCore/ResumePolicy.h"

namespace quenlot {

std::vector<ResumePolicy::Output> ResumePolicy::left(const FocusSession& session, Date leftAt,
                                                     const Thresholds& thresholds, Duration activeDuration) {
    if (!(activeDuration >= thresholds.deepFocusDuration)) return {};
    // Only the latest deep-focus session is worth a question.
    pendingQuestion = PendingQuestion{.context = session.context, .leftAt = leftAt, .titles = session.titlesSeen};
    return {TakeSnapshot{.context = session.context, .leftAt = leftAt}};
}

std::vector<ResumePolicy::Output> ResumePolicy::contextChanged(const std::optional<ContextKey>& previous,
                                                               const ContextKey& key, Date now,
                                                               const Thresholds& thresholds) {
    if (previous) {
        // Another sample of the same context (a title change) is no change at all.
        if (*previous == key) return {};
        lastLeft[*previous] = now;
    }

    std::vector<Output> outputs;
    if (pendingQuestion && pendingQuestion->context.key == key) {
        // Back before being asked: the snapshot already taken stays, the question goes.
        pendingQuestion.reset();
        outputs.push_back(CancelQuestion{key});
    }

    if (auto note = unreturnedNotes.find(key); note != unreturnedNotes.end()) {
        // Counted from the later of the note and the last departure: a context left before
        // the note was written has been away only since the note.
        Date from = note->second;
        if (auto last = lastLeft.find(key); last != lastLeft.end() && last->second >= from) from = last->second;
        Duration away = now - from;
        if (away >= thresholds.returnMinAway) {
            unreturnedNotes.erase(note);
            outputs.push_back(OfferResume{.key = key, .awayFor = away});
        }
    }
    return outputs;
}

void ResumePolicy::shift(Duration by) {
    if (pendingQuestion) pendingQuestion->leftAt += by;
    for (auto& [key, date] : lastLeft) date += by;
}

std::vector<ResumePolicy::Output> ResumePolicy::tick(Date now, const ActivityTimeline& timeline,
                                                     const Thresholds& thresholds, bool paused) {
    if (!pendingQuestion) return {};
    if (!(timeline.activeDuration(pendingQuestion->leftAt, now) >= thresholds.leavePromptDelay)) return {};
    PendingQuestion question = std::move(*pendingQuestion);
    pendingQuestion.reset();
    // A question that comes due during a pause is dropped, not held: it would be stale.
    if (paused) return {};
    return {AskNote{.context = std::move(question.context), .titlesSeen = std::move(question.titles)}};
}

} // namespace quenlot
