#include "shell/Intents.h"

#include "shell/CommandLine.h"
#include "shell/DBusCall.h"

#include "shell/FocusFilter.h"
#include "shell/MenuModel.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"

#include "model/FocusStart.h"
#include "storage/AppSettings.h"

#include "ContextCore/Text.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <algorithm>

namespace quenlot {

namespace intents {

std::optional<int> focusMinutes(std::optional<int> requested) {
    if (!requested || *requested <= 0) return std::nullopt;
    return std::clamp(*requested, minFocusMinutes, maxFocusMinutes);
}

std::optional<QString> parkableText(const QString& text) {
    // Cut first: nothing below ever works on more than a bounded start of what came in.
    QStringView start = QStringView(text).left(parkInputLimit);
    if (!start.isEmpty() && start.back().isHighSurrogate()) start.chop(1);
    QString plain;
    plain.reserve(start.size());
    for (const char32_t c : start.toUcs4()) {
        const auto category = QChar::category(c);
        // Line breaks and other controls would break the one line the menu and the notch show;
        // format characters (direction overrides, invisible marks) would make the text read
        // other than it is. The joiners that emoji and some scripts need stay.
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            plain += QLatin1Char(' ');
        } else if (category == QChar::Other_Format && c != 0x200C && c != 0x200D) {
            continue;
        } else {
            plain += QString::fromUcs4(&c, 1);
        }
    }
    // The first 140 characters, within a byte budget and with runs of marks cut, no ellipsis;
    // never read as markup.
    const auto bounded = text::boundedText(plain.trimmed().toStdString(), parkTextLimit, parkByteLimit);
    const QString kept = QString::fromStdString(bounded).trimmed();
    if (kept.isEmpty()) return std::nullopt;
    return kept;
}

ParkOutcome park(ShellActions& actions, const QString& text) {
    const auto parkable = parkableText(text);
    if (!parkable) return ParkOutcome::nothingToPark;
    return actions.parkThought(parkable->toStdString()) ? ParkOutcome::parked : ParkOutcome::notSaved;
}

QString parkedText(ParkOutcome outcome) {
    return outcome == ParkOutcome::nothingToPark ? QCoreApplication::translate("Intents", "Nothing to park.")
                                                 : QCoreApplication::translate("Intents", "Parked for later.");
}

} // namespace intents

namespace {

// True when the call is to `interface` or names none; a call to another one (introspection
// among them) is left to Qt, which answers it.
bool isTo(const QDBusMessage& message, const char* interface) {
    return message.interface().isEmpty() || message.interface() == QLatin1String(interface);
}

// Properties of an object that has none are answered here all the same, through the same
// checks as its methods.
bool answersPropertiesOfNone(const DBusCall& call, const char* interface) {
    return call.isToProperties() && call.answerProperties(QString::fromLatin1(interface), [] { return QVariantMap(); });
}

} // namespace

IntentsBus::IntentsBus(ShellActions& actions, QObject* parent) : QDBusVirtualObject(parent), actions_(actions) {}

QString IntentsBus::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="com.quenlot.app.Intents">
  <method name="StartFocus"><arg name="minutes" type="i" direction="in"/></method>
  <method name="StopFocus"/>
  <method name="ParkThought"><arg name="text" type="s" direction="in"/><arg type="s" direction="out"/></method>
  <method name="WhereWasI"/>
  <method name="PlanMyDay"/>
  <method name="OpenParkPrompt"/>
</interface>
)xml");
}

bool IntentsBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const DBusCall call(message, connection);
    if (answersPropertiesOfNone(call, intents::intentsInterface)) return true;
    if (!isTo(message, intents::intentsInterface)) return false;
    const QString& member = call.member();
    const auto none = QLatin1StringView("");
    // Runs one operation that takes nothing.
    const auto run = [&](auto operation) {
        return call.expect(none, [&] {
            operation();
            return call.reply();
        });
    };
    const auto notDone = [&](const QString& text) {
        return call.refuse(QString::fromLatin1(intents::notDoneError), text);
    };
    if (member == QLatin1String("StartFocus")) {
        return call.expect(QLatin1StringView("i"), [&] {
            const auto outcome = actions_.startFocusSession(intents::focusMinutes(call.arguments()[0].toInt()));
            return outcome == FocusStart::started ? call.reply() : notDone(focusNotStartedText(outcome));
        });
    }
    if (member == QLatin1String("StopFocus")) {
        return call.expect(none, [&] {
            return actions_.stopFocusSession() ? call.reply() : notDone(focusNotStoppedText());
        });
    }
    if (member == QLatin1String("ParkThought")) {
        return call.expect(QLatin1StringView("s"), [&] {
            const auto outcome = intents::park(actions_, call.arguments()[0].toString());
            if (outcome == intents::ParkOutcome::notSaved) {
                return call.refuse(QString::fromLatin1(intents::notSavedError), notSavedText(actions_));
            }
            return call.reply({intents::parkedText(outcome)});
        }, DBusCall::Texts::cutByTheMethod);
    }
    if (member == QLatin1String("WhereWasI")) {
        return call.expect(none, [&] {
            return actions_.askResumeNoteNow() ? call.reply() : notDone(noteNotAskedText());
        });
    }
    if (member == QLatin1String("PlanMyDay")) return run([&] { actions_.showDayPlan(); });
    if (member == QLatin1String("OpenParkPrompt")) return run([&] { actions_.openParkPrompt(); });
    return call.refuse(DBusCall::unknownMethod, member);
}

QString notSavedText(StoreProblem problem) {
    return QCoreApplication::translate("Intents", "Not saved: %1")
        .arg(QCoreApplication::translate("Intents", problemText(problem)));
}

QString notSavedText(const ShellActions& actions) { return notSavedText(actions.storeProblem()); }

