// Task operations: how the user steers what counts as the task ("Not now", "Part of My Task",
// pinning, "Not a Task", focus sessions, parking and ticking off parked thoughts). Each keeps
// the engine, the store and the model's state in step and confirms itself with a short toast.
#include "model/ActionSupport.h"
#include "model/AppModel.h"

#include "ContextCore/MeetingRule.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <regex>

namespace quenlot {

namespace {

// A confirmation of the user's own action.
void showTaskToast(AppModel& model, NotchToast toast, Duration countdown) {
    platform::detach(actions::ignoringResult(model.present(NotchContent(std::move(toast)), countdown, true)));
}

} // namespace

void AppModel::noteDismissal() {
    const Date today = calendar_.startOfDay(services_.clock.now());
    auto dismissals = dismissalsToday_;
    if (dismissals.day != today) dismissals = DismissalsToday{today, 0, false};
    ++dismissals.count;
    const bool offer = dismissals.count >= gentleSuggestionDismissals && !dismissals.suggested &&
                       settings_->sensitivity() != Sensitivity::gentle;
    if (offer) dismissals.suggested = true;
    setDismissalsToday(dismissals);
    if (!offer) return;
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive) -> platform::Task<> {
        // The offer follows even when the wait is cut short.
        co_await platform::sleep(model->services_.scheduler, gentleSuggestionDelay);
        if (!*alive) co_return;
        auto presenting = model->present(GentleSuggestion{}, gentleSuggestionCountdown, false);
        co_await std::move(presenting);
    }(this, alive_));
}

void AppModel::markPartOfTask() {
    const auto front = engine_.foreground();
    const auto anchor = engine_.anchor();
    if (!front || !anchor) return;
    reminderStats_.record(ReminderStats::Answer::partOfTask, services_.clock.now(), calendar_);
    emit reminderStatsChanged();
    writeReminderStats();
    apply(engine_.linkForegroundToAnchor());
    saveWorkingSet();
    if (driftHint_) {
        setDriftHint(std::nullopt);
        refreshCompactActivity();
    }
    std::string name = front->appName;
    if (front->tabURL) {
        if (const auto host = front->tabURL->host()) name = std::regex_replace(*host, std::regex("^www\\."), "");
    }
    showTaskToast(*this, NotchToast{"link", actions::localized("%1 is part of your task", name), anchor->title},
                  partOfTaskToast);
}

void AppModel::pin(const ContextInfo& context, bool byFocus) {
    ContextInfo task = context;
    if (!task.project) task.project = projectOfKnown(task);
    apply(engine_.pin(task));
    if (!isTaskPinned_) setIsTaskPinned(true);
    tickTour(&TourProgress::pinned);
    pinnedOn_ = services_.clock.now();
    pinnedByFocus_ = byFocus;
    if (driftHint_) {
        setDriftHint(std::nullopt);
        refreshCompactActivity();
    }
    if (!byFocus) {
        showTaskToast(*this, NotchToast{"pin.fill", actions::localized("Pinned as your task"), task.title}, pinToast);
    }
}

void AppModel::unpin(bool notify) {
    if (!engine_.isPinned()) return;
    // The anchor stays: only the pin goes.
    engine_.drift.isPinned = false;
    setIsTaskPinned(false);
    pinnedOn_.reset();
    pinnedByFocus_ = false;
    if (notify) {
        showTaskToast(*this,
                      NotchToast{"pin.slash", actions::localized("Unpinned"),
                                 actions::localized("Quenlot follows what you work on again.")},
                      unpinToast);
    }
}

void AppModel::markNotATask(const ContextInfo& context) {
    const std::string key = context.siteOrAppKey();
    auto keys = settings_->notTaskKeys();
    if (!keys.contains(QString::fromStdString(key))) {
        keys.append(QString::fromStdString(key));
        settings_->setNotTaskKeys(keys);
    }
    ContextEngine::StringSet declared;
    for (const auto& k : settings_->notTaskKeys()) declared.insert(k.toStdString());
    engine_.notTaskKeys = std::move(declared);
    if (engine_.anchor() && engine_.anchor()->siteOrAppKey() == key) {
        apply(engine_.unpin());
        setIsTaskPinned(false);
        pinnedOn_.reset();
        pinnedByFocus_ = false;
    }
    const std::string name = key.starts_with("site:") ? key.substr(5) : context.appName;
    showTaskToast(*this,
                  NotchToast{"nosign", actions::localized("%1 won\u2019t be a task", name),
                             actions::localized("You can change it in Settings, then Reminders.")},
                  notATaskToast);
}

