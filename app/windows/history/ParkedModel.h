#pragma once

// The Parked page: the open thoughts, then the 20 most recently created done ones, each list
// newest first. A thought is ticked off or back through the store and deleted without asking.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/history/StoreListModel.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>
#endif

namespace quenlot::history {

inline constexpr std::size_t shownDoneThoughts = 20;

struct ParkedLists {
    std::vector<ParkedThought> open;
    std::vector<ParkedThought> done;
};
// From the query's result (newest first): every open thought, and the first done ones.
ParkedLists parkedLists(const std::vector<ParkedThought>& thoughts);

class ParkedModel final : public StoreListModel {
    Q_OBJECT
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY shortcutTextChanged)
    // The record id of the thought last ticked off or back (0 before any): its row, rebuilt in its
    // new section, swaps its toggle's symbol in as it appears.
    Q_PROPERTY(qint64 lastToggled READ lastToggled NOTIFY lastToggledChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, CaptionRole, IsDoneRole, SectionRole, IdRole };
    // The display text of the shortcut recorded under "parkThought"; none when there is none.
    using ShortcutText = std::function<std::optional<std::string>()>;

    ParkedModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler, ShortcutText shortcut,
                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString shortcutText() const;
    qint64 lastToggled() const { return lastToggled_; }

    // By the thought's record id. Ticks an open thought off with the current date, or a done
    // one back.
    // The shortcut may have been recorded anew elsewhere (the settings): its text is read again.
    void refreshShortcutText() { emit shortcutTextChanged(); }
    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void remove(qint64 id);

signals:
    void shortcutTextChanged();
    void lastToggledChanged();

protected:
    void reload() override;

private:
    struct Row {
        ParkedThought thought;
        bool isDone = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    const Row* rowAt(int row) const;
    const Row* rowWithId(qint64 id) const;

    const platform::Clock& clock_;
    ShortcutText shortcut_;
    std::vector<Row> rows_;
    qint64 lastToggled_ = 0;
    // Relative times ("5 minutes ago") move on while the page stays open.
    platform::Timer captionTimer_;
};

} // namespace quenlot::history