namespace {

// What a command of `kind` did not do, and why: said as the command line says it of the commands
// it could not hand over.
QString answerNotDone(ShellCommand::Kind kind, const char* why) {
    ShellCommand command;
    command.kind = kind;
    return QString::fromStdString(commandEffect(command).notDone) + QStringLiteral(": ") + QString::fromUtf8(why);
}

} // namespace

QString focusNotStartedText(FocusStart outcome) {
    switch (outcome) {
    case FocusStart::alreadyRunning:
        return answerNotDone(ShellCommand::Kind::startFocus, "one is running already");
    case FocusStart::noTask:
        // As the island says it.
        return answerNotDone(ShellCommand::Kind::startFocus, "open what you want to work on first");
    case FocusStart::meetingTooClose:
        return answerNotDone(ShellCommand::Kind::startFocus, "your next meeting is too close");
    case FocusStart::started:
        break;
    }
    return {};
}

QString focusNotStoppedText() { return answerNotDone(ShellCommand::Kind::stopFocus, "none is running"); }

QString noteNotAskedText() {
    return answerNotDone(ShellCommand::Kind::whereWasI, "no window Quenlot follows is in front");
}

ApplicationBus::ApplicationBus(ShellActions& actions, QObject* parent) : QDBusVirtualObject(parent), actions_(actions) {}

QString ApplicationBus::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="com.quenlot.app.Application">
  <method name="Activate"/>
  <method name="OpenWindow"><arg name="id" type="s" direction="in"/></method>
  <method name="OpenURL"><arg name="url" type="s" direction="in"/></method>
</interface>
)xml");
}

bool ApplicationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const DBusCall call(message, connection);
    if (answersPropertiesOfNone(call, intents::applicationInterface)) return true;
    if (!isTo(message, intents::applicationInterface)) return false;
    const QString& member = call.member();
    if (member == QLatin1String("Activate")) {
        return call.expect(QLatin1StringView(""), [&] {
            actions_.openWindow(windowID::settings);
            return call.reply();
        });
    }
    if (member == QLatin1String("OpenWindow")) {
        return call.expect(QLatin1StringView("s"), [&] {
            const QString id = call.arguments()[0].toString();
            const auto name = id.toStdString();
            if (!ShellWindows::title(name)) {
                return call.refuseArguments(QStringLiteral("No window is named %1").arg(DBusCall::quoted(id)));
            }
            actions_.openWindow(name);
            return call.reply();
        });
    }
    if (member == QLatin1String("OpenURL")) {
        return call.expect(QLatin1StringView("s"), [&] {
            const auto text = call.arguments()[0].toString().toStdString();
            if (!isApplicationURL(text)) return call.refuseArguments(QStringLiteral("Not a quenlot: address"));
            if (!windowOfURL(text)) {
                return call.refuseArguments(
                    QStringLiteral("No window is named by %1").arg(DBusCall::quoted(call.arguments()[0].toString())));
            }
            actions_.openURL(text);
            return call.reply();
        });
    }
    return call.refuse(DBusCall::unknownMethod, member);
}

FocusFilterBus::FocusFilterBus(DriftFocusFilter& filter, QObject* parent)
    : QDBusVirtualObject(parent), filter_(filter) {}

QString FocusFilterBus::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="com.quenlot.app.FocusFilter">
  <property name="RemindsWhenDrifting" type="b" access="readwrite"/>
  <property name="DisplayRepresentation" type="s" access="read"/>
</interface>
)xml");
}

bool FocusFilterBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const DBusCall call(message, connection);
    if (!call.isToProperties()) {
        if (!isTo(message, intents::focusFilterInterface)) return false;
        return call.refuse(DBusCall::unknownMethod, call.member());
    }
    const QString interface = QString::fromLatin1(intents::focusFilterInterface);
    const auto remind = QStringLiteral("RemindsWhenDrifting");
    if (call.member() == QLatin1String("Set")) {
        return call.expect(QLatin1StringView("ssv"), [&] {
            const QVariantList& args = call.arguments();
            const QString name = args[1].toString();
            if (args[0].toString() == interface && name == QLatin1String("DisplayRepresentation")) {
                return call.refuse(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), name);
            }
            if (args[0].toString() != interface || name != remind) {
                return call.refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), DBusCall::quoted(name));
            }
            // A switch takes a boolean, not whatever Qt could turn into one ("no" would be on).
            const QVariant value = args[2].value<QDBusVariant>().variant();
            if (value.metaType() != QMetaType::fromType<bool>()) {
                return call.refuseArguments(QStringLiteral("RemindsWhenDrifting takes a boolean"));
            }
            if (const auto written = filter_.switchTo(value.toBool()); !written.saved()) {
                return call.refuse(QString::fromLatin1(intents::notSavedError), settingNotSavedText(*written.failure));
            }
            return call.reply();
        });
    }
    return call.answerProperties(interface, [this, &remind] {
        return QVariantMap{{remind, filter_.switchValue()},
                           {QStringLiteral("DisplayRepresentation"), filter_.displayRepresentation()}};
    });
}

bool claimServiceName(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    const auto reply = bus.interface()->registerService(QString::fromLatin1(intents::serviceName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool registerIntents(QDBusConnection bus, IntentsBus& intentsBus, ApplicationBus& application,
                     FocusFilterBus& focusFilter) {
    return bus.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &intentsBus, QDBusConnection::SingleNode) &&
           bus.registerVirtualObject(QString::fromLatin1(intents::applicationPath), &application, QDBusConnection::SingleNode) &&
           bus.registerVirtualObject(QString::fromLatin1(intents::focusFilterPath), &focusFilter, QDBusConnection::SingleNode);
}

} // namespace quenlot
