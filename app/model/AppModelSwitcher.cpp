// The task switcher shown when the pointer enters the notch: where the user stands, the tasks
// and projects of the past week, today's focus, the next meeting, the focus session and the
// parked thoughts. It is built at once on the GUI thread, so nothing here waits on a file
// system: project roots come from what the event loop already looked up, and a document whose
// root is not known yet shows without its project while its lookup runs for the next hover.
#include "model/AppModel.h"
#include "model/ActionSupport.h"

#include "ContextCore/Text.h"

#include <algorithm>

namespace quenlot {

using actions::distantFuture;
using actions::hasContent;

namespace {

constexpr Duration switcherHistory = 604800;
constexpr std::size_t switcherTaskLimit = 30;
constexpr std::size_t switcherProjectRows = 3;
constexpr std::size_t switcherTaskRows = 4;
constexpr std::size_t switcherTaskRowsBesideProjects = 2;

} // namespace

platform::Task<> AppModel::presentDriftHint(Breadcrumb hint, Date shownAt) {
    const auto alive = alive_;
    // Taken off at once, so that a second hover does not show it twice.
    setDriftHint(std::nullopt);
    refreshCompactActivity();
    auto presenting = presentBreadcrumb(hint.anchor, hint.leftAt);
    const bool shown = co_await std::move(presenting);
    if (!*alive) co_return;
    if (!shown) {
        // Withheld over a full-screen window: the hint was not seen, so it stays pending and
        // uncounted, unless a newer one took its place meanwhile.
        if (!driftHint_) {
            setDriftHint(std::move(hint));
            refreshCompactActivity();
        }
        co_return;
    }
    reminderStats_.recordShown(shownAt, calendar_);
    emit reminderStatsChanged();
    writeReminderStats();
}

std::optional<std::string> AppModel::switcherProjectOf(const ContextInfo& context) {
    if (context.documentURL && context.documentURL->isFileUrl() &&
        !knownRoots_.contains(context.documentURL->absoluteString())) {
        platform::detach(learnRoots({context}));
        return std::nullopt;
    }
    return projectOfKnown(context);
}

platform::Task<> AppModel::learnRoots(std::vector<ContextInfo> contexts) {
    const auto alive = alive_;
    std::set<std::string> asked;
    for (const auto& context : contexts) {
        if (!context.documentURL || !context.documentURL->isFileUrl()) continue;
        const auto document = context.documentURL->absoluteString();
        if (knownRoots_.contains(document) || !asked.insert(document).second) continue;
        // projectOf remembers the root it finds.
        auto lookup = projectOf(context);
        co_await std::move(lookup);
        if (!*alive) co_return;
    }
}

Duration AppModel::liveFocusTime(const ContextKey& key, Date date) const {
    const auto& session = engine_.tracker.session;
    if (!session || session->context.key != key) return 0;
    // The visit's own line holds its time once it counts as a task.
    if (openVisit_ && openVisit_->sessionStart == session->start) return 0;
    return engine_.timeline.activeDuration(session->start, date);
}

SwitcherProject AppModel::makeSwitcherProject(const std::string& name, const RecentTask& task) const {
    const auto key = text::lowercased(name);
    const auto record = store_.latestResume(task.context.key);
    const auto state = store_.projectState(key);
    const auto snapshot = state ? state->snapshot() : record ? record->snapshot() : WorkspaceSnapshot::empty();
    SwitcherProject row;
    row.name = name;
    row.key = key;
    row.lastTask = task.context;
    if (record) row.note = record->note;
    row.focusToday = task.focusToday;
    row.canRestore = settings_->offerRestore() && hasContent(snapshot);
    return row;
}

void AppModel::showTaskSwitcher(const NotchScreen& screen) {
    if (!hasCompletedOnboarding_) return;
    // Hovering never replaces a card.
    if (notch_->model().content()) return;

    const Date now = services_.clock.now();
    if (driftHint_) {
        platform::detach(presentDriftHint(*driftHint_, now));
        return;
    }
    if (!settings_->switcherOnHover()) return;

    updateOpenVisit();
    const auto visits = store_.journalVisits(now - switcherHistory, distantFuture, JournalEntry::Kind::anchor);

    const bool pinned = engine_.isPinned();
    const auto& current = pinned ? engine_.anchor() : engine_.foreground();
    const auto currentProject = current ? switcherProjectOf(*current) : std::nullopt;
    const auto currentProjectKey = currentProject ? std::optional(text::lowercased(*currentProject)) : std::nullopt;

    const auto recent = TaskHistory::recent(visits, current ? std::optional(current->key) : std::nullopt, now,
                                            calendar_, switcherTaskLimit);
    std::vector<SwitcherProject> projects;
    std::vector<const RecentTask*> candidates;
    for (const auto& task : recent) {
        const auto name = switcherProjectOf(task.context);
        const auto key = name ? std::optional(text::lowercased(*name)) : std::nullopt;
        if (key && key != currentProjectKey) {
            const auto row = std::ranges::find(projects, *key, &SwitcherProject::key);
            if (row != projects.end()) {
                row->focusToday += task.focusToday;
            } else {
                projects.push_back(makeSwitcherProject(*name, task));
            }
        } else {
            candidates.push_back(&task);
        }
    }
    if (projects.size() > switcherProjectRows) projects.resize(switcherProjectRows);

    const bool offerRestore = settings_->offerRestore();
    const auto taskRow = [&](const ContextInfo& context, std::optional<Date> lastSeen, Duration focusToday) {
        const auto record = store_.latestResume(context.key);
        SwitcherTask row;
        row.context = context;
        if (record) row.note = record->note;
        row.lastSeen = lastSeen;
        row.focusToday = focusToday;
        row.canRestore = offerRestore && record && hasContent(record->snapshot());
        return row;
    };

    TaskSwitcher switcher;
    const std::size_t taskRows = projects.empty() ? switcherTaskRows : switcherTaskRowsBesideProjects;
    for (std::size_t i = 0; i < candidates.size() && i < taskRows; ++i) {
        switcher.recent.push_back(taskRow(candidates[i]->context, candidates[i]->lastSeen, candidates[i]->focusToday));
    }
    if (current) {
        const auto focusToday =
            TaskHistory::focusToday(current->key, visits, now, calendar_) + liveFocusTime(current->key, now);
        switcher.current = taskRow(*current, std::nullopt, focusToday);
    }
    switcher.currentProject = currentProject;
    switcher.projects = std::move(projects);
    if (nextMeeting_) switcher.nextMeeting = TaskSwitcher::NextMeeting{nextMeeting_->title, nextMeeting_->start};
    if (focusSession_) {
        switcher.focus = FocusStatus{focusSession_->start, focusSession_->end, focusSession_->cappedByMeeting};
    }
    switcher.focusMinutes = settings_->focusMinutes();
    switcher.parkedCount = store_.oldestOpenParkedThoughts(0).count;
    switcher.isPinned = pinned;
    switcher.isDayTask = !pinned && current && engine_.dayTaskKeys.contains(current->taskKey());

    notch_->show(std::move(switcher), screen, settings_->notchAppearance() == AppSettings::NotchAppearance::pill,
                 settings_->hapticFeedback(), std::nullopt);

    tickTour(&TourProgress::hovered);
}

} // namespace quenlot
