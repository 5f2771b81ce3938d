#include "settings/ReminderTexts.h"

#include "ContextCore/Relation.h"

#include <QLocale>
#include <QObject>

#include <algorithm>

#include <cmath>

namespace quenlot {

SiteAddition addingSite(const QStringList& hosts, const QString& draft) {
    const auto host = hostFromUserEntry(draft.toStdString());
    if (!host) return {};
    const QString text = QString::fromStdString(*host);
    if (hosts.contains(text)) return {std::nullopt, true};
    QStringList added = hosts;
    added.append(text);
    return {std::move(added), true};
}

bool canAddSite(const QString& draft) { return hostFromUserEntry(draft.toStdString()).has_value(); }

QStringList removingEntry(const QStringList& list, const QString& entry) {
    QStringList kept;
    kept.reserve(list.size());
    for (const auto& item : list) {
        if (item != entry) kept.append(item);
    }
    return kept;
}

QStringList appendingNew(const QStringList& list, const QStringList& additions) {
    QStringList result = list;
    for (const auto& item : additions) {
        if (!result.contains(item)) result.append(item);
    }
    return result;
}

QString abbreviatedMinutesSeconds(double seconds) {
    const auto total = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    const long long minutes = total / 60;
    const long long rest = total % 60;
    QStringList parts;
    if (minutes > 0) parts << QStringLiteral("%1 min").arg(minutes);
    if (rest > 0 || minutes == 0) parts << QStringLiteral("%1 sec").arg(rest);
    return parts.join(u' ');
}

QString sensitivityCaption(Sensitivity sensitivity) {
    const Thresholds preset = Thresholds::forSensitivity(sensitivity, 0);
    return QObject::tr("After %1").arg(abbreviatedMinutesSeconds(preset.distractionDelay));
}

ReminderStats::Tally currentWeek(const ReminderStats& stats, Date now, const Calendar& calendar) {
    if (!stats.weekStart) return stats.thisWeek;
    ReminderStats rolled = stats;
    rolled.rollWeek(now, calendar);
    return rolled.thisWeek;
}

std::optional<QString> returnShareText(const ReminderStats::Tally& week) {
    const auto rate = week.wentBackRate();
    if (!rate) return std::nullopt;
    return QLocale().toString(std::lround(*rate * 100)) + QLocale().percent();
}

} // namespace quenlot
