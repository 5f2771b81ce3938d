#include "notch/SwitcherTexts.h"

#include "notch/CardTextSupport.h"
#include "notch/TimeAgo.h"

#include <unicode/fieldpos.h>
#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QVariantList>

#include <cmath>
#include <vector>

namespace quenlot::cards {

using support::fromIcu;
using support::isNull;
using support::nullValue;

namespace {

QString switcherTr(const char* text) { return QCoreApplication::translate("SwitcherCard", text); }

std::optional<Date> optionalDate(const QVariant& v) {
    if (isNull(v)) return std::nullopt;
    return Date(v.toDouble());
}

QVariantMap button(const QString& label, const char* symbol, const QString& tooltip, const char* action,
                   const QVariant& argument) {
    return {{"label", label},
            {"symbol", QString::fromLatin1(symbol)},
            {"tooltip", tooltip},
            {"action", QString::fromLatin1(action)},
            {"argument", argument}};
}

// The hover buttons in their fixed order; a button is present only when its closure is.
struct RowButtons {
    std::optional<QVariantMap> notATask;
    std::optional<std::pair<const char*, QVariant>> pin;  // action and argument
    bool isPinned = false;
    std::optional<std::pair<const char*, QVariant>> restore;
};

QVariantList buttons(const RowButtons& b) {
    QVariantList out;
    if (b.notATask) out.append(*b.notATask);
    if (b.pin) {
        if (b.isPinned)
            out.append(button(switcherTr("Unpin"), "pin.slash",
                              switcherTr("Unpin: Quenlot follows what you work on again"), b.pin->first,
                              b.pin->second));
        else
            out.append(
                button(switcherTr("Pin as My Task"), "pin", switcherTr("Pin as my task"), b.pin->first, b.pin->second));
    }
    if (b.restore)
        out.append(button(switcherTr("Restore Workspace"), "macwindow.on.rectangle", switcherTr("Restore Workspace"),
                          b.restore->first, b.restore->second));
    return out;
}

QVariantMap currentRow(const QVariantMap& payload, Date now, const std::string& locale) {
    const QVariantMap task = payload.value("current").toMap();
    const QVariantMap context = task.value("context").toMap();
    const QString key = context.value("key").toString();
    const bool pinned = payload.value("isPinned").toBool();

    QStringList parts;
    if (!isNull(payload.value("currentProject"))) parts << payload.value("currentProject").toString();
    if (!isNull(task.value("note"))) parts << quoted(task.value("note").toString());
    const QString subtitle = parts.isEmpty() ? context.value("appName").toString() : parts.join(QStringLiteral(" · "));

    RowButtons b;
    if (!pinned)
        b.notATask = button(switcherTr("Not a Task"), "nosign",
                            switcherTr("Not a task: it won’t become your task again"), "notATask", nullValue());
    b.pin = pinned ? std::pair<const char*, QVariant>{"unpin", nullValue()}
                   : std::pair<const char*, QVariant>{"pin", key};
    b.isPinned = pinned;
    // The current row never offers a restore: its workspace is the one on screen.

    return {{"kind", "current"},
            {"bundleID", context.value("bundleID")},
            {"title", context.value("title")},
            {"subtitle", subtitle},
            {"trailing", trailingText(std::nullopt, task.value("focusToday").toDouble(), now, locale)},
            {"isLarge", true},
            {"isPinned", pinned},
            {"action", "switchTo"},
            {"argument", key},
            {"buttons", buttons(b)}};
}

QVariantMap projectRow(const QVariantMap& project, Date now, const std::string& locale) {
    const QString key = project.value("key").toString();
    const QString subtitle = isNull(project.value("note")) ? project.value("lastTask").toMap().value("title").toString()
                                                           : quoted(project.value("note").toString());
    RowButtons b;
    b.pin = std::pair<const char*, QVariant>{"pinProject", key};
    if (project.value("canRestore").toBool()) b.restore = std::pair<const char*, QVariant>{"restoreProject", key};
    return {{"kind", "project"},
            {"bundleID", QString()},
            {"title", project.value("name")},
            {"subtitle", subtitle},
            {"trailing", trailingText(std::nullopt, project.value("focusToday").toDouble(), now, locale)},
            {"isLarge", false},
            {"isPinned", false},
            {"action", "switchToProject"},
            {"argument", key},
            {"buttons", buttons(b)}};
}

QVariantMap recentRow(const QVariantMap& task, Date now, const std::string& locale) {
    const QVariantMap context = task.value("context").toMap();
    const QString key = context.value("key").toString();
    const QString subtitle =
        isNull(task.value("note")) ? context.value("appName").toString() : quoted(task.value("note").toString());
    RowButtons b;
    b.pin = std::pair<const char*, QVariant>{"pin", key};
    if (task.value("canRestore").toBool()) b.restore = std::pair<const char*, QVariant>{"restoreTask", key};
    return {{"kind", "recent"},
            {"bundleID", context.value("bundleID")},
            {"title", context.value("title")},
            {"subtitle", subtitle},
            {"trailing", trailingText(optionalDate(task.value("lastSeen")), task.value("focusToday").toDouble(), now, locale)},
            {"isLarge", false},
            {"isPinned", false},
            {"action", "switchTo"},
            {"argument", key},
            {"buttons", buttons(b)}};
}

std::function<QString(const QString&)>& installedShortcutTexts() {
    static std::function<QString(const QString&)> texts;
    return texts;
}

} // namespace

QString durationText(Duration seconds, const std::string& locale) {
    // Whole minutes, counted down, so a minute shows once it is complete and 59 min never
    // reads as an hour.
    const double total = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds / 60) : 0;
    const auto minutes = static_cast<std::int64_t>(total);
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    icu::MeasureFormat format(loc, UMEASFMT_WIDTH_SHORT, status);
    std::vector<icu::Measure> measures;
    if (hours > 0)
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(hours)), icu::MeasureUnit::createHour(status), status);
    if (rest > 0 || hours == 0)
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(rest)), icu::MeasureUnit::createMinute(status), status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    if (U_FAILURE(status)) {
        return hours > 0 ? QStringLiteral("%1 hr, %2 min").arg(hours).arg(rest) : QStringLiteral("%1 min").arg(rest);
    }
    return fromIcu(out);
}

