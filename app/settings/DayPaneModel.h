#pragma once

// The Your Day pane's evening time: shown and picked as an hour and a minute, stored as
// minutes after midnight.
#include "storage/AppSettings.h"

#include <QObject>

namespace quenlot {

class DayPaneModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int eveningHour READ eveningHour NOTIFY eveningChanged)
    Q_PROPERTY(int eveningMinute READ eveningMinute NOTIFY eveningChanged)

public:
    explicit DayPaneModel(AppSettings& settings, QObject* parent = nullptr);

    int eveningHour() const { return settings_.eveningMinutes() / 60; }
    int eveningMinute() const { return settings_.eveningMinutes() % 60; }

    // Stores hour × 60 + minute as picked. The wall-clock time is taken as it is, not through
    // today's date: on a day when the clocks go forward, 02:30 would otherwise become 03:30.
    Q_INVOKABLE void setEveningTime(int hour, int minute);

signals:
    void eveningChanged();

private:
    AppSettings& settings_;
};

} // namespace quenlot
