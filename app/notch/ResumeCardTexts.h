#pragma once

// What the question, offer, breadcrumb, park, parked, day-plan and gentle-suggestion cards
// compute rather than lay out: the texts built from their payloads, the draft's character
// count and cap, the minutes left in a focus session and the day plan's pick limit. Plain
// functions for C++ and tests, and the QML singleton `ResumeCardTexts` of Quenlot.Notch over
// them. "Characters" are user-perceived characters (grapheme clusters): an accented letter or
// an emoji family counts once, and is never cut in two.
#ifndef Q_MOC_RUN
#include "ContextCore/Date.h"
#endif

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quenlot::cards {

// The notch's text fields keep at most this many characters.
inline constexpr int draftLimit = 140;
// The question's counter shows past this many characters.
inline constexpr int counterThreshold = 100;
// The day plan takes at most this many tasks.
inline constexpr int dayPickLimit = 3;
// The parked digest shows at most this many rows.
inline constexpr int digestRows = 5;

int graphemeCount(const QString& text);
// The first `count` characters of `text` (all of it when shorter).
QString firstGraphemes(const QString& text, int count);

// "104/140"; shown only while the input is active and the draft is past the threshold.
QString draftCounter(const QString& draft);
bool showsDraftCounter(bool inputActive, const QString& draft);

// The question's eyebrow and subtitle for a reason as NotchQmlValues gives it ({kind, ...});
// the subtitle is null except for a meeting, whose start is a time in `locale`'s short form.
QString questionEyebrow(const QVariantMap& reason);
QVariant questionSubtitle(const QVariantMap& reason, const QLocale& locale = QLocale(),
                          const QTimeZone& zone = QTimeZone::systemTimeZone());

// The offer's eyebrow by reason ("returned", "afterCall", "afterMeeting"); its title and
// subtitle by whether a note is there (null for none; an empty note still counts).
QString offerEyebrow(const QString& reason);
QString offerTitle(const QVariant& note, const QString& contextTitle);
QString offerSubtitle(const QVariant& note, const QString& contextTitle, const QString& appName, const QString& timeAgo);

// Whole minutes from now to the end of a focus session, rounded up, never below 1.
int minutesLeft(Date now, Date focusEnd);
// "YOU WERE ON" without a focus end (null), else the minutes left.
QString breadcrumbEyebrow(const QVariant& focusEnd, Date now);

// Two texts joined by a middle dot: "Firefox · 5 min ago".
QString joinedByDot(const QString& first, const QString& second);

// The park card's subtitle for its context (null for none).
QString parkSubtitle(const QVariant& context);
// The digest's eyebrow by moment ("afterFocus", "evening"), and the line for the items beyond
// the shown rows ("" when all show).
QString parkedEyebrow(const QString& moment);
QString parkedOverflow(int itemCount);

// An unpicked row can be picked only while fewer than three are; a picked one can always be
// unpicked.
bool dayRowEnabled(bool isPicked, int pickedCount);

} // namespace quenlot::cards

namespace quenlot {

class ResumeCardTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ResumeCardTexts(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE int characterCount(const QString& text) const { return cards::graphemeCount(text); }
    Q_INVOKABLE QString draftCounter(const QString& draft) const { return cards::draftCounter(draft); }
    Q_INVOKABLE bool showsDraftCounter(bool inputActive, const QString& draft) const {
        return cards::showsDraftCounter(inputActive, draft);
    }
    Q_INVOKABLE QString questionEyebrow(const QVariantMap& reason) const { return cards::questionEyebrow(reason); }
    Q_INVOKABLE QVariant questionSubtitle(const QVariantMap& reason) const { return cards::questionSubtitle(reason); }
    Q_INVOKABLE QString offerEyebrow(const QString& reason) const { return cards::offerEyebrow(reason); }
    Q_INVOKABLE QString offerTitle(const QVariant& note, const QString& contextTitle) const {
        return cards::offerTitle(note, contextTitle);
    }
    Q_INVOKABLE QString offerSubtitle(const QVariant& note, const QString& contextTitle, const QString& appName,
                                      const QString& timeAgo) const {
        return cards::offerSubtitle(note, contextTitle, appName, timeAgo);
    }
    // `now` in seconds since 2001-01-01.
    Q_INVOKABLE QString breadcrumbEyebrow(const QVariant& focusEnd, double now) const {
        return cards::breadcrumbEyebrow(focusEnd, Date(now));
    }
    Q_INVOKABLE QString joinedByDot(const QString& first, const QString& second) const {
        return cards::joinedByDot(first, second);
    }
    Q_INVOKABLE QString parkSubtitle(const QVariant& context) const { return cards::parkSubtitle(context); }
    Q_INVOKABLE QString parkedEyebrow(const QString& moment) const { return cards::parkedEyebrow(moment); }
    Q_INVOKABLE QString parkedOverflow(int itemCount) const { return cards::parkedOverflow(itemCount); }
    Q_INVOKABLE bool dayRowEnabled(bool isPicked, int pickedCount) const {
        return cards::dayRowEnabled(isPicked, pickedCount);
    }
};

} // namespace quenlot
