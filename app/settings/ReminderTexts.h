#pragma once

// The Reminders pane's computed texts and list edits: the distraction sites, the entries of the
// key lists, the sensitivity tiles' captions and the statistics.
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/ReminderStats.h"
#include "ContextCore/Thresholds.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenlot {

// What adding a typed site does: the list to store (none when it is unchanged) and whether the
// field is cleared. An entry that gives no host leaves both alone.
struct SiteAddition {
    std::optional<QStringList> hosts;
    bool clearsDraft = false;
    friend bool operator==(const SiteAddition&, const SiteAddition&) = default;
};
SiteAddition addingSite(const QStringList& hosts, const QString& draft);
// Whether "Add" can do anything with `draft`.
bool canAddSite(const QString& draft);

// Every entry equal to `entry` removed, the others in order.
QStringList removingEntry(const QStringList& list, const QString& entry);
// `additions` appended in order, each only when not already present.
QStringList appendingNew(const QStringList& list, const QStringList& additions);

// "4 min", "1 min 30 sec": minutes and seconds, abbreviated, zero units left out.
QString abbreviatedMinutesSeconds(double seconds);
// "After 4 min": the preset's distraction delay, whatever the presentation mode.
QString sensitivityCaption(Sensitivity sensitivity);

// This week's tally as the statistics show it: a week that has ended by `now` counts as empty.
ReminderStats::Tally currentWeek(const ReminderStats& stats, Date now, const Calendar& calendar);
// The share of this week's answers that went back, as a whole percent ("33%"); none before any
// answer.
std::optional<QString> returnShareText(const ReminderStats::Tally& week);

} // namespace quenlot
