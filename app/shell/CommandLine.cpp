#include "shell/CommandLine.h"

#include "shell/FocusFilter.h"
#include "shell/Intents.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"

#include "model/FocusStart.h"
#include "storage/AppSettings.h"

#include "ContextCore/Url.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace quenlot {

namespace {

std::optional<int> integer(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

// A question to the bus daemon itself, about `argument` (a name).
QDBusMessage busDaemonQuestion(const char* method, const QString& argument) {
    const QString daemon = QStringLiteral("org.freedesktop.DBus");
    auto question = QDBusMessage::createMethodCall(daemon, QStringLiteral("/org/freedesktop/DBus"), daemon,
                                                   QString::fromLatin1(method));
    question << argument;
    return question;
}

// The call that carries `command` to `service`, a bus name of the running copy.
QDBusMessage callFor(const ShellCommand& command, const QString& service) {
    const auto intentsCall = [&](const char* method) {
        return QDBusMessage::createMethodCall(service, QString::fromLatin1(intents::intentsPath),
                                              QString::fromLatin1(intents::intentsInterface),
                                              QString::fromLatin1(method));
    };
    const auto applicationCall = [&](const char* method) {
        return QDBusMessage::createMethodCall(service, QString::fromLatin1(intents::applicationPath),
                                              QString::fromLatin1(intents::applicationInterface),
                                              QString::fromLatin1(method));
    };
    switch (command.kind) {
    case ShellCommand::Kind::startFocus:
        return intentsCall("StartFocus") << command.minutes.value_or(0);
    case ShellCommand::Kind::stopFocus:
        return intentsCall("StopFocus");
    case ShellCommand::Kind::park:
        if (!command.text) return intentsCall("OpenParkPrompt");
        return intentsCall("ParkThought") << *command.text;
    case ShellCommand::Kind::whereWasI:
        return intentsCall("WhereWasI");
    case ShellCommand::Kind::planMyDay:
        return intentsCall("PlanMyDay");
    case ShellCommand::Kind::openWindow:
        return applicationCall("OpenWindow") << QString::fromStdString(command.window);
    case ShellCommand::Kind::openURL:
        return applicationCall("OpenURL") << QString::fromStdString(command.url);
    case ShellCommand::Kind::focusFilter:
        return QDBusMessage::createMethodCall(service, QString::fromLatin1(intents::focusFilterPath),
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"))
               << QString::fromLatin1(intents::focusFilterInterface) << QStringLiteral("RemindsWhenDrifting")
               << QVariant::fromValue(QDBusVariant(command.filterSwitch.value_or(false)));
    case ShellCommand::Kind::launch:
    case ShellCommand::Kind::help:
    case ShellCommand::Kind::version:
        break;
    }
    return applicationCall("Activate");
}

} // namespace

const char* commandLineUsage() {
    return "usage: quenlot [COMMAND]\n"
           "Runs Quenlot on the current X display; with a command, the running copy performs it.\n"
           "  start-focus [MINUTES]  start a focus session (10 to 240 minutes; the default length without)\n"
           "  stop-focus             stop the focus session\n"
           "  park [TEXT...]         park a thought; without text, open the park card\n"
           "  where-was-i            write where you were\n"
           "  plan-my-day            plan the day\n"
           "  open WINDOW            open settings, history, onboarding, whatsNew or update\n"
           "  focus-filter on|off    remind me when I drift while Do Not Disturb is on, or not\n"
           "  quenlot://WINDOW       open a window by its address\n"
           "  --version              print the version\n";
}

std::variant<ShellCommand, std::string> parseCommandLine(const std::vector<std::string>& arguments) {
    ShellCommand command;
    if (arguments.empty()) return command;
    const std::string& verb = arguments.front();
    const auto rest = arguments.size() - 1;
    const auto none = [&](ShellCommand::Kind kind) -> std::variant<ShellCommand, std::string> {
        if (rest != 0) return verb + " takes no arguments";
        command.kind = kind;
        return command;
    };
    if (verb == "-h" || verb == "--help") return none(ShellCommand::Kind::help);
    if (verb == "--version") return none(ShellCommand::Kind::version);
    if (verb == "stop-focus") return none(ShellCommand::Kind::stopFocus);
    if (verb == "where-was-i") return none(ShellCommand::Kind::whereWasI);
    if (verb == "plan-my-day") return none(ShellCommand::Kind::planMyDay);
    if (verb == "start-focus") {
        command.kind = ShellCommand::Kind::startFocus;
        if (rest > 1) return std::string("start-focus takes at most one number of minutes");
        if (rest == 1) {
            command.minutes = integer(arguments[1]);
            if (!command.minutes) return "not a number of minutes: " + arguments[1];
        }
        return command;
    }
    if (verb == "park") {
        command.kind = ShellCommand::Kind::park;
        if (rest > 0) {
            QStringList words;
            for (std::size_t i = 1; i < arguments.size(); ++i) words << QString::fromStdString(arguments[i]);
            command.text = words.join(QLatin1Char(' '));
        }
        return command;
    }
    if (verb == "focus-filter") {
        if (rest != 1 || (arguments[1] != "on" && arguments[1] != "off")) {
            return std::string("focus-filter takes on or off");
        }
        command.kind = ShellCommand::Kind::focusFilter;
        command.filterSwitch = arguments[1] == "on";
        return command;
    }
    if (isApplicationURL(verb)) {
        if (rest != 0) return std::string("an address takes no further arguments");
        if (!windowOfURL(verb)) return "no window is named by " + verb;
        command.kind = ShellCommand::Kind::openURL;
        command.url = verb;
        return command;
    }
    if (verb == "open") {
        if (rest != 1) return std::string("open takes one window: settings, history, onboarding, whatsNew or update");
        if (!ShellWindows::title(arguments[1])) return "no window is named " + arguments[1];
        command.kind = ShellCommand::Kind::openWindow;
        command.window = arguments[1];
        return command;
    }
    return "unknown command: " + verb;
}

bool isApplicationURL(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url || !url->components().scheme) return false;
    return QString::fromStdString(*url->components().scheme).compare(QLatin1String("quenlot"), Qt::CaseInsensitive) == 0;
}

std::optional<std::string> windowOfURL(std::string_view text) {
    if (!isApplicationURL(text)) return std::nullopt;
    const auto url = Url::parse(text);
    // "quenlot://history" names its window as the host; "quenlot:history" as the path.
    auto name = url->host().value_or(url->path());
    if (!ShellWindows::title(name)) return std::nullopt;
    return name;
}

LaunchDeadline LaunchDeadline::since(std::chrono::nanoseconds age, std::chrono::milliseconds length) {
    if (age < std::chrono::nanoseconds::zero() || age >= length) return LaunchDeadline(length);
    QDeadlineTimer timer;
    timer.setPreciseRemainingTime(0, std::max<std::chrono::nanoseconds>(length - age, shortestTry).count());
    return LaunchDeadline(length, timer);
}

int LaunchDeadline::remainingMs() const {
    return static_cast<int>(std::clamp<qint64>(timer.remainingTime(), 1, std::numeric_limits<int>::max()));
}

int forwardCommand(QDBusConnection bus, const ShellCommand& command, std::ostream& out, std::ostream& err,
                   std::int64_t runningCopy, const LaunchDeadline& deadline, const std::function<bool()>& hasEnded) {
    const QString service = QString::fromLatin1(intents::serviceName);
    // A question to the bus daemon, waiting no longer than the launch has left.
    const auto askBus = [&](const char* method, const QString& argument) {
        return bus.call(busDaemonQuestion(method, argument), QDBus::Block, deadline.remainingMs());
    };
    // The daemon's own silence: its answer did not come within what was left, or the bus went.
    const auto unanswered = [](const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage &&
               (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
    };
    const auto gone = [](const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage &&
               reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    };
    for (;;) {
        // The command, a thought to park among them, goes to the connection that holds the name
        // only once the bus says that connection belongs to the running copy (the process that
        // holds the lock), and is addressed to that connection itself, so that the name changing
        // hands in between cannot divert it.
        const QDBusMessage owner = askBus("GetNameOwner", service);
        if (unanswered(owner)) {
            err << silentBusText(command, deadline.length);
            return 1;
        }
        if (gone(owner)) {
            err << unreachableCopyText(command, runningCopy);
            return 1;
        }
        if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()) {
            // The running copy has not taken its name yet (it starts, or its bus came back), or
            // has given it up as it quits.
            if (hasEnded && hasEnded()) return runningCopyEnded;
            if (deadline.timer.hasExpired()) {
                err << notDoneText(command, "the running Quenlot (process " + std::to_string(runningCopy) +
                                                ") did not answer: nothing holds " + intents::serviceName +
                                                " on the session bus");
                return 1;
            }
            QThread::msleep(50);
            continue;
        }
        const QString destination = owner.arguments().front().toString();
        const QDBusMessage pidReply = askBus("GetConnectionUnixProcessID", destination);
        if (unanswered(pidReply)) {
            err << silentBusText(command, deadline.length);
            return 1;
        }
        const bool pidKnown = pidReply.type() == QDBusMessage::ReplyMessage && !pidReply.arguments().isEmpty();
        const auto pid = pidKnown ? static_cast<std::int64_t>(pidReply.arguments().front().toUInt()) : 0;
        if (!pidKnown || pid != runningCopy) {
            // The copy read from the lock has ended, and a new one may hold both lock and name.
            if (hasEnded && hasEnded()) return runningCopyEnded;
            const std::string process = pidKnown ? " (process " + std::to_string(pid) + ")" : "";
            err << notDoneText(command, "another program" + process + " holds " + intents::serviceName +
                                            " on the session bus, not the running Quenlot (process " +
                                            std::to_string(runningCopy) + ")");
            return 1;
        }
        const int wait = deadline.remainingMs();
        QElapsedTimer waited;
        waited.start();
        const QDBusMessage reply = bus.call(callFor(command, destination), QDBus::Block, wait);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            if (!reply.arguments().isEmpty() && reply.arguments().front().canConvert<QString>()) {
                out << reply.arguments().front().toString().toStdString() << '\n';
            }
            return 0;
        }
        const QString name = reply.errorName();
        // The running copy answered that it did not carry the command out, and why.
        if (name == QLatin1String(intents::notSavedError) || name == QLatin1String(intents::notDoneError)) {
            err << "quenlot: " << reply.errorMessage().toStdString() << '\n';
            return 1;
        }
        // The call went out and no answer came before the deadline: the copy, or the bus, may
        // be stopped or slow, and may yet carry it out.
        // (The wait's timer is a coarse one, which may end it up to a twentieth early.)
        if (unanswered(reply) && waited.elapsed() >= wait - wait / 16 - 5) {
            err << unansweredText(command, runningCopy, deadline.length);
            return 1;
        }
        // The call went out and its answer did not come back: the copy may have carried it out.
        if (unanswered(reply) || gone(reply)) {
            err << lostAnswerText(command, reply.errorMessage().toStdString());
            return 1;
        }
        // The running copy may not have put its objects on the bus yet.
        const bool starting = name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                              name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                              name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
        if (starting && hasEnded && hasEnded()) return runningCopyEnded;
        if (!starting) {
            err << notDoneText(command, "the running Quenlot refused it: " + reply.errorMessage().toStdString());
            return 1;
        }
        if (deadline.timer.hasExpired()) {
            err << notDoneText(command, "the running Quenlot (process " + std::to_string(runningCopy) +
                                            ") did not answer: " + reply.errorMessage().toStdString());
            return 1;
        }
        QThread::msleep(50);
    }
}

