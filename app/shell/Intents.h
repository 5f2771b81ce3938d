#pragma once

// The commands other programs may run: starting and stopping a focus session, parking a
// thought, "Where was I?" and planning the day, offered on the session bus (and through it to
// the command line and the desktop entry's actions), with the application's own requests
// (opening a window) and the focus filter's switch beside them.
#include <QDBusConnection>
#include <QDBusContext>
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

} // namespace intents

// The answer to a park whose thought was not saved.
QString notSavedText();

// "com.quenlot.app.Intents": each method runs one operation and returns at once.
class IntentsBus final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quenlot.app.Intents")
public:
    explicit IntentsBus(ShellActions& actions, QObject* parent = nullptr);

public slots:
    Q_SCRIPTABLE void StartFocus(int minutes);
    Q_SCRIPTABLE void StopFocus();
    // Answers "Parked for later.", or "Nothing to park." for a blank text; a thought that did
    // not reach the store's file is answered with the error notSavedError and notSavedText().
    Q_SCRIPTABLE QString ParkThought(const QString& text);
    Q_SCRIPTABLE void WhereWasI();
    Q_SCRIPTABLE void PlanMyDay();
    // Opens the park card, where the user types the thought.
    Q_SCRIPTABLE void OpenParkPrompt();

private:
    ShellActions& actions_;
};

// "com.quenlot.app.Application": what a second launch hands to the running one.
class ApplicationBus final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quenlot.app.Application")
public:
    explicit ApplicationBus(ShellActions& actions, QObject* parent = nullptr);

public slots:
    // A plain second launch: the settings window comes forward.
    Q_SCRIPTABLE void Activate();
    // Opens one of "settings", "history", "onboarding", "whatsNew", "update"; another name is
    // refused with an invalid-arguments error.
    Q_SCRIPTABLE void OpenWindow(const QString& id);
    // An address of the application's own scheme ("quenlot://history"); another address is
    // refused with an invalid-arguments error.
    Q_SCRIPTABLE void OpenURL(const QString& url);

private:
    ShellActions& actions_;
};

// "com.quenlot.app.FocusFilter": the switch "Remind me when I drift", kept in the user
// defaults; while the desktop's do-not-disturb is on, it says whether the current task counts
// as declared.
class FocusFilterBus final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quenlot.app.FocusFilter")
    Q_PROPERTY(bool RemindsWhenDrifting READ remindsWhenDrifting WRITE setRemindsWhenDrifting)
    Q_PROPERTY(QString DisplayRepresentation READ displayRepresentation)
public:
    explicit FocusFilterBus(DriftFocusFilter& filter, QObject* parent = nullptr);

    bool remindsWhenDrifting() const;
    void setRemindsWhenDrifting(bool value);
    QString displayRepresentation() const;

private:
    DriftFocusFilter& filter_;
};

// Takes the bus name: one instance runs per session. False when another process holds it.
bool claimServiceName(QDBusConnection bus);
// Puts the three objects on `bus`; they must outlive their registration.
bool registerIntents(QDBusConnection bus, IntentsBus& intents, ApplicationBus& application,
                     FocusFilterBus& focusFilter);

} // namespace quenlot
