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

// ---- presenting cards -------------------------------------------------------------------------

void AppModel::showToast(std::string symbol, std::string title, std::optional<std::string> detail) {
    platform::detach(showing(present(NotchToast{std::move(symbol), std::move(title), std::move(detail)}, 3, false)));
}

// ---- beside the closed notch -------------------------------------------------------------------

void AppModel::refreshCompactActivity() {
    std::optional<CompactActivity> activity;
    const Date now = services_.clock.now();
    if (driftHint_) {
        activity = compactActivity::Drift{driftHint_->anchor.bundleID};
    } else if (focusSession_) {
        activity = compactActivity::Focus{focusSession_->start, focusSession_->end, focusSession_->context.bundleID};
    } else if (settings_->meetingCountdownEnabled() && nextMeeting_ && nextMeeting_->start - now <= 900) {
        activity = compactActivity::Meeting{nextMeeting_->title, nextMeeting_->start};
    }
    const bool prompts = mayPrompt();
    if (!prompts) activity.reset();
    notch_->setCompact(std::move(activity), std::nullopt,
                       settings_->notchAppearance() == AppSettings::NotchAppearance::pill, prompts);
}

// ---- going back and restoring ------------------------------------------------------------------

void AppModel::saveProjectWorkspace(const std::string& name, Date date) {
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, std::string name, Date date) -> platform::Task<> {
        auto capturing = model->captureWorkspace(date);
        const auto snapshot = co_await std::move(capturing);
        if (!*alive) co_return;
        model->store_.saveProjectState(name, snapshot, date);
    }(this, alive_, name, date));
}

platform::Task<> AppModel::goBack(ContextInfo context) {
    auto going = WorkspaceRestorer::goBack(restorerServices(), std::move(context), *ax_, *browsers_,
                                           permissions_->isAccessibilityTrusted());
    co_await std::move(going);
}

platform::Task<> AppModel::goBackToProject(SwitcherProject project) {
    auto going = goBack(std::move(project.lastTask));
    co_await std::move(going);
}

void AppModel::restoreSnapshot(WorkspaceSnapshot snapshot, std::string) {
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, WorkspaceSnapshot snapshot) -> platform::Task<> {
        const Date now = model->services_.clock.now();
        auto restoring = WorkspaceRestorer::restore(model->restorerServices(), std::move(snapshot), now, *model->ax_,
                                                    *model->browsers_, model->permissions_->isAccessibilityTrusted());
        auto report = co_await std::move(restoring);
        if (!*alive) co_return;
        model->setLastRestoreReport(std::move(report));
    }(this, alive_, std::move(snapshot)));
}

void AppModel::pause(std::optional<Date> until) {
    setPausedUntil(until);
    engine_.pausedUntil = until;
}

// ---- resume questions and offers ---------------------------------------------------------------

void AppModel::answerQuestion(std::optional<std::string>) { notch_->close(); }

void AppModel::askWhereWereYou(const ContextInfo& context, const std::vector<std::string>&, bool userInitiated,
                               const QuestionReason& reason) {
    const Duration countdown = std::holds_alternative<questionReason::Leaving>(reason) ? 20 : 30;
    platform::detach(showing(present(ResumeQuestion{context, reason},
                                     userInitiated ? std::nullopt : std::optional<Duration>(countdown), userInitiated)));
}

void AppModel::offerResume(const ContextKey&) {}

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
