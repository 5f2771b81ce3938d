#pragma once

// The Notes page: every resume record that has a note, newest first, grouped by the day it
// was written, filtered by a search that ignores case and accents (in the note, else in the
// record's title). An edit is kept by the page until "Done" and then written at once, so that
// clearing the field mid-edit loses nothing; after a save or a deletion the engine's map of
// notes waiting for the user's return is read again from the store.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/history/DayWatch.h"
#include "windows/history/HistoryText.h"
#include "windows/history/StoreListModel.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>
#endif

namespace quenlot::history {

inline constexpr std::size_t noteLengthLimit = 140;
// And no character of it huge: a cap in bytes, with runs of combining marks cut.
inline constexpr std::size_t noteByteLimit = 4096;

// The records the search keeps, in their order: all of them for an empty search (spaces are
// not empty).
std::vector<ResumeRecord> searchNotes(const std::vector<ResumeRecord>& records, const std::string& search,
                                      const TextLocale& locale);

struct DayGroup {
    Date day;
    std::vector<ResumeRecord> records;
};
// Keyed by the start of each record's day, newest day first; each group keeps its order.
std::vector<DayGroup> groupedByDay(const std::vector<ResumeRecord>& records, const Calendar& calendar);

// What an edited text makes of a note: an empty text removes the note, any other keeps its
// first 140 user-perceived characters, untrimmed.
std::optional<std::string> noteFromText(const std::string& text);

class NotesModel final : public StoreListModel {
    Q_OBJECT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The query returned no record at all.
    Q_PROPERTY(bool hasNoNotes READ hasNoNotes NOTIFY listChanged)
    // There are records, and the search keeps none of them.
    Q_PROPERTY(bool hasNoMatch READ hasNoMatch NOTIFY listChanged)
    // Why the last change could not be written; empty when it was.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The edit in progress: the record's id (null for none) and the text typed so far. It is
    // written when it is finished, when another note's edit starts, and when the page or the
    // window goes away, so nothing typed is lost.
    Q_PROPERTY(QVariant editingId READ editingId NOTIFY editingChanged)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY editingChanged)

public:
    enum Role {
        NoteRole = Qt::UserRole + 1,
        SubtitleRole,
        BundleIDRole,
        TimeRole,
        DayRole,
        DayTitleRole,
        CanRestoreRole,
        IdRole,
    };

    struct Actions {
        // The engine reads its notes waiting for a return again (after a save or deletion).
        std::function<void()> refreshUnreturnedNotes;
        // Puts the record's workspace back; none while the model has no restore.
        std::function<void(const ResumeRecord&)> restoreWorkspace;
    };

    NotesModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler, Actions actions,
               platform::Logger logger, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString search() const { return search_; }
    void setSearch(const QString& search);
    bool hasNoNotes() const { return total_ == 0; }
    bool hasNoMatch() const { return total_ > 0 && rows_.empty(); }
    QString errorText() const { return errorText_; }

    // The edit's text as a note would keep it: the first 140 user-perceived characters.
    Q_INVOKABLE QString clampedNote(const QString& text) const;
    // By the record's id, which stays put while rows come and go around an open edit.
    // Writes the edited note and saves; false when it could not be saved.
    Q_INVOKABLE bool saveNote(qint64 id, const QString& text);
    Q_INVOKABLE bool deleteNote(qint64 id);
    QVariant editingId() const;
    QString editText() const { return editText_; }
    void setEditText(const QString& text);
    // Writes the edit in progress first, then edits `id` from `text`.
    Q_INVOKABLE void startEditing(qint64 id, const QString& text);
    // Writes the edit in progress, if any; false when it could not be saved.
    Q_INVOKABLE bool finishEditing();
    Q_INVOKABLE void restore(qint64 id);
    Q_INVOKABLE bool canRestore() const { return static_cast<bool>(actions_.restoreWorkspace); }

signals:
    void searchChanged();
    void listChanged();
    void errorTextChanged();
    void editingChanged();

protected:
    void reload() override;

private:
    struct Row {
        ResumeRecord record;
        Date day;
        friend bool operator==(const Row&, const Row&) = default;
    };
    const Row* rowAt(int row) const;
    const Row* rowWithId(qint64 id) const;
    // Saves, reports the outcome, and refreshes the engine's notes.
    bool finishChange();
    void setErrorText(const QString& text);

    const platform::Clock& clock_;
    Actions actions_;
    platform::Logger logger_;
    QString search_;
    std::size_t total_ = 0;
    std::vector<Row> rows_;
    QString errorText_;
    std::optional<qint64> editingId_;
    QString editText_;
    DayWatch dayWatch_;
};

} // namespace quenlot::history
