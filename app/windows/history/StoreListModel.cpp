#include "windows/history/StoreListModel.h"

namespace quenlot::history {

StoreListModel::StoreListModel(Store& store, platform::Scheduler& scheduler, QObject* parent)
    : QAbstractListModel(parent), store_(store), scheduler_(scheduler) {
    observer_ = store_.addChangeObserver([this] {
        if (!active_ || refreshPosted_) return;
        refreshPosted_ = true;
        scheduler_.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired()) return;
            refreshPosted_ = false;
            if (active_) refresh();
        });
    });
}

StoreListModel::~StoreListModel() { store_.removeChangeObserver(observer_); }

void StoreListModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active_) refresh();
}

void StoreListModel::refresh() { reload(); }

} // namespace quenlot::history

#include "moc_StoreListModel.cpp"