QString trailingText(std::optional<Date> lastSeen, Duration focusToday, Date now, const std::string& locale) {
    if (focusToday >= 60) return switcherTr("%1 today").arg(durationText(focusToday, locale));
    if (!lastSeen) return {};
    return timeAgoText(*lastSeen, now, locale);
}

std::int64_t minutesUntil(Date target, Date now) {
    const double minutes = std::ceil((target - now) / 60);
    if (!(minutes > 0)) return 0;  // passed, or not a number
    return static_cast<std::int64_t>(minutes);
}

QString nextMeetingText(const QString& title, Date start, Date now) {
    const QString minutes = QString::number(minutesUntil(start, now));
    if (title.isEmpty()) return switcherTr("Next meeting in %1 min").arg(minutes);
    return switcherTr("%1 in %2 min").arg(title, minutes);
}

double focusProgress(Date start, Date end, Date now) {
    const Duration elapsed = now - start;
    const Duration total = end - start;
    const double progress = total < 1 ? elapsed : elapsed / total;
    if (!(progress > 0)) return 0;
    return std::min(progress, 1.0);
}

QString quoted(const QString& note) { return switcherTr("“%1”").arg(note); }

QVariantMap switcherLayout(const QVariantMap& payload, Date now, const std::string& locale) {
    QVariantMap out;
    const bool hasCurrent = !isNull(payload.value("current"));
    if (hasCurrent) {
        QVariantMap heading;
        if (payload.value("isPinned").toBool())
            heading = {{"text", switcherTr("PINNED")}, {"symbol", "pin.fill"}};
        else if (payload.value("isDayTask").toBool())
            heading = {{"text", switcherTr("TODAY’S TASK")}, {"symbol", "sun.max.fill"}};
        else
            heading = {{"text", switcherTr("NOW")}, {"symbol", QString()}};
        out["heading"] = heading;
        out["current"] = currentRow(payload, now, locale);
    } else {
        out["heading"] = nullValue();
        out["current"] = nullValue();
    }
    QVariantList projects;
    for (const QVariant& p : payload.value("projects").toList()) projects.append(projectRow(p.toMap(), now, locale));
    QVariantList recent;
    for (const QVariant& t : payload.value("recent").toList()) recent.append(recentRow(t.toMap(), now, locale));
    out["isEmpty"] = !hasCurrent && projects.isEmpty() && recent.isEmpty();
    out["projects"] = projects;
    out["recent"] = recent;
    return out;
}

QVariantMap switcherFooter(const QVariantMap& payload, const std::function<QString(const QString&)>& shortcutText) {
    const bool running = !isNull(payload.value("focus"));
    const bool hasCurrent = !isNull(payload.value("current"));
    const QString form = running ? QStringLiteral("running") : hasCurrent ? QStringLiteral("start") : QStringLiteral("none");
    const auto parked = payload.value("parkedCount").toLongLong();
    const auto keys = [&](const char* name) { return shortcutText ? shortcutText(QString::fromLatin1(name)) : QString(); };
    return {{"focusForm", form},
            {"startLabel", switcherTr("Focus %1 min").arg(payload.value("focusMinutes").toLongLong())},
            {"parkKeys", keys("parkThought")},
            {"parkText", parked < 1 ? switcherTr("Park") : switcherTr("Park (%1)").arg(parked)},
            {"noteKeys", keys("askResumeNote")}};
}

QVariantMap focusControl(const QVariantMap& focus, Date now) {
    const Date start(focus.value("start").toDouble());
    const Date end(focus.value("end").toDouble());
    return {{"progress", focusProgress(start, end, now)},
            {"text", switcherTr("%1 min left").arg(minutesUntil(end, now))}};
}

} // namespace quenlot::cards

namespace quenlot {

void SwitcherTexts::installShortcutTexts(std::function<QString(const QString& name)> texts) {
    cards::installedShortcutTexts() = std::move(texts);
}

QVariantMap SwitcherTexts::layout(const QVariantMap& payload, double now) const {
    return cards::switcherLayout(payload, Date(now));
}

QVariantMap SwitcherTexts::footer(const QVariantMap& payload) const {
    return cards::switcherFooter(payload, cards::installedShortcutTexts());
}

QVariantMap SwitcherTexts::focusControl(const QVariantMap& focus, double now) const {
    return cards::focusControl(focus, Date(now));
}

QString SwitcherTexts::nextMeetingText(const QString& title, double start, double now) const {
    return cards::nextMeetingText(title, Date(start), Date(now));
}

} // namespace quenlot

#include "moc_SwitcherTexts.cpp"
