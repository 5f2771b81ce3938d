// Calls and meetings take the user away from the task. A call long enough to matter, or a
// meeting once it is over, leads to an offer to resume where the user was; a meeting is also
// preceded by the question where the user stands. The workspace is captured while the user is
// away, and each capture lands only in the interruption it was started for.
#include "model/AppModel.h"
#include "model/ActionSupport.h"

#include <algorithm>

namespace quenlot {

using actions::hasContent;

namespace {

// Shorter calls leave no trace.
constexpr Duration callOfferMinimum = 120;
constexpr Duration interruptionOfferCountdown = 15;

} // namespace

void AppModel::handleCall(const CallDetector::Output& call) {
    if (const auto* ended = std::get_if<CallDetector::Ended>(&call)) {
        if (ended->end - ended->start >= callOfferMinimum) {
            offerResumeAfterInterruption(OfferReason::afterCall);
        } else if (interruption_ && std::holds_alternative<Interruption::Call>(interruption_->reason)) {
            // A meeting's interruption outlives a short call.
            interruption_.reset();
        }
        return;
    }
    if (!settings_->callReturnEnabled() || !mayPrompt() || interruption_) return;
    const auto& context = engine_.anchor() ? engine_.anchor() : engine_.foreground();
    if (!context) return;
    // In the call application itself there is nothing to come back to.
    if (callAppBundleIDs().contains(context->bundleID)) return;
    const auto token = nextInterruptionToken_++;
    interruption_ = Interruption{*context, std::nullopt, Interruption::Call{}, token};
    platform::detach(captureForCall(token, services_.clock.now()));
}

void AppModel::handleMeetings(Date now) {
    const auto& thresholds = engine_.thresholds;
    if (interruption_) {
        if (const auto* meeting = std::get_if<Interruption::Meeting>(&interruption_->reason);
            meeting && now >= meeting->end + thresholds.afterMeetingDelay && !callDetector_.isInCall()) {
            // During a call the offer waits for a later check, or for the call's own offer.
            offerResumeAfterInterruption(OfferReason::afterMeeting);
        }
    }

    if (!settings_->meetingNotesEnabled() || !mayPrompt() ||
        calendarMonitor_->status() != platform::CalendarAuthorization::fullAccess) {
        return;
    }
    const auto meetings =
        calendarMonitor_->meetings(now + thresholds.meetingPromptLatest, now + thresholds.meetingPromptEarliest);
    const auto next = std::ranges::find_if(
        meetings, [&](const CalendarMonitor::Meeting& m) { return !promptedMeetings_.contains(m.id); });
    if (next == meetings.end()) return;
    // Considered once, whatever comes of it: a question that cannot show now is not asked later.
    promptedMeetings_.insert(next->id);

    const auto& foreground = engine_.foreground();
    if (!foreground || callAppBundleIDs().contains(foreground->bundleID)) return;
    if (!notchShowsNothingOrBreadcrumb()) return;

    const auto context = *foreground;
    const auto token = nextInterruptionToken_++;
    interruption_ = Interruption{context, std::nullopt, Interruption::Meeting{next->end}, token};
    askWhereWereYou(context, engine_.currentTitles(), false, questionReason::Meeting{next->title, next->start});
    platform::detach(captureForMeeting(context.key, token, now));
}

void AppModel::offerResumeAfterInterruption(OfferReason reason) {
    if (!interruption_) return;
    // Consumed whether or not anything shows.
    const auto interruption = std::move(*interruption_);
    interruption_.reset();
    if (!mayPrompt()) return;
    if (const auto& foreground = engine_.foreground(); foreground && foreground->key == interruption.context.key) return;
    if (!notchShowsNothingOrBreadcrumb()) return;

    const Date now = services_.clock.now();
    const auto record = store_.latestOpenResume(interruption.context.key);
    ResumeOffer offer;
    offer.context = interruption.context;
    offer.reason = reason;
    if (record) {
        offer.note = record->note;
        offer.writtenAt = record->createdAt;
        offer.snapshot = record->snapshot();
    } else {
        offer.writtenAt = now;
        offer.snapshot = interruption.snapshot.value_or(WorkspaceSnapshot::empty());
    }
    offer.canRestore = settings_->offerRestore() && hasContent(offer.snapshot);

    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, ResumeOffer offer,
                        bool hadRecord) -> platform::Task<> {
        const auto key = offer.context.key;
        auto presenting = model->present(std::move(offer), interruptionOfferCountdown, false);
        const bool shown = co_await std::move(presenting);
        if (!*alive || !shown || !hadRecord) co_return;
        // The note was handed back: returning to the task does not offer it again.
        model->store_.markRestituted(key, model->services_.clock.now());
        model->engine_.setUnreturnedNotes(model->store_.openResumeNotes());
    }(this, alive_, std::move(offer), record.has_value()));
}

platform::Task<> AppModel::captureForCall(std::uint64_t token, Date date) {
    const auto alive = alive_;
    const auto stillRecorded = [this, token] { return interruption_ && interruption_->token == token; };
    if (!stillRecorded()) co_return;
    auto capturing = captureWorkspace(date);
    auto snapshot = co_await std::move(capturing);
    if (!*alive || !stillRecorded()) co_return;
    interruption_->snapshot = std::move(snapshot);
}

platform::Task<> AppModel::captureForMeeting(ContextKey key, std::uint64_t token, Date date) {
    const auto alive = alive_;
    // The workspace also waits for the note the meeting question asks for.
    auto capturing = capturePendingSnapshot(key, date);
    co_await std::move(capturing);
    if (!*alive) co_return;
    const auto pending = pendingSnapshots_.find(key);
    if (pending == pendingSnapshots_.end() || pending->second.leftAt != date) co_return;
    // Only into the meeting it was taken for, never a later one's.
    if (interruption_ && interruption_->token == token) interruption_->snapshot = pending->second.snapshot;
}

} // namespace quenlot
