// The one place where the engine's decisions become effects: the anchor and its project, the
// drift hint, the day's journal, the reminder statistics, breadcrumbs, workspace captures for
// the resume question, the question itself and the resume offer.
#include "model/AppModel.h"

#include "ContextCore/Json.h"
#include "ContextCore/Overloaded.h"
#include "ContextCore/Text.h"

namespace quenlot {

void AppModel::apply(const std::vector<EngineDecision>& decisions) {
    if (decisions.empty()) return;
    // One time for the whole list.
    const Date now = services_.clock.now();
    const auto& logger = services_.loggers.engine;
    for (const auto& decision : decisions) {
        if (logger.isEnabled(platform::LogLevel::info)) {
            // Titles may hold bytes that are not UTF-8: they are replaced, never thrown on.
            logger.info(LogText::decision, describe(decision).dump(-1, ' ', false, Json::error_handler_t::replace));
        }
        std::visit(Overloaded{
                       [&](const decision::AnchorChanged& d) { applyAnchorChanged(d.context, now); },
                       [&](const decision::DriftHint& d) { applyDriftHint(d.anchor, d.leftAt); },
                       [&](const decision::ShowBreadcrumb& d) { applyShowBreadcrumb(d.anchor, d.leftAt, now); },
                       [&](const decision::ReturnedToAnchor& d) {
                           applyReturnedToAnchor(d.anchor, d.leftAt, d.afterDrift, now);
                       },
                       [&](const decision::FocusSessionEnded& d) {
                           finishOpenVisit(d.context, d.start, d.activeDuration);
                       },
                       [&](const decision::TakeSnapshot& d) { applyTakeSnapshot(d.context, d.leftAt); },
                       [&](const decision::AskResumeNote& d) {
                           if (settings_->resumeQuestionEnabled()) {
                               askWhereWereYou(d.context, d.titlesSeen, false, questionReason::Leaving{});
                           }
                       },
                       [&](const decision::CancelResumeNote& d) { forgetPendingSnapshot(d.key); },
                       [&](const decision::OfferResume& d) { offerResume(d.key); },
                       [&](const decision::AnchorCleared&) {
                           setAnchor(std::nullopt);
                           setAnchorSince(std::nullopt);
                       },
                   },
                   decision);
    }
}

void AppModel::applyAnchorChanged(const ContextInfo& context, Date now) {
    setAnchor(context);
    setAnchorSince(engine_.tracker.session ? engine_.tracker.session->start : now);
    const auto name = projectOfKnown(context);
    if (!name) return;  // a task without a project keeps the project of the last one
    if (anchorProject_ && text::lowercased(anchorProject_->name) != text::lowercased(*name)) {
        // The user leaves that project: its workspace is kept for its next restore.
        saveProjectWorkspace(anchorProject_->name, now);
    }
    anchorProject_ = Project{*name};
}

void AppModel::applyDriftHint(const ContextInfo& anchor, Date leftAt) {
    if (!settings_->driftRemindersEnabled()) return;
    const auto focusEnd = focusSession_ ? std::optional(focusSession_->end) : std::nullopt;
    setDriftHint(Breadcrumb{anchor, leftAt, focusEnd, true});
    refreshCompactActivity();
}

void AppModel::applyShowBreadcrumb(const ContextInfo& anchor, Date leftAt, Date now) {
    // The quiet hint gives way to the card.
    setDriftHint(std::nullopt);
    refreshCompactActivity();
    writeJournal(JournalEntry::Kind::drift, anchor, now, engine_.timeline.seenDuration(leftAt, now));
    if (settings_->driftRemindersEnabled() && notchShowsNothingOrBreadcrumb()) {
        platform::detach(presentCountedBreadcrumb(anchor, leftAt, now));
    }
}

platform::Task<> AppModel::presentCountedBreadcrumb(ContextInfo anchor, Date leftAt, Date shownAt) {
    const auto alive = alive_;
    auto presenting = presentBreadcrumb(std::move(anchor), leftAt);
    const bool shown = co_await std::move(presenting);
    // A reminder withheld over a full-screen window was never seen: it does not count.
    if (!*alive || !shown) co_return;
    reminderStats_.recordShown(shownAt, calendar_);
    emit reminderStatsChanged();
    writeReminderStats();
}

void AppModel::applyReturnedToAnchor(const ContextInfo& context, Date leftAt, bool afterDrift, Date now) {
    if (driftHint_) {
        setDriftHint(std::nullopt);
        refreshCompactActivity();
    }
    if (afterDrift) {
        writeJournal(JournalEntry::Kind::returned, context, now, engine_.timeline.seenDuration(leftAt, now));
    }
    // The user went back by themselves: their breadcrumb has nothing left to say.
    const auto& content = notch_->model().content();
    if (content) {
        if (const auto* crumb = std::get_if<Breadcrumb>(&*content); crumb && crumb->anchor.key == context.key) {
            notch_->close();
        }
    }
}

void AppModel::applyTakeSnapshot(const ContextInfo& context, Date leftAt) {
    if (!settings_->resumeQuestionEnabled()) return;
    if (settings_->aiSuggestionsEnabled()) suggester_->prepare();
    platform::detach(capturePendingSnapshot(context.key, leftAt));
}

void AppModel::writeJournal(JournalEntry::Kind kind, const ContextInfo& context, Date date, Duration duration) {
    JournalEntry entry(kind, context, date, duration);
    store_.insert(entry);
    store_.save();
}

bool AppModel::notchShowsNothingOrBreadcrumb() const {
    const auto& content = notch_->model().content();
    return !content || std::holds_alternative<Breadcrumb>(*content);
}

// ---- workspaces waiting for a note -------------------------------------------------------------

platform::Task<> AppModel::capturePendingSnapshot(ContextKey key, Date leftAt) {
    const auto alive = alive_;
    auto& state = captures_[key];
    ++state.running;
    const auto epoch = state.epoch;
    auto capturing = captureWorkspace(services_.clock.now());
    auto snapshot = co_await std::move(capturing);
    if (!*alive) co_return;
    auto found = captures_.find(key);
    if (found == captures_.end()) co_return;
    const bool current = found->second.epoch == epoch;
    std::optional<ResumeRecord> note;
    if (const auto saved = found->second.notes.find(epoch); saved != found->second.notes.end()) note = saved->second;
    if (--found->second.running == 0) captures_.erase(found);
    if (note) {
        // The note was saved before its workspace came in: the workspace goes into that record.
        note->snapshotData = snapshotData(snapshot);
        note->leftAt = leftAt;
        store_.update(*note);
        store_.save();
        engine_.setUnreturnedNotes(store_.openResumeNotes());
        co_return;
    }
    // The question was cancelled while this capture ran: its workspace belongs to no note, and
    // must not wait for a later one of the same key.
    if (!current) co_return;
    pendingSnapshots_.insert_or_assign(key, PendingSnapshot{std::move(snapshot), leftAt});
}

void AppModel::forgetPendingSnapshot(const ContextKey& key) {
    pendingSnapshots_.erase(key);
    if (const auto found = captures_.find(key); found != captures_.end()) ++found->second.epoch;
}

platform::Task<WorkspaceSnapshot> AppModel::captureWorkspace(Date takenAt) {
    const auto ignored = settings_->effectiveIgnoredBundleIDs();
    std::set<std::string> excluded(ignored.begin(), ignored.end());
    auto capturing = WorkspaceRestorer::capture(restorerServices(), takenAt, *ax_, *browsers_,
                                                permissions_->isAccessibilityTrusted(), std::move(excluded));
    co_return co_await std::move(capturing);
}

WorkspaceRestorer::Services AppModel::restorerServices() const {
    return WorkspaceRestorer::Services{services_.workspace, services_.screens, services_.scheduler,
                                       services_.loggers.restore};
}

} // namespace quenlot
