// The notch action dispatcher: the one place where a card's action becomes an operation. It
// reads what the notch shows once, drops an action whose card is gone (closing the notch), and
// otherwise closes the card where the action ends it and calls the operation.
#include "model/ActionSupport.h"
#include "model/AppModel.h"

#include "ContextCore/Overloaded.h"

#include <algorithm>

namespace quenlot {

namespace {

template <class Card>
const Card* shownAs(const std::optional<NotchContent>& content) {
    return content ? std::get_if<Card>(&*content) : nullptr;
}

// The switcher's task with that key: its current task first, then the recent ones.
std::optional<ContextInfo> switcherTask(const TaskSwitcher& switcher, const ContextKey& key) {
    if (switcher.current && switcher.current->context.key == key) return switcher.current->context;
    for (const auto& task : switcher.recent) {
        if (task.context.key == key) return task.context;
    }
    return std::nullopt;
}

std::optional<SwitcherProject> switcherProject(const TaskSwitcher& switcher, const std::string& key) {
    for (const auto& project : switcher.projects) {
        if (project.key == key) return project;
    }
    return std::nullopt;
}

} // namespace

void AppModel::handle(const NotchAction& action) {
    // Read once: what an operation shows next does not change how this action is handled.
    const std::optional<NotchContent> content = notch_->model().content();
    const auto close = [this] { notch_->close(); };

    // The card the action belongs to, or none after the notch was closed for a stale action.
    const auto* switcher = shownAs<TaskSwitcher>(content);
    const auto require = [&](bool shown) {
        if (!shown) close();
        return shown;
    };

    std::visit(
        Overloaded{
            [&](const action::SubmitNote& a) {
                // The question closes itself when it is answered.
                if (require(shownAs<ResumeQuestion>(content))) answerQuestion(a.text);
            },
            [&](const action::SwitchTo& a) {
                if (!require(switcher)) return;
                close();
                if (const auto task = switcherTask(*switcher, a.key)) platform::detach(goBack(*task));
            },
            [&](const action::RestoreTask& a) {
                if (!require(switcher)) return;
                close();
                // Deliberately not looked up in the switcher: the newest record of the key counts.
                if (const auto record = store_.latestResume(a.key)) restoreSnapshot(record->snapshot(), record->bundleID);
            },
            [&](const action::SwitchToProject& a) {
                if (!require(switcher)) return;
                close();
                if (const auto project = switcherProject(*switcher, a.projectKey)) {
                    platform::detach(goBackToProject(*project));
                }
            },
            [&](const action::RestoreProject& a) {
                if (!require(switcher)) return;
                close();
                const auto project = switcherProject(*switcher, a.projectKey);
                if (!project) return;
                if (const auto state = store_.projectState(project->key)) {
                    restoreSnapshot(state->snapshot(), project->lastTask.bundleID);
                } else if (const auto record = store_.latestResume(project->lastTask.key)) {
                    restoreSnapshot(record->snapshot(), record->bundleID);
                }
            },
            [&](const action::Pin& a) {
                if (!require(switcher)) return;
                close();
                const auto task = switcherTask(*switcher, a.key);
                if (!task) return;
                pin(*task, false);
                const auto& front = engine_.foreground();
                if (!front || front->key != task->key) platform::detach(goBack(*task));
            },
            [&](const action::PinProject& a) {
                if (!require(switcher)) return;
                close();
                const auto project = switcherProject(*switcher, a.projectKey);
                if (!project) return;
                pin(project->lastTask, false);
                platform::detach(goBackToProject(*project));
            },
            [&](const action::SubmitPark& a) {
                if (const auto* park = shownAs<ParkPrompt>(content); require(park)) submitPark(a.text, park->context);
            },
            [&](const action::ToggleThought& a) {
                if (const auto* digest = shownAs<ParkedDigest>(content); require(digest)) {
                    toggleParkedThought(a.id, digest->moment, digest->items);
                }
            },
            [&](const action::ToggleDayTask& a) {
                const auto* plan = shownAs<DayPlan>(content);
                if (!require(plan)) return;
                auto changed = *plan;
                const auto item = std::find_if(changed.items.begin(), changed.items.end(),
                                               [&](const DayPlan::Item& i) { return i.id == a.id; });
                if (item == changed.items.end()) return;
                // At most three picks: a fourth is refused, unpicking always works.
                if (!item->isPicked && plan->pickedCount() > 2) return;
                item->isPicked = !item->isPicked;
                notch_->model().setContent(NotchContent(std::move(changed)));
            },
            [&](const action::GoBack&) {
                if (const auto* breadcrumb = shownAs<Breadcrumb>(content)) {
                    close();
                    // The onboarding's sample reminder leads nowhere and is not an answer.
                    if (services_.bundleIdentifier && breadcrumb->anchor.bundleID == *services_.bundleIdentifier) return;
                    reminderStats_.record(ReminderStats::Answer::wentBack, services_.clock.now(), calendar_);
                    emit reminderStatsChanged();
                    writeReminderStats();
                    platform::detach(goBack(breadcrumb->anchor));
                } else if (const auto* offer = shownAs<ResumeOffer>(content)) {
                    close();
                    platform::detach(goBack(offer->context));
                } else if (const auto* recap = shownAs<MorningRecap>(content)) {
                    close();
                    if (recap->context) platform::detach(goBack(*recap->context));
                } else {
                    close();
                }
            },
            [&](const action::Snooze&) {
                const auto* breadcrumb = shownAs<Breadcrumb>(content);
                if (!require(breadcrumb)) return;
                engine_.drift.dismiss(breadcrumb->anchor.key, engine_.clock->now(), engine_.thresholds,
                                      engine_.calendar);
                close();
                // Only a real reminder counts; the onboarding sample cannot be linked.
                if (breadcrumb->canLink) {
                    reminderStats_.record(ReminderStats::Answer::notNow, services_.clock.now(), calendar_);
                    emit reminderStatsChanged();
                    writeReminderStats();
                }
                noteDismissal();
            },
            // Rows for any card: they act on whatever is shown now, a newer card included.
            [&](const action::ActivateInput&) { notch_->activateInput(); },
            [&](const action::DismissQuestion&) {
                if (require(shownAs<ResumeQuestion>(content))) answerQuestion(std::nullopt);
            },
            [&](const action::RestoreWorkspace&) {
                if (const auto* recap = shownAs<MorningRecap>(content)) {
                    close();
                    restoreSnapshot(recap->snapshot, recap->context ? recap->context->bundleID : std::string());
                } else if (const auto* offer = shownAs<ResumeOffer>(content)) {
                    close();
                    restoreSnapshot(offer->snapshot, offer->context.bundleID);
                } else {
                    close();
                }
            },
            [&](const action::Acknowledge&) { close(); },
            [&](const action::StartFocus&) {
                close();
                startFocusSession(std::nullopt);
            },
            [&](const action::StopFocus&) {
                close();
                stopFocusSession();
            },
            [&](const action::AcceptGentle&) {
                if (shownAs<GentleSuggestion>(content)) settings_->setSensitivity(Sensitivity::gentle);
                close();
            },
            [&](const action::Unpin&) {
                close();
                unpin(true);
            },
            [&](const action::NotATask&) {
                if (!require(switcher)) return;
                close();
                if (switcher->current) markNotATask(switcher->current->context);
            },
            [&](const action::PartOfTask&) {
                if (!require(shownAs<Breadcrumb>(content))) return;
                close();
                markPartOfTask();
            },
            [&](const action::ConfirmDay&) {
                const auto* plan = shownAs<DayPlan>(content);
                if (!require(plan)) return;
                close();
                std::vector<std::string> picked;
                for (const auto& item : plan->items) {
                    if (item.isPicked) picked.push_back(item.id);
                }
                setDayPicks(DayPicks(services_.clock.now(), std::move(picked)));
                // The engine has the picks as today's tasks before the next tick.
                syncSettings();
                platform::detach(showToast("sun.max.fill", actions::localized("Your day is set"),
                                           actions::localized("Reminders are on for these tasks until tonight.")));
            },
            [&](const action::TimedOut&) {
                // A question that times out is dismissed like Escape; any other card just closes.
                if (shownAs<ResumeQuestion>(content)) {
                    answerQuestion(std::nullopt);
                } else {
                    close();
                }
            },
        },
        action);
}

} // namespace quenlot
