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
    notch_->setCompact(std::move(activity), homeScreen(),
                       settings_->notchAppearance() == AppSettings::NotchAppearance::pill, prompts);
}

std::optional<NotchScreen> AppModel::homeScreen() const {
    const auto desktop = NotchDesktop::read(services_.screens);
    for (const auto& screen : desktop.screens) {
        if (screen.id.empty() ? !homeScreenID_ : homeScreenID_ == screen.id) return screen;
    }
    return NotchGeometry::screenForTarget(std::nullopt, settings_->displayTarget(), desktop.screens, desktop.keyScreen);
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

void AppModel::pause(std::optional<Date> until) {
    setPausedUntil(until);
    engine_.pausedUntil = until;
}

// ---- resume questions and offers ---------------------------------------------------------------

void AppModel::askWhereWereYou(const ContextInfo& context, const std::vector<std::string>&, bool userInitiated,
                               const QuestionReason& reason) {
    const Duration countdown = std::holds_alternative<questionReason::Leaving>(reason) ? 20 : 30;
    platform::detach(showing(present(ResumeQuestion{context, reason},
                                     userInitiated ? std::nullopt : std::optional<Duration>(countdown), userInitiated)));
}

void AppModel::offerResume(const ContextKey&) {}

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
