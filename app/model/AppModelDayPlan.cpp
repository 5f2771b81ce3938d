// The day plan (recent tasks of the week to pick today's from) and the week review. Offered on
// their own they stay silent when there is nothing to show; asked for by the user they answer
// an empty result with a short toast. Project roots of the week's documents are looked up off
// the GUI thread before the card is built, so several windows of one project make one item.
#include "model/AppModel.h"
#include "model/ActionSupport.h"

#include <algorithm>

namespace quenlot {

using actions::distantFuture;

namespace {

constexpr Duration dayPlanHistory = 604800;
constexpr std::size_t dayPlanTaskLimit = 30;
constexpr std::size_t dayPlanItemLimit = 5;
constexpr Duration dayPlanCountdown = 40;
constexpr std::size_t weekProjectLimit = 3;
constexpr Duration weekCountdown = 30;
constexpr Duration emptyToastCountdown = 3;

std::vector<ContextInfo> contextsOf(const std::vector<FocusVisit>& visits) {
    std::vector<ContextInfo> contexts;
    contexts.reserve(visits.size());
    for (const auto& visit : visits) contexts.push_back(visit.context);
    return contexts;
}

} // namespace

void AppModel::showDayPlan(std::optional<Date> date) {
    platform::detach(buildDayPlan(date.value_or(services_.clock.now()), !date.has_value(), lastDayPlan_));
}

bool AppModel::automaticPromptLostItsTurn(std::optional<Date>& latch, Date offeredAt, std::optional<Date> latchBefore,
                                          std::string_view key) {
    if (!notch_->model().content()) return false;
    // A card came while the roots were looked up: it stays, and the offer waits for the next
    // free notch of the same day or week.
    if (latch == offeredAt && latchBefore != latch) {
        latch = latchBefore;
        if (latchBefore) {
            services_.defaults.set(key, *latchBefore);
        } else {
            services_.defaults.remove(key);
        }
    }
    return true;
}

platform::Task<> AppModel::buildDayPlan(Date now, bool userAsked, std::optional<Date> latchBefore) {
    const auto alive = alive_;
    const auto picks = dayPicks_ ? dayPicks_->keys(now, calendar_) : std::unordered_set<std::string>{};
    const auto visits = store_.journalVisits(now - dayPlanHistory, distantFuture, JournalEntry::Kind::anchor);
    const auto recent = TaskHistory::recent(visits, std::nullopt, now, calendar_, dayPlanTaskLimit);

    std::vector<ContextInfo> contexts;
    for (const auto& task : recent) contexts.push_back(task.context);
    auto learning = learnRoots(contexts);
    co_await std::move(learning);
    if (!*alive) co_return;
    if (!userAsked && automaticPromptLostItsTurn(lastDayPlan_, now, latchBefore, Keys::lastDayPlan)) co_return;

    DayPlan plan;
    for (auto context : contexts) {
        if (plan.items.size() >= dayPlanItemLimit) break;
        if (!context.project) context.project = projectOfKnown(context);
        if (!engine_.isTaskCandidate(context) || engine_.ignoredBundleIDs.contains(context.bundleID)) continue;
        const auto id = context.taskKey();
        // Several windows of one project make one item.
        if (std::ranges::any_of(plan.items, [&](const DayPlan::Item& item) { return item.id == id; })) continue;
        const auto record = store_.latestResume(context.key);
        const auto note = record ? record->note : std::nullopt;
        DayPlan::Item item;
        item.id = id;
        item.title = context.project ? *context.project : context.title;
        item.subtitle = note ? "“" + *note + "”" : context.appName;
        if (!context.project) item.bundleID = context.bundleID;
        item.isPicked = picks.contains(id);
        plan.items.push_back(std::move(item));
    }

    if (plan.items.empty()) {
        if (!userAsked) co_return;
        auto presenting = present(NotchToast{"sun.max", tr("Open what you want to work on first").toStdString(),
                                             std::nullopt},
                                  emptyToastCountdown, true);
        co_await std::move(presenting);
        co_return;
    }
    auto presenting = present(std::move(plan), dayPlanCountdown, userAsked);
    co_await std::move(presenting);
}

void AppModel::showWeekReview(std::optional<Date> date) {
    platform::detach(buildWeekReview(date.value_or(services_.clock.now()), !date.has_value(), lastWeekShown_));
}

platform::Task<> AppModel::buildWeekReview(Date now, bool userAsked, std::optional<Date> latchBefore) {
    const auto alive = alive_;
    updateOpenVisit();
    // The week starts on the locale's first weekday.
    const Date start = calendar_.weekInterval(now).start;
    const auto taskVisits = store_.journalVisits(start, distantFuture, JournalEntry::Kind::anchor);
    const auto sessionVisits = store_.journalVisits(start, distantFuture, JournalEntry::Kind::focus);
    const int returns = store_.returnedCount(start, distantFuture);

    auto learning = learnRoots(contextsOf(taskVisits));
    co_await std::move(learning);
    if (!*alive) co_return;
    if (!userAsked && automaticPromptLostItsTurn(lastWeekShown_, now, latchBefore, Keys::lastWeekShown)) co_return;

    const auto summary = WeekSummary::make(
        taskVisits, sessionVisits, returns,
        [this](const FocusVisit& visit) { return projectOfKnown(visit.context); }, calendar_, weekProjectLimit);
    std::optional<NotchContent> content;
    std::optional<Duration> countdown;
    bool userInitiated = false;
    if (summary.totalFocus > 0 || summary.sessions != 0) {
        content = summary;
        countdown = weekCountdown;
    } else if (userAsked) {
        content = NotchToast{"calendar", tr("Nothing to show yet this week").toStdString(), std::nullopt};
        countdown = emptyToastCountdown;
        userInitiated = true;
    } else {
        co_return;
    }
    auto presenting = present(std::move(*content), countdown, userInitiated);
    co_await std::move(presenting);
}

} // namespace quenlot
