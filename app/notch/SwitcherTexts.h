#pragma once

// What the task switcher and its footer compute from their payload: the section heading, the
// rows with their texts and hover buttons in order, the trailing texts, the next-meeting line,
// the focus control and the shortcut hints. The QML views only lay these out. Exposed to QML as
// the singleton `SwitcherTexts` of the Quenlot.Notch module; the free functions below are what
// it calls, with the locale and the time given, so tests fix both.
#ifndef Q_MOC_RUN
#include "ContextCore/Date.h"
#endif

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QQmlEngine;
class QJSEngine;

namespace quenlot::cards {

// Hours and minutes with abbreviated unit names ("3 hr", "45 min", "1 hr, 5 min"), zero units
// left out, whole minutes counted down: anything under a minute (and a negative or unknown
// duration) reads "0 min". `locale` is an ICU locale name; empty for the process's default.
QString durationText(Duration seconds, const std::string& locale = {});

// A row's trailing text: "<duration> today" from a minute of focus today; else, with a date,
// how long ago it was; else nothing.
QString trailingText(std::optional<Date> lastSeen, Duration focusToday, Date now, const std::string& locale = {});

// Whole minutes from `now` to `target`, rounded up; 0 once it has passed (never "-0").
std::int64_t minutesUntil(Date target, Date now);

// "Standup in 2 min", or "Next meeting in 5 min" for a meeting without a title.
QString nextMeetingText(const QString& title, Date start, Date now);

// The running session's share done, 0 to 1: elapsed over its length (the elapsed seconds
// themselves for a session shorter than a second). A start in the future reads 0, not a
// reversed arc.
double focusProgress(Date start, Date end, Date now);

// The note between typographic quotation marks.
QString quoted(const QString& note);

// The switcher's sections for a payload as NotchQmlValues gives it:
//   heading  {text, symbol} for the current row, or null without a current task
//   current  a row or null; projects, recent: lists of rows; isEmpty: nothing to list
// A row: kind ("current", "project", "recent"), bundleID (the app icon; "" for a project's
// folder tile), title, subtitle, trailing, isLarge, isPinned, action and argument (the click on
// the row), buttons (the hover buttons in order: {label, symbol, tooltip, action, argument}).
QVariantMap switcherLayout(const QVariantMap& payload, Date now, const std::string& locale = {});

// The footer's fixed parts: focusForm ("running", "start" or "none"), startLabel, and the hints
// (parkKeys, parkText, noteKeys; empty keys mean no hint). `shortcutText` gives a shortcut
// name's display text, empty when none is recorded.
QVariantMap switcherFooter(const QVariantMap& payload, const std::function<QString(const QString&)>& shortcutText);

// The running-session control at `now`: {progress, text} ("15 min left").
QVariantMap focusControl(const QVariantMap& focus, Date now);

} // namespace quenlot::cards

namespace quenlot {

class SwitcherTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SwitcherTexts* create(QQmlEngine*, QJSEngine*) { return new SwitcherTexts; }

    // The keyboard-shortcut package's display text of the shortcut recorded under a name
    // ("Alt+Super+K"), empty when none is; installed by the program. Without it no hint shows.
    static void installShortcutTexts(std::function<QString(const QString& name)> texts);

    // Dates in seconds since 2001-01-01, as the payloads carry them.
    Q_INVOKABLE QVariantMap layout(const QVariantMap& payload, double now) const;
    Q_INVOKABLE QVariantMap footer(const QVariantMap& payload) const;
    Q_INVOKABLE QVariantMap focusControl(const QVariantMap& focus, double now) const;
    Q_INVOKABLE QString nextMeetingText(const QString& title, double start, double now) const;

private:
    explicit SwitcherTexts(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace quenlot
