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

// ---- the task switcher -------------------------------------------------------------------------

void AppModel::showTaskSwitcher(const NotchScreen&) {}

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

// ---- the morning recap -------------------------------------------------------------------------

void AppModel::showMorningRecap(Date now) {
    const auto day = store_.lastJournalDay(now, calendar_);
    if (!day) return;
    MorningRecap recap;
    recap.day = day->start;
    platform::detach(showing(present(std::move(recap), std::nullopt, false)));
}

} // namespace quenlot
