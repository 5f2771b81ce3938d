#pragma once

// The Today page: today's journal entries as a timeline, newest first, and the day's totals.
// Focus entries shorter than a minute are neither shown nor counted. "Today" follows the
// clock: at local midnight the page moves on to the new day.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/history/DayWatch.h"
#include "windows/history/StoreListModel.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <optional>
#include <vector>
#endif

namespace quenlot::history {

struct TodayTotals {
    Duration timeOnTasks = 0;
    int focusCount = 0;
    Duration focusTime = 0;
    int drifts = 0;
    int returns = 0;
    friend bool operator==(const TodayTotals&, const TodayTotals&) = default;
};

inline constexpr Duration shortestShownFocus = 60;

// Every entry is shown but a focus entry under a minute.
bool isShownEntry(const JournalEntry& entry);
// By stored kind: focus entries count sessions and their time, drifts and returns count
// themselves, anchors and unknown kinds add their time to the time on tasks.
TodayTotals todayTotals(const std::vector<JournalEntry>& entries);

class TodayModel final : public StoreListModel {
    Q_OBJECT
    Q_PROPERTY(QString dateText READ dateText NOTIFY totalsChanged)
    Q_PROPERTY(QString timeOnTasksText READ timeOnTasksText NOTIFY totalsChanged)
    Q_PROPERTY(QString focusText READ focusText NOTIFY totalsChanged)
    Q_PROPERTY(QString driftsText READ driftsText NOTIFY totalsChanged)
    Q_PROPERTY(QString returnsText READ returnsText NOTIFY totalsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, AppNameRole, BundleIDRole, TimeRole, DurationRole, IsLastRole };

    TodayModel(Store& store, const platform::Clock& clock, platform::Scheduler& scheduler, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Date dayStart() const { return dayStart_; }
    const TodayTotals& totals() const { return totals_; }

    QString dateText() const;
    QString timeOnTasksText() const;
    QString focusText() const;
    QString driftsText() const { return QString::number(totals_.drifts); }
    QString returnsText() const { return QString::number(totals_.returns); }

signals:
    void totalsChanged();

protected:
    void reload() override;

private:
    struct Row {
        RowId id = 0;
        JournalEntry::Kind kind = JournalEntry::Kind::anchor;
        std::string title;
        std::string appName;
        std::string bundleID;
        Date date;
        Duration duration = 0;
        bool isLast = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    const platform::Clock& clock_;
    Date dayStart_;
    TodayTotals totals_;
    std::vector<Row> rows_;
    DayWatch dayWatch_;
};

} // namespace quenlot::history
