#include "notch/RecapTexts.h"

#include "notch/CardTextSupport.h"
#include "notch/SwitcherTexts.h"

#include "platform/Bundle.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QVariantList>

namespace quenlot::cards {

using support::fromIcu;
using support::isNull;
using support::nullValue;

namespace {

QString recapTr(const char* text) { return QCoreApplication::translate("RecapCards", text); }

icu::Locale localeOf(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// A count with its label, singular only for exactly 1.
QVariantMap figure(qint64 count, const char* one, const char* other) {
    return {{"value", QString::number(count)}, {"label", count == 1 ? recapTr(one) : recapTr(other)}};
}

} // namespace

QString weekdayName(Date day, const Calendar& calendar, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("EEEE"), localeOf(locale), status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString out;
    format.format(day.unixSeconds() * 1000.0, out);
    return fromIcu(out);
}

QString morningEyebrow(Date day, Date now, const Calendar& calendar, const std::string& locale) {
    if (calendar.isSameDay(day, calendar.addingDays(-1, now))) return recapTr("YESTERDAY");
    const QString name = weekdayName(day, calendar, locale);
    // Capitals by the locale's own rules (a Turkish "i" keeps its dot).
    icu::UnicodeString upper(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<int32_t>(name.size()));
    upper.toUpper(localeOf(locale));
    return fromIcu(upper);
}

QVariantMap morningRecap(const QVariantMap& payload, Date now, const Calendar& calendar, const QString& ownBundleID,
                         const std::string& locale) {
    const bool hasContext = !isNull(payload.value("context"));
    const QVariantMap context = payload.value("context").toMap();
    const bool hasNote = !isNull(payload.value("note"));

    QString title;
    if (hasNote)
        title = quoted(payload.value("note").toString());
    else if (!hasContext)
        title = recapTr("Your last session");
    else
        title = context.value("title").toString();

    QVariant subtitle = nullValue();
    if (hasContext) {
        subtitle = hasNote
                       ? recapTr("%1 · %2").arg(context.value("title").toString(), context.value("appName").toString())
                       : context.value("appName").toString();
    }

    QVariant primary = nullValue();
    if (payload.value("canRestore").toBool())
        primary = QVariantMap{{"label", recapTr("Restore Workspace")},
                              {"symbol", "macwindow.on.rectangle"},
                              {"action", "restoreWorkspace"}};
    else if (hasContext)
        primary = QVariantMap{{"label", recapTr("Go Back")}, {"symbol", "arrow.uturn.backward"}, {"action", "goBack"}};

    return {{"bundleID", hasContext ? context.value("bundleID").toString() : ownBundleID},
            {"eyebrow", morningEyebrow(Date(payload.value("day").toDouble()), now, calendar, locale)},
            {"title", title},
            {"subtitle", subtitle},
            {"primary", primary}};
}

QVariantMap weekReview(const QVariantMap& payload, const Calendar& calendar, const std::string& locale) {
    QVariant bestDay = nullValue();
    if (!isNull(payload.value("bestDay"))) {
        const QVariantMap best = payload.value("bestDay").toMap();
        bestDay = recapTr("Best day: %1, %2")
                      .arg(weekdayName(Date(best.value("day").toDouble()), calendar, locale),
                           durationText(best.value("duration").toDouble(), locale));
    }
    QVariantList projects;
    for (const QVariant& p : payload.value("projects").toList()) {
        const QVariantMap project = p.toMap();
        projects.append(QVariantMap{{"name", project.value("name")},
                                    {"duration", durationText(project.value("duration").toDouble(), locale)}});
    }
    return {{"total", recapTr("%1 on your tasks").arg(durationText(payload.value("totalFocus").toDouble(), locale))},
            {"bestDay", bestDay},
            {"sessions", figure(payload.value("sessions").toLongLong(), "focus session", "focus sessions")},
            {"returns", figure(payload.value("returns").toLongLong(), "return to your task", "returns to your task")},
            {"projects", projects}};
}

} // namespace quenlot::cards

namespace quenlot {

QVariantMap RecapTexts::morning(const QVariantMap& payload, double now) const {
    const QString own = QString::fromStdString(platform::mainBundleIdentifier().value_or(std::string()));
    return cards::morningRecap(payload, Date(now), Calendar::current(), own);
}

QVariantMap RecapTexts::week(const QVariantMap& payload) const {
    return cards::weekReview(payload, Calendar::current());
}

} // namespace quenlot

#include "moc_RecapTexts.cpp"
