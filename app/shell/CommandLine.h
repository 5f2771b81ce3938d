#pragma once

// The program's command line: a plain launch, or one of the intents, which a running copy
// performs (a launch with nothing running starts the application and performs it there).
//   quenlot                       start (or bring the running copy forward)
//   quenlot start-focus [MINUTES] start a focus session (the settings' length without MINUTES)
//   quenlot stop-focus            stop it
//   quenlot park [TEXT...]        park a thought; without text, open the park card
//   quenlot where-was-i           "Where was I?"
//   quenlot plan-my-day           plan the day
//   quenlot open WINDOW           settings, history, onboarding, whatsNew or update
//   quenlot quenlot://WINDOW      the same, as the address the desktop hands over
//   quenlot focus-filter on|off   the Do Not Disturb filter's switch "Remind me when I drift"
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quenlot {

class DriftFocusFilter;
class ShellActions;

struct ShellCommand {
    enum class Kind { launch, startFocus, stopFocus, park, whereWasI, planMyDay, openWindow, focusFilter, openURL, help, version };
    Kind kind = Kind::launch;
    std::optional<int> minutes;
    // The thought to park; none opens the park card.
    std::optional<QString> text;
    std::string window;
    // The focus filter's switch, for `focusFilter`.
    std::optional<bool> filterSwitch = std::nullopt;
    // A "quenlot:" address the desktop asks the application to open, for `openURL`.
    std::string url = {};
    friend bool operator==(const ShellCommand&, const ShellCommand&) = default;
};

// The usage text, printed by --help and after a wrong command line.
const char* commandLineUsage();

// A command, or the reason the arguments (without the program's name) are not one.
std::variant<ShellCommand, std::string> parseCommandLine(const std::vector<std::string>& arguments);

// forwardCommand's status when the running copy ended (or another took its place) before it took
// the command: the launch looks at the lock again, and may start in its place.
inline constexpr int runningCopyEnded = -2;

// How long a launch that hands its command to the running copy waits, from its start to the
// answer: the copy may still be starting, or ending with another taking its place.
inline constexpr std::chrono::milliseconds launchWait{20000};

// A launch's deadline: when it ends, and its length as the user is told it.
struct LaunchDeadline {
    LaunchDeadline() : LaunchDeadline(launchWait) {}
    explicit LaunchDeadline(std::chrono::milliseconds length) : length(length), timer(length.count()) {}
    LaunchDeadline(std::chrono::milliseconds length, QDeadlineTimer timer) : length(length), timer(timer) {}
    // The deadline of a launch whose process was made `age` ago: the user waits from the
    // command's start, its loading included (seconds on a loaded machine), not from main(); what
    // is left is at least `shortestTry`, for one look at the bus. A process older than the whole
    // length was made by a program that ran first and then became this one (a script's `exec`),
    // or loaded for longer than the user was to wait: its length counts from now.
    static LaunchDeadline since(std::chrono::nanoseconds age, std::chrono::milliseconds length = launchWait);
    static constexpr std::chrono::milliseconds shortestTry{500};
    std::chrono::milliseconds length;
    QDeadlineTimer timer;
    // What is left of it, at least a millisecond: each call the launch makes waits no longer.
    int remainingMs() const;
};

// Runs the command in the running copy, `runningCopy` the process that holds the instance lock,
// waiting until `deadline` for it to own the bus name and answer (it may still be starting).
// Each call, to the bus daemon as to the copy, waits only for what is left of the deadline. The
// command goes only to that process: when another one holds the name, nothing is sent and `err`
// says so. `hasEnded`, where given, tells whether the running copy has let the lock go (it quits)
// or another process holds it now; it is asked while the name has no owner, the wrong one or no
// objects yet, and runningCopyEnded is returned when it says so. Prints the answer of "park" to
// `out`; returns the exit status: 0 done, 1 not reached, refused or not answered (the reason on
// `err`, and whether the command may have been carried out).
int forwardCommand(QDBusConnection bus, const ShellCommand& command, std::ostream& out, std::ostream& err,
                   std::int64_t runningCopy, const LaunchDeadline& deadline = LaunchDeadline(),
                   const std::function<bool()>& hasEnded = {});

// The session bus, on a connection of the launch's own, connected within `deadline`; none when
// the bus did not answer by then (a stopped bus daemon holds a connection's greeting for D-Bus's
// 25 seconds). The attempt then goes on on a thread of its own: the process is to end without
// waiting for it. A connection that failed is returned unconnected.
std::optional<QDBusConnection> connectSessionBus(const LaunchDeadline& deadline);

// What a command does, told when it was not carried out ("The thought was not parked") and when
// it may have been ("The thought may have been parked"); a plain launch "Nothing was done".
struct CommandEffect {
    std::string notDone;
    std::string maybeDone;
};
CommandEffect commandEffect(const ShellCommand& command);

// What a launch says when its command was not carried out for `reason`: the effect it did not
// have and why; a plain launch says the reason alone. Ends with a line break.
std::string notDoneText(const ShellCommand& command, const std::string& reason);

// What a launch says where no Quenlot runs and it cannot start one (`why`: the line a plain
// launch ends with there, without "quenlot: "): a command says it was not carried out, because
// Quenlot is not running, and then why. Ends with a line break.
std::string notRunningText(const ShellCommand& command, const std::string& why);

// What a launch says when the session bus did not answer within its deadline (`waited`) before
// the command was sent: nothing was done. Ends with a line break.
std::string silentBusText(const ShellCommand& command, std::chrono::milliseconds waited);

// What a launch says when its command was sent to the running copy (`pid`) and no answer came
// within its deadline (`waited`): the command may have been carried out. Ends with a line break.
std::string unansweredText(const ShellCommand& command, std::int64_t pid, std::chrono::milliseconds waited);

// What a launch says when its command reached the running copy but no answer came back (the
// copy ended or hung during the call, `reason`): the command may have been carried out, so
// running it again is the user's choice. Ends with a line break.
std::string lostAnswerText(const ShellCommand& command, const std::string& reason);

// What a launch says when another copy holds the lock and the session bus, the only way to
// it, is gone (`pid`: that copy's process, when known): a plain launch is refused, and a
// command was not carried out. Ends with a line break.
std::string unreachableCopyText(const ShellCommand& command, std::optional<std::int64_t> pid);

// What a launch says when the lock file (`lockFile`) is held by a process that wrote no id in
// it: no process is known to be Quenlot, so a plain launch does not start and a command is sent
// to no one. Ends with a line break.
std::string unknownHolderText(const ShellCommand& command, const std::string& lockFile);

// What a launch that holds the lock says when another program holds the bus name (`owner`: its
// process, when known): no other Quenlot runs, so a plain launch does not start, and a command
// is not given to that program. Ends with a line break.
std::string nameTakenText(const ShellCommand& command, std::optional<std::int64_t> owner);

// The process that owns the program's name on `bus`; none when no one does or it is not told
// within `timeoutMs`.
std::optional<std::int64_t> serviceNameOwner(QDBusConnection bus, int timeoutMs);

// Whether `text` is an address of this application's own scheme ("quenlot:"), the only
// kind the desktop hands to it.
bool isApplicationURL(std::string_view text);
// The window such an address names ("quenlot://history" or "quenlot:history"); none for another
// address or one that names no window.
std::optional<std::string> windowOfURL(std::string_view text);

// What a command run in this process answers, as the running copy answers a second launch:
// a text for the terminal, which tells of a failure or not.
struct CommandAnswer {
    std::string text;
    bool failed = false;
    friend bool operator==(const CommandAnswer&, const CommandAnswer&) = default;
};

// Runs the command in this process; a plain launch does nothing more. The focus filter's switch
// needs the filter; without one that command does nothing. A park answers what it came to; a
// switch answers only when it could not be saved; a focus session that did not start or stop,
// or a note not asked for, answers why.
std::optional<CommandAnswer> performCommand(ShellActions& actions, const ShellCommand& command,
                                            DriftFocusFilter* filter = nullptr);

// Writes an answer as forwardCommand writes the running copy's: a failure on `err` after
// "quenlot: ", anything else on `out`; each ends with a line break. Returns the exit status
// forwardCommand would (1 for a failure, else 0).
int printCommandAnswer(const std::optional<CommandAnswer>& answer, std::ostream& out, std::ostream& err);

} // namespace quenlot