FocusStart AppModel::startFocusSession(std::optional<int> minutes) {
    if (focusSession_) return FocusStart::alreadyRunning;
    const Date now = services_.clock.now();
    const auto found = engine_.foreground() ? engine_.foreground() : engine_.anchor();
    if (!found) {
        showTaskToast(*this, NotchToast{"scope", actions::localized("Open what you want to work on first"), std::nullopt},
                      noFocusContextToast);
        return FocusStart::noTask;
    }
    const ContextInfo context = *found;
    const int length = minutes.value_or(settings_->focusMinutes());
    const auto meetings = calendarMonitor_->meetings(now, now + length * 60.0 + focusMeetingLookAhead);
    const auto meeting = meetings.empty() ? std::nullopt : std::optional(meetings.front());
    const auto window = FocusPlan::window(now, length, meeting ? std::optional(meeting->start) : std::nullopt,
                                          settings_->demoMode() ? demoFocusMinimumMinutes : focusMinimumMinutes);
    if (!window) {
        std::optional<std::string> detail;
        if (meeting) {
            detail = actions::localized("%1 starts at %2.", meeting->title, actions::shortTime(meeting->start, calendar_));
        }
        showTaskToast(*this, NotchToast{"calendar", actions::localized("Too close to your next meeting"), detail},
                      meetingTooCloseToast);
        return FocusStart::meetingTooClose;
    }

    JournalEntry entry(JournalEntry::Kind::focus, context, now, 0);
    store_.insert(entry);
    store_.save();
    // A task the user pinned already stays the user's pin.
    const auto& anchor = engine_.anchor();
    if (!(engine_.isPinned() && anchor && anchor->taskKey() == context.taskKey())) pin(context, true);
    setFocusSession(FocusSessionState{context, now, window->end, window->cappedByMeeting, std::move(entry)});
    setFocusMinutesLeft(std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((window->end - now) / 60))));

    const std::string detail =
        window->cappedByMeeting
            ? actions::localized("Until your meeting, at %1", actions::shortTime(window->end + 120, calendar_))
            : actions::localized("%1 min on %2", std::to_string(length), context.title);
    showTaskToast(*this, NotchToast{"scope", actions::localized("Focus session started"), detail}, focusStartedToast);
    refreshCompactActivity();
    return FocusStart::started;
}

void AppModel::submitPark(const std::string& text, const std::optional<ContextInfo>& context) {
    const std::string thought = keptText(text);
    if (thought.empty()) {
        notch_->close();
        return;
    }
    ParkedThought parked(thought, services_.clock.now(), context);
    const bool saved = saveThought(parked);
    tickTour(&TourProgress::parked);
    if (!saved) {
        showNotSaved("This thought wasn\u2019t saved");
        return;
    }
    if (notch_->hapticsEnabled) notch_->performHaptic(NotchHaptic::confirm);
    std::optional<std::string> detail;
    if (context) detail = actions::localized("Back to %1", context->title);
    platform::detach(actions::ignoringResult(confirmParked(std::move(detail))));
}

void AppModel::toggleParkedThought(const Uuid& id, ParkedDigest::Moment moment, std::vector<ParkedDigest::Item> items) {
    const auto item = std::find_if(items.begin(), items.end(), [&](const ParkedDigest::Item& i) { return i.id == id; });
    if (item == items.end()) return;
    item->isDone = !item->isDone;
    store_.setThoughtDone(item->id, item->isDone, services_.clock.now());
    if (item->isDone && notch_->hapticsEnabled) notch_->performHaptic(NotchHaptic::tick);
    const bool allDone = std::all_of(items.begin(), items.end(), [](const ParkedDigest::Item& i) { return i.isDone; });
    // An update of the card on screen: its countdown goes on.
    notch_->model().setContent(NotchContent(ParkedDigest{moment, std::move(items)}));
    if (allDone) platform::detach(closeFinishedDigest());
}

} // namespace quenlot
