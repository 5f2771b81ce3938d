#include "windows/history/ParkedModel.h"

#include "windows/history/HistoryText.h"

#include <algorithm>

namespace quenlot::history {

ParkedLists parkedLists(const std::vector<ParkedThought>& thoughts) {
    ParkedLists lists;
    for (const ParkedThought& thought : thoughts) {
        if (!thought.doneAt) {
            lists.open.push_back(thought);
        } else if (lists.done.size() < shownDoneThoughts) {
            lists.done.push_back(thought);
        }
    }
    return lists;
}

ParkedModel::ParkedModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler,
                         ShortcutText shortcut, QObject* parent)
    : StoreListModel(store, scheduler, parent), clock_(clock), shortcut_(std::move(shortcut)) {
    captionTimer_ = scheduler.every(60, [this] {
        if (isActive() && !rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {CaptionRole});
    });
}

int ParkedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const ParkedModel::Row* ParkedModel::rowAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

const ParkedModel::Row* ParkedModel::rowWithId(qint64 id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.thought.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

QVariant ParkedModel::data(const QModelIndex& index, int role) const {
    const Row* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) return {};
    switch (role) {
    case TextRole: return QString::fromStdString(row->thought.text);
    case CaptionRole: {
        const QString ago =
            QString::fromStdString(relativeText(row->thought.createdAt, clock_.now(), TextLocale::of(clock_.calendar())));
        if (!row->thought.taskTitle) return ago;
        // One localizable text with both values put in at once, so that a "%1" typed in a task
        // title stays as it is.
        return tr("While on %1 · %2").arg(QString::fromStdString(*row->thought.taskTitle), ago);
    }
    case IsDoneRole: return row->isDone;
    case SectionRole: return row->isDone ? QStringLiteral("done") : QStringLiteral("open");
    case IdRole: return QVariant::fromValue<qint64>(row->thought.id);
    default: return {};
    }
}

QHash<int, QByteArray> ParkedModel::roleNames() const {
    return {{TextRole, "text"}, {CaptionRole, "caption"}, {IsDoneRole, "isDone"}, {SectionRole, "section"}, {IdRole, "recordId"}};
}

QString ParkedModel::shortcutText() const {
    if (!shortcut_) return {};
    const auto text = shortcut_();
    return text ? QString::fromStdString(*text) : QString();
}

void ParkedModel::toggle(qint64 id) {
    const Row* found = rowWithId(id);
    if (!found) return;
    const Uuid uuid = found->thought.uuid;
    // Before the store's change rebuilds the row.
    if (lastToggled_ != id) {
        lastToggled_ = id;
        emit lastToggledChanged();
    }
    store().setThoughtDone(uuid, !found->isDone, clock_.now());
}

void ParkedModel::remove(qint64 id) {
    const Row* found = rowWithId(id);
    if (!found) return;
    const ParkedThought thought = found->thought;
    store().remove(thought);
    store().save();
}

void ParkedModel::reload() {
    const ParkedLists lists = parkedLists(store().parkedThoughts());
    std::vector<Row> fresh;
    for (const ParkedThought& thought : lists.open) fresh.push_back(Row{thought, false});
    for (const ParkedThought& thought : lists.done) fresh.push_back(Row{thought, true});
    replaceRows(rows_, std::move(fresh), [](const Row& a, const Row& b) {
        return a.thought.id == b.thought.id && a.isDone == b.isDone;
    });
    emit shortcutTextChanged();
}

} // namespace quenlot::history

#include "moc_ParkedModel.cpp"
