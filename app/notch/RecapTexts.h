#pragma once

// What the morning recap and the week review compute from their payloads: the recap's headline
// and its one primary button, the week's heading, figures and project durations. The QML views
// only lay these out. Exposed to QML as the singleton `RecapTexts` of the Quenlot.Notch module;
// the free functions take the calendar and the locale, so tests fix the zone and the language.
#ifndef Q_MOC_RUN
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#endif

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <string>

class QQmlEngine;
class QJSEngine;

namespace quenlot::cards {

// The full weekday name of `day` in the calendar's zone and the locale ("Friday").
QString weekdayName(Date day, const Calendar& calendar, const std::string& locale = {});

// The recap's eyebrow: "YESTERDAY" when `day` is the day before `now`'s in the calendar, else
// the full weekday name in capitals ("FRIDAY").
QString morningEyebrow(Date day, Date now, const Calendar& calendar, const std::string& locale = {});

// The recap's headline and button for a payload as NotchQmlValues gives it: bundleID (the
// context's, else `ownBundleID`), eyebrow, title, subtitle (null for none), and primary: null
// or {label, symbol, action}.
QVariantMap morningRecap(const QVariantMap& payload, Date now, const Calendar& calendar, const QString& ownBundleID,
                         const std::string& locale = {});

// The week review's texts: total ("3 hr on your tasks"), bestDay (null, or "Best day: Tuesday,
// 2 hr, 5 min"), sessions and returns (each {value, label}: plain digits, singular only for
// exactly 1), projects ([{name, duration}]).
QVariantMap weekReview(const QVariantMap& payload, const Calendar& calendar, const std::string& locale = {});

} // namespace quenlot::cards

namespace quenlot {

class RecapTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static RecapTexts* create(QQmlEngine*, QJSEngine*) { return new RecapTexts; }

    // In the user's calendar and locale; `now` in seconds since 2001-01-01.
    Q_INVOKABLE QVariantMap morning(const QVariantMap& payload, double now) const;
    Q_INVOKABLE QVariantMap week(const QVariantMap& payload) const;

private:
    explicit RecapTexts(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace quenlot
