#pragma once

// The base of the history window's lists: a list model over one store query that queries
// again after every save of the store, but only while the window shows it (a hidden window
// costs nothing), and once more when it is shown again. The query after a save runs once the
// work in hand is done, so that a row's own click handler never sees its row go away.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "storage/Store.h"

#include "platform/Scheduler.h"

#include <memory>

#include <QAbstractListModel>
#endif

namespace quenlot::history {

class StoreListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    StoreListModel(Store& store, platform::Scheduler& scheduler, QObject* parent = nullptr);
    ~StoreListModel() override;

    int count() const { return rowCount(); }
    bool isActive() const { return active_; }
    // Shown or hidden; turning active queries at once.
    void setActive(bool active);
    // Queries the store now.
    void refresh();

signals:
    void countChanged();

protected:
    // Reads the query into the model's rows; called by refresh().
    virtual void reload() = 0;
    Store& store() const { return store_; }
    platform::Scheduler& scheduler() const { return scheduler_; }

    // Replaces rows in place when the same records stay in the same order (only their fields
    // changed, as a running focus entry's duration does), so views keep their scroll and
    // hover; otherwise resets the model.
    template <class Row, class SameRecord>
    void replaceRows(std::vector<Row>& rows, std::vector<Row> fresh, SameRecord sameRecord) {
        bool sameShape = rows.size() == fresh.size();
        for (std::size_t i = 0; sameShape && i < rows.size(); ++i) sameShape = sameRecord(rows[i], fresh[i]);
        if (sameShape) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i] == fresh[i]) continue;
                rows[i] = std::move(fresh[i]);
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
            }
            return;
        }
        const int before = static_cast<int>(rows.size());
        beginResetModel();
        rows = std::move(fresh);
        endResetModel();
        if (before != static_cast<int>(rows.size())) emit countChanged();
    }

private:
    Store& store_;
    platform::Scheduler& scheduler_;
    Store::ObserverId observer_ = 0;
    bool active_ = false;
    bool refreshPosted_ = false;
    // Posted work that outlives the model finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quenlot::history
