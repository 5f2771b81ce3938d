#include "windows/history/TodayModel.h"

#include "windows/history/HistoryText.h"

namespace quenlot::history {

namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace

bool isShownEntry(const JournalEntry& entry) {
    return !(entry.kindRaw == JournalEntry::rawValue(JournalEntry::Kind::focus) && entry.duration < shortestShownFocus);
}

TodayTotals todayTotals(const std::vector<JournalEntry>& entries) {
    TodayTotals totals;
    for (const JournalEntry& entry : entries) {
        if (!isShownEntry(entry)) continue;
        // By the stored text: only an exact kind counts as such; anything else is time on a task.
        if (entry.kindRaw == JournalEntry::rawValue(JournalEntry::Kind::focus)) {
            ++totals.focusCount;
            totals.focusTime += entry.duration;
        } else if (entry.kindRaw == JournalEntry::rawValue(JournalEntry::Kind::drift)) {
            ++totals.drifts;
        } else if (entry.kindRaw == JournalEntry::rawValue(JournalEntry::Kind::returned)) {
            ++totals.returns;
        } else {
            totals.timeOnTasks += entry.duration;
        }
    }
    return totals;
}

TodayModel::TodayModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler, QObject* parent)
    : StoreListModel(store, scheduler, parent), clock_(clock), dayStart_(clock.calendar().startOfDay(clock.now())),
      dayWatch_(clock, scheduler, [this] {
          // The new day shows at once on an open page; a hidden one reads it when shown.
          if (isActive()) refresh();
      }) {}

int TodayModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TodayModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const TextLocale locale = TextLocale::of(clock_.calendar());
    switch (role) {
    case KindRole: return toQString(std::string(JournalEntry::rawValue(row.kind)));
    case TitleRole: return toQString(row.title);
    case AppNameRole: return toQString(row.appName);
    case BundleIDRole: return toQString(row.bundleID);
    case TimeRole: return toQString(timeText(row.date, locale));
    case DurationRole: return toQString(timelineDurationText(row.duration, locale));
    case IsLastRole: return row.isLast;
    default: return {};
    }
}

QHash<int, QByteArray> TodayModel::roleNames() const {
    return {{KindRole, "kind"},         {TitleRole, "title"}, {AppNameRole, "appName"}, {BundleIDRole, "bundleID"},
            {TimeRole, "timeText"},     {DurationRole, "durationText"}, {IsLastRole, "isLast"}};
}

QString TodayModel::dateText() const { return toQString(fullDayText(clock_.now(), TextLocale::of(clock_.calendar()))); }

QString TodayModel::timeOnTasksText() const {
    return toQString(shortDurationText(totals_.timeOnTasks, TextLocale::of(clock_.calendar())));
}

QString TodayModel::focusText() const {
    if (totals_.focusCount == 0) return QStringLiteral("0");
    return QStringLiteral("%1 · %2")
        .arg(QString::number(totals_.focusCount),
             toQString(shortDurationText(totals_.focusTime, TextLocale::of(clock_.calendar()))));
}

void TodayModel::reload() {
    dayStart_ = dayWatch_.today();
    const std::vector<JournalEntry> entries = store().journalEntries(dayStart_);
    std::vector<Row> fresh;
    for (const JournalEntry& entry : entries) {
        if (!isShownEntry(entry)) continue;
        fresh.push_back(Row{entry.id, entry.kind(), entry.title, entry.appName, entry.bundleID, entry.date,
                            entry.duration, false});
    }
    if (!fresh.empty()) fresh.back().isLast = true;
    replaceRows(rows_, std::move(fresh), [](const Row& a, const Row& b) { return a.id == b.id; });
    // The date and the totals are cheap; they follow every reload (the day may have turned).
    totals_ = todayTotals(entries);
    emit totalsChanged();
}

} // namespace quenlot::history

#include "moc_TodayModel.cpp"
