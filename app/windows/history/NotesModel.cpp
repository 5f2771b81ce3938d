#include "windows/history/NotesModel.h"

#include "windows/history/HistoryText.h"

#include <algorithm>

namespace quenlot::history {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

bool canRestoreSnapshot(const ResumeRecord& record) {
    const WorkspaceSnapshot snapshot = record.snapshot();
    return !snapshot.windows.empty() || !snapshot.tabs.empty();
}

} // namespace

std::vector<ResumeRecord> searchNotes(const std::vector<ResumeRecord>& records, const std::string& search,
                                      const TextLocale& locale) {
    if (search.empty()) return records;
    std::vector<ResumeRecord> kept;
    for (const ResumeRecord& record : records) {
        if (containsText(record.note.value_or(std::string()), search, locale) ||
            containsText(record.title, search, locale)) {
            kept.push_back(record);
        }
    }
    return kept;
}

std::vector<DayGroup> groupedByDay(const std::vector<ResumeRecord>& records, const Calendar& calendar) {
    std::vector<DayGroup> groups;
    for (const ResumeRecord& record : records) {
        const Date day = calendar.startOfDay(record.createdAt);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const DayGroup& g) { return g.day == day; });
        if (found == groups.end()) {
            groups.push_back(DayGroup{day, {}});
            found = groups.end() - 1;
        }
        found->records.push_back(record);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DayGroup& a, const DayGroup& b) { return a.day > b.day; });
    return groups;
}

std::optional<std::string> noteFromText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return boundedText(text, noteLengthLimit, noteByteLimit);
}

NotesModel::NotesModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler, Actions actions,
                       platform::Logger logger, QObject* parent)
    : StoreListModel(store, scheduler, parent), clock_(clock), actions_(std::move(actions)),
      logger_(std::move(logger)), dayWatch_(clock, scheduler, [this] {
          // "Today" and "Yesterday" move on at midnight.
          if (isActive()) refresh();
      }) {}

int NotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const NotesModel::Row* NotesModel::rowAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

const NotesModel::Row* NotesModel::rowWithId(qint64 id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.record.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

QVariant NotesModel::data(const QModelIndex& index, int role) const {
    const Row* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) return {};
    const ResumeRecord& record = row->record;
    switch (role) {
    case NoteRole: return qt(record.note.value_or(std::string()));
    case SubtitleRole: return QStringLiteral("%1 · %2").arg(qt(record.title), qt(record.appName));
    case BundleIDRole: return qt(record.bundleID);
    case TimeRole: return qt(timeText(record.createdAt, TextLocale::of(clock_.calendar())));
    case DayRole: return QString::number(row->day.seconds, 'f', 0);
    case DayTitleRole: {
        const Calendar calendar = clock_.calendar();
        const Date today = calendar.startOfDay(clock_.now());
        if (row->day == today) return tr("Today");
        if (row->day == calendar.startOfDay(calendar.addingDays(-1, today))) return tr("Yesterday");
        return qt(fullDayText(row->day, TextLocale::of(calendar)));
    }
    case CanRestoreRole: return canRestoreSnapshot(record);
    case IdRole: return QVariant::fromValue<qint64>(record.id);
    default: return {};
    }
}

QHash<int, QByteArray> NotesModel::roleNames() const {
    return {{NoteRole, "note"},         {SubtitleRole, "subtitle"}, {BundleIDRole, "bundleID"},
            {TimeRole, "timeText"},     {DayRole, "day"},           {DayTitleRole, "dayTitle"},
            {CanRestoreRole, "canRestore"}, {IdRole, "recordId"}};
}

void NotesModel::setSearch(const QString& search) {
    if (search_ == search) return;
    search_ = search;
    emit searchChanged();
    refresh();
}

QString NotesModel::clampedNote(const QString& text) const {
    return qt(boundedText(text.toStdString(), noteLengthLimit, noteByteLimit));
}

QVariant NotesModel::editingId() const {
    return editingId_ ? QVariant::fromValue(*editingId_) : QVariant::fromValue(nullptr);
}

void NotesModel::setEditText(const QString& text) {
    if (text == editText_) return;
    editText_ = text;
    emit editingChanged();
}

void NotesModel::startEditing(qint64 id, const QString& text) {
    if (editingId_ == id) return;
    finishEditing();
    editingId_ = id;
    editText_ = text;
    emit editingChanged();
}

bool NotesModel::finishEditing() {
    if (!editingId_) return true;
    const qint64 id = *editingId_;
    const QString text = editText_;
    editingId_.reset();
    editText_.clear();
    emit editingChanged();
    return saveNote(id, text);
}

bool NotesModel::saveNote(qint64 id, const QString& text) {
    // The record may have left the list meanwhile (a new search): the store still has it.
    std::optional<ResumeRecord> kept;
    if (const Row* found = rowWithId(id)) {
        kept = found->record;
    } else {
        for (const ResumeRecord& r : store().notedResumes()) {
            if (r.id == id) kept = r;
        }
    }
    if (!kept) {
        logger_.error("Note introuvable, modification non enregistrée");
        setErrorText(tr("This note no longer exists, so your change could not be saved."));
        return false;
    }
    ResumeRecord record = *kept;
    record.note = noteFromText(text.toStdString());
    if (!store().update(record)) {
        logger_.error("Note introuvable, modification non enregistrée");
        setErrorText(tr("This note no longer exists, so your change could not be saved."));
        return false;
    }
    return finishChange();
}

bool NotesModel::deleteNote(qint64 id) {
    const Row* found = rowWithId(id);
    if (!found) return false;
    const ResumeRecord record = found->record;
    store().remove(record);
    return finishChange();
}

void NotesModel::restore(qint64 id) {
    const Row* found = rowWithId(id);
    if (!found || !actions_.restoreWorkspace) return;
    const ResumeRecord record = found->record;
    actions_.restoreWorkspace(record);
}

bool NotesModel::finishChange() {
    const bool saved = store().saveNow();
    if (saved) {
        setErrorText({});
    } else {
        // The store has logged why; the change stays pending and goes with the next save.
        logger_.error("Note non enregistrée, nouvel essai à la prochaine sauvegarde");
        setErrorText(tr("Your change could not be saved yet. It will be saved with the next change."));
    }
    if (actions_.refreshUnreturnedNotes) actions_.refreshUnreturnedNotes();
    // The page shows the change at once, saved or still pending.
    refresh();
    return saved;
}

void NotesModel::setErrorText(const QString& text) {
    if (errorText_ == text) return;
    errorText_ = text;
    emit errorTextChanged();
}

void NotesModel::reload() {
    const std::vector<ResumeRecord> records = store().notedResumes();
    const Calendar calendar = clock_.calendar();
    const std::vector<ResumeRecord> kept = searchNotes(records, search_.toStdString(), TextLocale::of(calendar));
    std::vector<Row> fresh;
    for (DayGroup& group : groupedByDay(kept, calendar)) {
        for (ResumeRecord& record : group.records) fresh.push_back(Row{std::move(record), group.day});
    }
    total_ = records.size();
    replaceRows(rows_, std::move(fresh), [](const Row& a, const Row& b) { return a.record.id == b.record.id; });
    emit listChanged();
}

} // namespace quenlot::history

#include "moc_NotesModel.cpp"
