// The morning recap: where the last working day stopped, with its note, a one-sentence summary
// and the workspace to restore. A plain sentence shows at once; the language model's sentence
// replaces it in place when it arrives while the same day's card is still on screen.
#include "model/AppModel.h"
#include "model/ActionSupport.h"

#include <QStringList>

#include <cmath>

namespace quenlot {

using actions::hasContent;

namespace {

constexpr Duration recapCountdown = 25;
constexpr std::size_t recapTopTasks = 3;

} // namespace

QString AppModel::recapDurationText(Duration seconds) {
    // Spelled out here rather than by a locale's formatter: the sentence around it is English
    // until translated, and a total under a minute must still read as something.
    if (!(seconds >= 60)) return QStringLiteral("<1 min");
    const auto minutes = static_cast<long long>(std::floor(seconds / 60));
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    QStringList parts;
    if (hours > 0) parts << QStringLiteral("%1 h").arg(hours);
    if (rest > 0) parts << QStringLiteral("%1 min").arg(rest);
    return parts.join(QLatin1Char(' '));
}

QString AppModel::plainRecapText(const std::vector<DaySummary::TaskTime>& topTasks, Duration totalFocus) {
    if (topTasks.empty()) return tr("Here’s where you stopped.");
    return tr("%1 on your tasks, mostly on %2.")
        .arg(recapDurationText(totalFocus), QString::fromStdString(topTasks.front().title));
}

void AppModel::showMorningRecap(Date now) {
    // The visit the day stopped on is the day's last line.
    updateOpenVisit();
    const auto day = store_.lastJournalDay(calendar_.startOfDay(now), calendar_);
    if (!day) return;
    const auto visits = store_.journalVisits(day->start, day->end, JournalEntry::Kind::anchor);
    DaySummary summary(visits, store_.driftCount(day->start, day->end), recapTopTasks);
    const auto stop = store_.dayStopRecord(*day);

    std::optional<ContextInfo> context;
    if (stop) {
        context = stop->context();
    } else if (!visits.empty()) {
        context = visits.back().context;
    }
    if (!context && !(summary.totalFocus > 0)) return;

    MorningRecap recap;
    recap.day = day->start;
    recap.context = std::move(context);
    if (stop) {
        recap.note = stop->note;
        recap.snapshot = stop->snapshot();
    } else {
        recap.snapshot = WorkspaceSnapshot::empty();
    }
    recap.summary = plainRecapText(summary.topTasks, summary.totalFocus).toStdString();
    recap.summaryIsAI = false;
    recap.canRestore = settings_->offerRestore() && hasContent(recap.snapshot);

    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, MorningRecap recap, DaySummary summary,
                        std::optional<ResumeRecord> stop, Date calledAt) -> platform::Task<> {
        auto presenting = model->present(recap, recapCountdown, false);
        const bool shown = co_await std::move(presenting);
        // Withheld over a full-screen window: the note stays open and the model is not asked.
        if (!*alive || !shown) co_return;
        if (stop) {
            stop->restitutedAt = calledAt;
            model->store_.update(*stop);
            model->store_.save();
            model->engine_.setUnreturnedNotes(model->store_.openResumeNotes());
        }
        if (!model->settings_->aiSuggestionsEnabled()) co_return;
        auto asking = model->summarizer_->recap(std::move(summary));
        const auto sentence = co_await std::move(asking);
        if (!*alive || !sentence) co_return;
        // Only into the same day's card, still on screen.
        const auto& content = model->notch_->model().content();
        const auto* shownRecap = content ? std::get_if<MorningRecap>(&*content) : nullptr;
        if (!shownRecap || shownRecap->day != recap.day) co_return;
        auto updated = *shownRecap;
        updated.summary = *sentence;
        updated.summaryIsAI = true;
        model->notch_->model().setContent(NotchContent(std::move(updated)));
    }(this, alive_, std::move(recap), std::move(summary), stop, now));
}

} // namespace quenlot