std::optional<QDBusConnection> connectSessionBus(const LaunchDeadline& deadline) {
    // The attempt outlives this call when the bus is silent: what it shares with it is its own.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<QDBusConnection> connection;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        auto connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("quenlot-launch"));
        const std::lock_guard lock(attempt->mutex);
        attempt->connection.emplace(std::move(connection));
        attempt->done.notify_one();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->done.wait_for(lock, std::chrono::milliseconds(deadline.remainingMs()),
                                [&] { return attempt->connection.has_value(); }))
        return std::nullopt;
    return attempt->connection;
}

namespace {

std::string seconds(std::chrono::milliseconds length) {
    const auto whole = std::chrono::ceil<std::chrono::seconds>(length).count();
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

} // namespace

CommandEffect commandEffect(const ShellCommand& command) {
    using Kind = ShellCommand::Kind;
    switch (command.kind) {
    case Kind::startFocus:
        return {"No focus session was started", "A focus session may have been started"};
    case Kind::stopFocus:
        return {"No focus session was stopped", "The focus session may have been stopped"};
    case Kind::park:
        if (command.text) return {"The thought was not parked", "The thought may have been parked"};
        return {"The park card was not opened", "The park card may have been opened"};
    case Kind::whereWasI:
        return {"No note was asked for", "A note may have been asked for"};
    case Kind::planMyDay:
        return {"The day plan was not shown", "The day plan may have been shown"};
    case Kind::openWindow:
    case Kind::openURL: {
        const auto id = command.kind == Kind::openWindow ? command.window : windowOfURL(command.url).value_or("");
        const auto title = ShellWindows::title(id);
        const std::string window = title ? "The " + title->toStdString() + " window" : std::string("The window");
        return {window + " was not opened", window + " may have been opened"};
    }
    case Kind::focusFilter: {
        const std::string to = command.filterSwitch.value_or(false) ? "on" : "off";
        return {"\u201cRemind me when I drift\u201d was not switched " + to,
                "\u201cRemind me when I drift\u201d may have been switched " + to};
    }
    case Kind::launch:
    case Kind::help:
    case Kind::version:
        break;
    }
    return {"Nothing was done", "The command may have been carried out"};
}

namespace {

bool isPlainLaunch(const ShellCommand& command) {
    using Kind = ShellCommand::Kind;
    return command.kind == Kind::launch || command.kind == Kind::help || command.kind == Kind::version;
}

} // namespace

std::string notDoneText(const ShellCommand& command, const std::string& reason) {
    if (isPlainLaunch(command)) return "quenlot: " + reason + "\n";
    return "quenlot: " + commandEffect(command).notDone + ": " + reason + "\n";
}

std::string notRunningText(const ShellCommand& command, const std::string& why) {
    if (isPlainLaunch(command)) return "quenlot: " + why + "\n";
    return "quenlot: " + commandEffect(command).notDone + ": Quenlot is not running, and this shell cannot start it\n" +
           "quenlot: " + why + "\n";
}

std::string silentBusText(const ShellCommand& command, std::chrono::milliseconds waited) {
    return "quenlot: " + commandEffect(command).notDone + ": the session bus did not answer within " + seconds(waited) +
           "\n";
}

namespace {

// A thought may be parked twice: the user is told to look first.
std::string lookFirst(const ShellCommand& command) {
    return command.kind == ShellCommand::Kind::park && command.text
               ? ". Look at your parked thoughts before parking it again.\n"
               : ".\n";
}

} // namespace

std::string unansweredText(const ShellCommand& command, std::int64_t pid, std::chrono::milliseconds waited) {
    const bool thought = command.kind == ShellCommand::Kind::park && command.text;
    return "quenlot: " + commandEffect(command).maybeDone + ": " + (thought ? "it" : "the command") +
           " was sent to the running Quenlot (process " + std::to_string(pid) + "), and no answer came within " +
           seconds(waited) + lookFirst(command);
}

std::string lostAnswerText(const ShellCommand& command, const std::string& reason) {
    return "quenlot: " + commandEffect(command).maybeDone +
           ": the running Quenlot took the command but its answer was lost (" + reason + ")" + lookFirst(command);
}

std::string unreachableCopyText(const ShellCommand& command, std::optional<std::int64_t> pid) {
    const std::string process = pid ? " (process " + std::to_string(*pid) + ")" : std::string();
    if (isPlainLaunch(command)) {
        return "quenlot: Quenlot is already running for this user" + process + "; quit it before starting another\n";
    }
    return notDoneText(command, "the running Quenlot" + process + " cannot be reached without the session bus");
}

std::string unknownHolderText(const ShellCommand& command, const std::string& lockFile) {
    if (isPlainLaunch(command)) {
        return "quenlot: Quenlot cannot start: its lock file " + lockFile + " is held by a process it does not name\n";
    }
    return notDoneText(command, "the lock file " + lockFile +
                                    " is held by a process it does not name, so no running Quenlot is known to take "
                                    "the command");
}

std::string nameTakenText(const ShellCommand& command, std::optional<std::int64_t> owner) {
    const std::string program = "another program" + (owner ? " (process " + std::to_string(*owner) + ")" : std::string()) +
                                " holds " + std::string(intents::serviceName) + " on the session bus";
    if (isPlainLaunch(command)) return "quenlot: Quenlot cannot start: " + program + "\n";
    return notDoneText(command, program + ", and no Quenlot runs to take the command");
}

std::optional<std::int64_t> serviceNameOwner(QDBusConnection bus, int timeoutMs) {
    const auto question = busDaemonQuestion("GetConnectionUnixProcessID", QString::fromLatin1(intents::serviceName));
    const QDBusMessage pid = bus.call(question, QDBus::Block, std::max(1, timeoutMs));
    if (pid.type() != QDBusMessage::ReplyMessage || pid.arguments().isEmpty()) return std::nullopt;
    return static_cast<std::int64_t>(pid.arguments().front().toUInt());
}

std::optional<CommandAnswer> performCommand(ShellActions& actions, const ShellCommand& command,
                                            DriftFocusFilter* filter) {
    switch (command.kind) {
    case ShellCommand::Kind::startFocus:
        if (const auto outcome = actions.startFocusSession(intents::focusMinutes(command.minutes));
            outcome != FocusStart::started) {
            return CommandAnswer{focusNotStartedText(outcome).toStdString(), true};
        }
        break;
    case ShellCommand::Kind::stopFocus:
        if (!actions.stopFocusSession()) return CommandAnswer{focusNotStoppedText().toStdString(), true};
        break;
    case ShellCommand::Kind::park:
        if (!command.text) {
            actions.openParkPrompt();
            break;
        }
        // Told as a second launch is told: the first launch has the same terminal to tell.
        if (const auto outcome = intents::park(actions, *command.text); outcome == intents::ParkOutcome::notSaved) {
            return CommandAnswer{notSavedText(actions).toStdString(), true};
        } else {
            return CommandAnswer{intents::parkedText(outcome).toStdString()};
        }
    case ShellCommand::Kind::whereWasI:
        if (!actions.askResumeNoteNow()) return CommandAnswer{noteNotAskedText().toStdString(), true};
        break;
    case ShellCommand::Kind::planMyDay:
        actions.showDayPlan();
        break;
    case ShellCommand::Kind::openWindow:
        actions.openWindow(command.window);
        break;
    case ShellCommand::Kind::openURL:
        actions.openURL(command.url);
        break;
    case ShellCommand::Kind::focusFilter:
        if (!filter || !command.filterSwitch) break;
        // A switch that will be off again at the next start must not be told as done.
        if (const auto written = filter->switchTo(*command.filterSwitch); !written.saved())
            return CommandAnswer{settingNotSavedText(*written.failure).toStdString(), true};
        break;
    case ShellCommand::Kind::launch:
    case ShellCommand::Kind::help:
    case ShellCommand::Kind::version:
        break;
    }
    return std::nullopt;
}

int printCommandAnswer(const std::optional<CommandAnswer>& answer, std::ostream& out, std::ostream& err) {
    if (!answer) return 0;
    if (answer->failed) {
        err << "quenlot: " << answer->text << '\n';
        return 1;
    }
    // The first launch goes on running with this stream open: the line must not wait in a buffer.
    out << answer->text << '\n' << std::flush;
    return 0;
}

} // namespace quenlot
