#include "shell/CommandLine.h"

#include "shell/FocusFilter.h"
#include "shell/Intents.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"

#include "storage/AppSettings.h"

#include "ContextCore/Url.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <charconv>

namespace quenlot {

namespace {

std::optional<int> integer(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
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

int forwardCommand(QDBusConnection bus, const ShellCommand& command, std::ostream& out, std::ostream& err,
                   std::int64_t runningCopy, int timeoutMs, const std::function<bool()>& hasEnded) {
    const QString service = QString::fromLatin1(intents::serviceName);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The command, a thought to park among them, goes to the connection that holds the name
        // only once the bus says that connection belongs to the running copy (the process that
        // holds the lock), and is addressed to that connection itself, so that the name changing
        // hands in between cannot divert it.
        auto* daemon = bus.interface();
        const QDBusReply<QString> owner = daemon ? daemon->serviceOwner(service) : QDBusReply<QString>();
        if (!owner.isValid()) {
            // The running copy has not taken its name yet (it starts, or its bus came back), or
            // has given it up as it quits.
            if (hasEnded && hasEnded()) return runningCopyEnded;
            if (deadline.hasExpired()) {
                err << "quenlot: the running copy did not answer: nothing holds " << intents::serviceName
                    << " on the session bus\n";
                return 1;
            }
            QThread::msleep(50);
            continue;
        }
        const QDBusReply<uint> pid = daemon->servicePid(owner.value());
        if (!pid.isValid() || static_cast<std::int64_t>(pid.value()) != runningCopy) {
            // The copy read from the lock has ended, and a new one may hold both lock and name.
            if (hasEnded && hasEnded()) return runningCopyEnded;
            const std::string process = pid.isValid() ? " (process " + std::to_string(pid.value()) + ")" : "";
            err << "quenlot: Not sent: another program" << process << " holds " << intents::serviceName
                << " on the session bus, not the running Quenlot (process " << runningCopy << ")\n";
            return 1;
        }
        const QString destination = owner.value();
        const QDBusMessage reply =
            bus.call(callFor(command, destination), QDBus::Block, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        if (reply.type() == QDBusMessage::ReplyMessage) {
            if (!reply.arguments().isEmpty() && reply.arguments().front().canConvert<QString>()) {
                out << reply.arguments().front().toString().toStdString() << '\n';
            }
            return 0;
        }
        const QString name = reply.errorName();
        // The running copy answered, and its answer is a failure the user must see.
        if (name == QLatin1String(intents::notSavedError)) {
            err << "quenlot: " << reply.errorMessage().toStdString() << '\n';
            return 1;
        }
        // The call went out and its answer did not come back: the copy may have carried it out.
        if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
            name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
            err << lostAnswerText(command, reply.errorMessage().toStdString());
            return 1;
        }
        // The running copy may not have put its objects on the bus yet.
        const bool starting = name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                              name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                              name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
        if (starting && hasEnded && hasEnded()) return runningCopyEnded;
        if (!starting || deadline.hasExpired()) {
            err << "quenlot: the running copy did not answer: " << reply.errorMessage().toStdString() << '\n';
            return 1;
        }
        QThread::msleep(50);
    }
}

std::string lostAnswerText(const ShellCommand& command, const std::string& reason) {
    const std::string lost = "the running Quenlot took the command but its answer was lost (" + reason + ")";
    if (command.kind == ShellCommand::Kind::park && command.text) {
        return "quenlot: The thought may have been parked: " + lost +
               ". Look at your parked thoughts before parking it again.\n";
    }
    return "quenlot: The command may have been carried out: " + lost + ".\n";
}

std::string unreachableCopyText(const ShellCommand& command, std::optional<std::int64_t> pid) {
    using Kind = ShellCommand::Kind;
    const std::string process = pid ? " (process " + std::to_string(*pid) + ")" : std::string();
    if (command.kind == Kind::launch || command.kind == Kind::help || command.kind == Kind::version) {
        return "quenlot: Quenlot is already running for this user" + process + "; quit it before starting another\n";
    }
    if (command.kind == Kind::park && command.text) {
        return "quenlot: The thought was not parked: the running Quenlot" + process +
               " cannot be reached without the session bus\n";
    }
    return "quenlot: Nothing was done: the running Quenlot" + process + " cannot be reached without the session bus\n";
}

std::string unknownHolderText(const ShellCommand& command, const std::string& lockFile) {
    using Kind = ShellCommand::Kind;
    if (command.kind == Kind::launch || command.kind == Kind::help || command.kind == Kind::version) {
        return "quenlot: Quenlot cannot start: its lock file " + lockFile + " is held by a process it does not name\n";
    }
    return "quenlot: Not sent: the lock file " + lockFile +
           " is held by a process it does not name, so no running Quenlot is known to take the command\n";
}

std::string nameTakenText(const ShellCommand& command, std::optional<std::int64_t> owner) {
    using Kind = ShellCommand::Kind;
    const std::string program = "another program" + (owner ? " (process " + std::to_string(*owner) + ")" : std::string()) +
                                " holds " + std::string(intents::serviceName) + " on the session bus";
    if (command.kind == Kind::launch || command.kind == Kind::help || command.kind == Kind::version) {
        return "quenlot: Quenlot cannot start: " + program + "\n";
    }
    return "quenlot: Not sent: " + program + ", and no Quenlot runs to take the command\n";
}

std::optional<std::int64_t> serviceNameOwner(QDBusConnection bus) {
    auto* daemon = bus.interface();
    if (!daemon) return std::nullopt;
    const QDBusReply<uint> pid = daemon->servicePid(QString::fromLatin1(intents::serviceName));
    if (!pid.isValid()) return std::nullopt;
    return static_cast<std::int64_t>(pid.value());
}

std::optional<CommandAnswer> performCommand(ShellActions& actions, const ShellCommand& command,
                                            DriftFocusFilter* filter) {
    switch (command.kind) {
    case ShellCommand::Kind::startFocus:
        actions.startFocusSession(intents::focusMinutes(command.minutes));
        break;
    case ShellCommand::Kind::stopFocus:
        actions.stopFocusSession();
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
        actions.askResumeNoteNow();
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
