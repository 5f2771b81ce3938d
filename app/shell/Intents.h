#pragma once

// The commands other programs may run: starting and stopping a focus session, parking a
// thought, "Where was I?" and planning the day, offered on the session bus (and through it to
// the command line and the desktop entry's actions), with the application's own requests
// (opening a window) and the focus filter's switch beside them.
#include "model/FocusStart.h"
#include "storage/Store.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>

namespace quenlot {

class ShellActions;
class DriftFocusFilter;

namespace intents {

// The bus name (the bundle identifier), and where each interface lives.
inline constexpr const char* serviceName = "com.quenlot.app";
inline constexpr const char* intentsPath = "/com/quenlot/app/Intents";
inline constexpr const char* intentsInterface = "com.quenlot.app.Intents";
inline constexpr const char* applicationPath = "/com/quenlot/app";
inline constexpr const char* applicationInterface = "com.quenlot.app.Application";
inline constexpr const char* focusFilterPath = "/com/quenlot/app/FocusFilter";
inline constexpr const char* focusFilterInterface = "com.quenlot.app.FocusFilter";
// The error a park answers with when the thought did not reach the store's file.
inline constexpr const char* notSavedError = "com.quenlot.app.Error.NotSaved";
// The error a command answers with when it was not carried out (a focus session not started,
// none to stop, no note asked for), with what was not done and why.
inline constexpr const char* notDoneError = "com.quenlot.app.Error.NotDone";

inline constexpr int minFocusMinutes = 10;
inline constexpr int maxFocusMinutes = 240;
// A parked thought is as long as the notch's field allows, and no character may be huge.
inline constexpr int parkTextLimit = 140;
inline constexpr std::size_t parkByteLimit = 4096;
// How much of a text from outside is looked at, at most (UTF-16 units).
inline constexpr qsizetype parkInputLimit = 16384;

// The length asked of the model: none (the settings' length) for none or a value of 0 or less,
// else the value kept within 10 to 240 minutes.
std::optional<int> focusMinutes(std::optional<int> requested);
// What parks of a text from outside: a bounded start of it, control characters made spaces,
// format characters dropped (but the joiners), white space trimmed, cut to 140 user-perceived
// characters and 4096 bytes with runs of combining marks cut; none when nothing is left.
std::optional<QString> parkableText(const QString& text);

// What parking a text from outside came to.
enum class ParkOutcome { parked, nothingToPark, notSaved };
// Parks what parks of `text` (parkableText) through `actions`.
ParkOutcome park(ShellActions& actions, const QString& text);
// What the caller is told of a park that went through: "Parked for later." or "Nothing to park.".
QString parkedText(ParkOutcome outcome);

} // namespace intents

// The answer to a park whose thought was not saved: what kept it from the store's file.
QString notSavedText(StoreProblem problem);
// The same for the store the actions' model keeps its rows in.
QString notSavedText(const ShellActions& actions);
// The answers to a command that was not carried out: a focus session that did not start
// (`outcome`, other than started), no session to stop, no note asked for with no task in front.
QString focusNotStartedText(FocusStart outcome);
QString focusNotStoppedText();
QString noteNotAskedText();

// The three objects below are served by hand, as the tray's are: any process may call them, so
// each method names the types it takes, a call of other types is refused with InvalidArgs, and
// every call is answered.

// "com.quenlot.app.Intents": StartFocus(i), StopFocus(), ParkThought(s) -> s, WhereWasI(),
// PlanMyDay(), OpenParkPrompt(); each runs one operation and returns at once. ParkThought
// answers "Parked for later.", or "Nothing to park." for a blank text; a thought that did not
// reach the store's file is answered with the error notSavedError and notSavedText(actions).
// StartFocus, StopFocus and WhereWasI that do nothing are answered with the error notDoneError
// and why. OpenParkPrompt opens the park card, where the user types the thought.
class IntentsBus final : public QDBusVirtualObject {
public:
    explicit IntentsBus(ShellActions& actions, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    ShellActions& actions_;
};

// "com.quenlot.app.Application": what a second launch hands to the running one. Activate() (a
// plain second launch: the settings window comes forward); OpenWindow(s) of "settings",
// "history", "onboarding", "whatsNew", "update"; OpenURL(s) of the application's own scheme
// ("quenlot://history"). Another window name or address, or one that names no window, is
// refused with InvalidArgs.
class ApplicationBus final : public QDBusVirtualObject {
public:
    explicit ApplicationBus(ShellActions& actions, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    ShellActions& actions_;
};

// "com.quenlot.app.FocusFilter": the switch "Remind me when I drift" (the property
// RemindsWhenDrifting, b, which can be set), kept in the user defaults, and its
// DisplayRepresentation (s); while the desktop's do-not-disturb is on, the switch says whether
// the current task counts as declared. A switch that did not reach the settings file is
// answered with the error notSavedError and settingNotSavedText().
class FocusFilterBus final : public QDBusVirtualObject {
public:
    explicit FocusFilterBus(DriftFocusFilter& filter, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    DriftFocusFilter& filter_;
};

// Takes the bus name: one instance runs per session. False when another process holds it.
bool claimServiceName(QDBusConnection bus);
// Puts the three objects on `bus`; they must outlive their registration.
bool registerIntents(QDBusConnection bus, IntentsBus& intents, ApplicationBus& application,
                     FocusFilterBus& focusFilter);

} // namespace quenlot
