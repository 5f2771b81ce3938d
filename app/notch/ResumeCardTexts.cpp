#include "notch/ResumeCardTexts.h"

#include "ContextCore/Text.h"

#include <QCoreApplication>
#include <QDateTime>


#include <cmath>

namespace quenlot::cards {

namespace {

QString resumeTr(const char* text) { return QCoreApplication::translate("ResumeCardTexts", text); }

bool absent(const QVariant& value) { return !value.isValid() || value.isNull(); }

// Where `text`'s first `limit` characters end (all when negative), as UTF-16 offsets.
std::vector<int32_t> characterEnds(const QString& text, int limit) {
    return text::graphemeEnds({reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
                              limit);
}

QDateTime instant(double seconds, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(Date(seconds).unixSeconds() * 1000.0), zone);
}

} // namespace

int graphemeCount(const QString& text) { return static_cast<int>(characterEnds(text, -1).size()); }

QString firstGraphemes(const QString& text, int count) {
    if (count <= 0) return {};
    const auto ends = characterEnds(text, count + 1);
    if (std::ssize(ends) <= count) return text;
    return text.left(ends[static_cast<std::size_t>(count) - 1]);
}

QString draftCounter(const QString& draft) {
    return QStringLiteral("%1/%2").arg(graphemeCount(draft)).arg(draftLimit);
}

bool showsDraftCounter(bool inputActive, const QString& draft) {
    return inputActive && graphemeCount(draft) > counterThreshold;
}

QString questionEyebrow(const QVariantMap& reason) {
    const QString kind = reason.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("meeting")) return resumeTr("BEFORE YOUR MEETING");
    if (kind == QLatin1String("focusEnd"))
        return resumeTr("SESSION DONE · %1 MIN").arg(reason.value(QStringLiteral("minutes")).toLongLong());
    if (kind == QLatin1String("evening")) return resumeTr("WHERE DO YOU STOP TODAY?");
    return resumeTr("WHERE WERE YOU AT?");
}

QVariant questionSubtitle(const QVariantMap& reason, const QLocale& locale, const QTimeZone& zone) {
    if (reason.value(QStringLiteral("kind")).toString() != QLatin1String("meeting")) return QVariant::fromValue(nullptr);
    const QString title = reason.value(QStringLiteral("title")).toString();
    const QString time =
        locale.toString(instant(reason.value(QStringLiteral("start")).toDouble(), zone).time(), QLocale::ShortFormat);
    if (title.isEmpty()) return time;
    return resumeTr("%1 at %2").arg(title, time);
}

QString offerEyebrow(const QString& reason) {
    if (reason == QLatin1String("afterCall")) return resumeTr("BACK FROM YOUR CALL");
    if (reason == QLatin1String("afterMeeting")) return resumeTr("AFTER YOUR MEETING");
    return resumeTr("LAST TIME");
}

QString offerTitle(const QVariant& note, const QString& contextTitle) {
    if (absent(note)) return contextTitle;
    return resumeTr("“%1”").arg(note.toString());
}

QString offerSubtitle(const QVariant& note, const QString& contextTitle, const QString& appName,
                      const QString& timeAgo) {
    if (absent(note)) return appName;
    return joinedByDot(contextTitle, timeAgo);
}

int minutesLeft(Date now, Date focusEnd) {
    const double minutes = std::ceil((focusEnd - now) / 60.0);
    // Not a number (a broken date) counts as the least.
    if (!(minutes >= 2)) return 1;
    return static_cast<int>(std::min(minutes, 1e9));
}

QString breadcrumbEyebrow(const QVariant& focusEnd, Date now) {
    if (absent(focusEnd)) return resumeTr("YOU WERE ON");
    return resumeTr("FOCUS · %1 MIN LEFT").arg(minutesLeft(now, Date(focusEnd.toDouble())));
}

QString joinedByDot(const QString& first, const QString& second) { return resumeTr("%1 · %2").arg(first, second); }

QString parkSubtitle(const QVariant& context) {
    if (absent(context)) return resumeTr("It’ll wait for you");
    return resumeTr("You stay on %1").arg(context.toMap().value(QStringLiteral("title")).toString());
}

QString parkedEyebrow(const QString& moment) {
    if (moment == QLatin1String("evening")) return resumeTr("PARKED TODAY");
    return resumeTr("PARKED DURING YOUR SESSION");
}

QString parkedOverflow(int itemCount) {
    if (itemCount <= digestRows) return {};
    return QCoreApplication::translate("ResumeCardTexts", "%n more in the menu bar", nullptr, itemCount - digestRows);
}

bool dayRowEnabled(bool isPicked, int pickedCount) { return isPicked || pickedCount < dayPickLimit; }

} // namespace quenlot::cards

#include "moc_ResumeCardTexts.cpp"
