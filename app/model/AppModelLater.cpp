// Operations that the loops, the decision applier and the tick already call, and that the
// model's later parts fill in: the action dispatcher, the shortcuts, the task switcher, the
// resume question and offer, going back and restoring, the task operations, calls and
// meetings, the daily prompts, the focus-session end and the morning recap. Until then each
// does the least that keeps the program sensible, most of them nothing; replace them here.
#include "model/AppModel.h"

namespace quenlot {

namespace {

// Shows a card from a task of its own, whatever came of it.
platform::Task<> showing(platform::Task<bool> presentation) { co_await std::move(presentation); }

} // namespace

// ---- the action dispatcher ---------------------------------------------------------------------

void AppModel::handle(const NotchAction& action) {
    if (std::holds_alternative<action::ActivateInput>(action)) {
        notch_->activateInput();
        return;
    }
    // Every other action ends the card it came from.
    notch_->close();
}

// ---- shortcuts ---------------------------------------------------------------------------------

void AppModel::askResumeNoteNow() {}

void AppModel::openParkPrompt() {}

void AppModel::toggleFocusSession() {
    if (focusSession_) {
        stopFocusSession();
    } else {
        startFocusSession(std::nullopt);
    }
}

// ---- the task switcher -------------------------------------------------------------------------

void AppModel::showTaskSwitcher(const NotchScreen&) {}

// ---- task operations ---------------------------------------------------------------------------

void AppModel::unpin(bool) {
    if (!engine_.isPinned()) return;
    engine_.drift.isPinned = false;
    setIsTaskPinned(false);
    pinnedOn_.reset();
    pinnedByFocus_ = false;
}

void AppModel::startFocusSession(std::optional<int> minutes) {
    const auto& context = engine_.anchor() ? engine_.anchor() : engine_.foreground();
    if (!context || focusSession_) return;
    const Date now = services_.clock.now();
    JournalEntry entry(JournalEntry::Kind::focus, *context, now, 0);
    store_.insert(entry);
    store_.save();
    const Duration length = 60.0 * minutes.value_or(settings_->focusMinutes());
    setFocusSession(FocusSessionState{*context, now, now + length, false, std::move(entry)});
    refreshCompactActivity();
}

// ---- calls and meetings ------------------------------------------------------------------------

void AppModel::handleCall(const CallDetector::Output&) {}

void AppModel::handleMeetings(Date) {}

// ---- daily prompts -----------------------------------------------------------------------------

bool AppModel::mayPrompt() const {
    return hasCompletedOnboarding_ && (!engine_.pausedUntil || services_.clock.now() >= *engine_.pausedUntil);
}

void AppModel::checkScreenChange(Date) {}

void AppModel::checkDayPlan(Date) {}

void AppModel::checkWeekReview(Date) {}

void AppModel::checkEveningQuestion(Date) {}

// ---- the focus-session end ---------------------------------------------------------------------

void AppModel::stopFocusSession() {
    if (!focusSession_) return;
    auto entry = focusSession_->entry;
    const auto start = focusSession_->start;
    setFocusSession(std::nullopt);
    setFocusMinutesLeft(std::nullopt);
    refreshCompactActivity();
    entry.duration = engine_.timeline.activeDuration(start, services_.clock.now());
    store_.update(entry);
    store_.save();
}

// ---- the morning recap -------------------------------------------------------------------------

void AppModel::showMorningRecap(Date now) {
    const auto day = store_.lastJournalDay(now, calendar_);
    if (!day) return;
    MorningRecap recap;
    recap.day = day->start;
    platform::detach(showing(present(std::move(recap), std::nullopt, false)));
}

} // namespace quenlot
