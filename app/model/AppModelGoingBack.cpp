// Acting on the user's workspace and on the model's memory as a whole: going back to a task's
// window, restoring a captured workspace with a report in a toast, keeping a project's
// workspace when the user moves on, pausing the reminders and erasing everything stored.
#include "model/AppModel.h"

namespace quenlot {

namespace {

constexpr Duration restoredToastCountdown = 3;
// Failures take longer to read.
constexpr Duration failedToastCountdown = 6;

} // namespace

void AppModel::goBackToAnchor() {
    if (!anchor_) return;
    platform::detach(goBack(*anchor_));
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

void AppModel::restoreWorkspace(const ResumeRecord& record) { restoreSnapshot(record.snapshot(), record.bundleID); }

void AppModel::restoreSnapshot(WorkspaceSnapshot snapshot, std::string bundleID) {
    const bool trusted = permissions_->isAccessibilityTrusted();
    const Date now = services_.clock.now();
    // Applications ignored since the capture (and this one) are neither relaunched nor brought
    // forward.
    const auto ignored = settings_->effectiveIgnoredBundleIDs();
    std::erase_if(snapshot.windows, [&](const WindowSnapshot& window) { return ignored.contains(window.bundleID); });
    std::erase_if(snapshot.tabs, [&](const BrowserTabs& tabs) { return ignored.contains(tabs.bundleID); });
    if (ignored.contains(bundleID)) bundleID.clear();
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, WorkspaceSnapshot snapshot,
                        std::string bundleID, bool trusted, Date now) -> platform::Task<> {
        auto restoring = WorkspaceRestorer::restore(model->restorerServices(), std::move(snapshot), now, *model->ax_,
                                                    *model->browsers_, trusted);
        auto report = co_await std::move(restoring);
        if (!*alive) co_return;
        // A recap without a task has no application to bring forward.
        if (!bundleID.empty()) {
            auto launching = WorkspaceRestorer::launch(model->restorerServices(), bundleID, true);
            co_await std::move(launching);
            if (!*alive) co_return;
        }
        const auto countdown = report.failures.empty() ? restoredToastCountdown : failedToastCountdown;
        auto toast = report.message();
        model->setLastRestoreReport(std::move(report));
        // The user asked for it: shown even over a full-screen window.
        auto presenting = model->present(std::move(toast), countdown, true);
        co_await std::move(presenting);
    }(this, alive_, std::move(snapshot), std::move(bundleID), trusted, now));
}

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
    // The notch follows at once, not at the next tick: what it shows beside itself goes or comes
    // back, and so does the island, by the time the menu that paused has closed.
    refreshCompactActivity();
}

bool AppModel::eraseAllData() {
    const bool erased = store_.eraseAll();

    // Workspaces waiting for a note, and captures still running, belong to the erased past.
    pendingSnapshots_.clear();
    for (auto& [key, capture] : captures_) {
        ++capture.epoch;
        capture.notes.clear();
    }
    // The interruption stays, but no capture still running lands in it.
    if (interruption_) {
        interruption_->snapshot.reset();
        interruption_->token = nextInterruptionToken_++;
    }

    setRecentEvents({});
    setLastRestoreReport(std::nullopt);

    // What the engine learned from the erased records goes with them. Reminder timing (snoozes,
    // last reminders, "Not now" answers, when a task was left), the relatedness verdicts and the
    // running focus session stay.
    engine_.setUnreturnedNotes({});
    engine_.workingSet.reset();
    saveWorkingSet();

    setDayPicks(std::nullopt);
    setReminderStats(ReminderStats{});

    // Said only of an erase that was whole: the store has said why one was not.
    if (erased) services_.loggers.persistence.notice(LogText::allDataErased);
    return erased;
}

} // namespace quenlot
