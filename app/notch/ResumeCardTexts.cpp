#include "notch/ResumeCardTexts.h"

#include <QCoreApplication>
#include <QDateTime>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace quenlot::cards {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ResumeCardTexts", text); }

bool absent(const QVariant& value) { return !value.isValid() || value.isNull(); }

// The UTF-16 offsets at which `text`'s characters end, in order, up to `limit` of them (all
// when negative). Qt's own grapheme finder lags the Unicode rules for emoji sequences; ICU's
// does not.
std::vector<int32_t> characterEnds(const QString& text, int limit) {
    std::vector<int32_t> ends;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        // Without ICU's data, code points stand in for characters.
        for (int32_t i = 0; i < text.size() && (limit < 0 || std::ssize(ends) < limit); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ++i;
            ends.push_back(i + 1);
        }
        return ends;
    }
    const icu::UnicodeString unicode(false, reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    characters->setText(unicode);
    characters->first();
    for (int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next()) {
        if (limit >= 0 && std::ssize(ends) >= limit) break;
        ends.push_back(at);
    }
    return ends;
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
    if (kind == QLatin1String("meeting")) return tr("BEFORE YOUR MEETING");
    if (kind == QLatin1String("focusEnd"))
        return tr("SESSION DONE · %1 MIN").arg(reason.value(QStringLiteral("minutes")).toLongLong());
    if (kind == QLatin1String("evening")) return tr("WHERE DO YOU STOP TODAY?");
    return tr("WHERE WERE YOU AT?");
}

QVariant questionSubtitle(const QVariantMap& reason, const QLocale& locale, const QTimeZone& zone) {
    if (reason.value(QStringLiteral("kind")).toString() != QLatin1String("meeting")) return QVariant::fromValue(nullptr);
    const QString title = reason.value(QStringLiteral("title")).toString();
    const QString time =
        locale.toString(instant(reason.value(QStringLiteral("start")).toDouble(), zone).time(), QLocale::ShortFormat);
    if (title.isEmpty()) return time;
    return tr("%1 at %2").arg(title, time);
}

QString offerEyebrow(const QString& reason) {
    if (reason == QLatin1String("afterCall")) return tr("BACK FROM YOUR CALL");
    if (reason == QLatin1String("afterMeeting")) return tr("AFTER YOUR MEETING");
    return tr("LAST TIME");
}

QString offerTitle(const QVariant& note, const QString& contextTitle) {
    if (absent(note)) return contextTitle;
    return tr("“%1”").arg(note.toString());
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
    if (absent(focusEnd)) return tr("YOU WERE ON");
    return tr("FOCUS · %1 MIN LEFT").arg(minutesLeft(now, Date(focusEnd.toDouble())));
}

QString joinedByDot(const QString& first, const QString& second) { return tr("%1 · %2").arg(first, second); }

QString parkSubtitle(const QVariant& context) {
    if (absent(context)) return tr("It’ll wait for you");
    return tr("You stay on %1").arg(context.toMap().value(QStringLiteral("title")).toString());
}

QString parkedEyebrow(const QString& moment) {
    if (moment == QLatin1String("evening")) return tr("PARKED TODAY");
    return tr("PARKED DURING YOUR SESSION");
}

QString parkedOverflow(int itemCount) {
    if (itemCount <= digestRows) return {};
    return QCoreApplication::translate("ResumeCardTexts", "%n more in the menu bar", nullptr, itemCount - digestRows);
}

bool dayRowEnabled(bool isPicked, int pickedCount) { return isPicked || pickedCount < dayPickLimit; }

} // namespace quenlot::cards
