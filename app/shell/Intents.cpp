#include "shell/Intents.h"

#include "shell/CommandLine.h"

#include "shell/FocusFilter.h"
#include "shell/MenuModel.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include <algorithm>

namespace quenlot {

namespace intents {

std::optional<int> focusMinutes(std::optional<int> requested) {
    if (!requested || *requested <= 0) return std::nullopt;
    return std::clamp(*requested, minFocusMinutes, maxFocusMinutes);
}

std::optional<QString> parkableText(const QString& text) {
    QString plain = text;
    // Line breaks and other control characters would break the one line the menu and the
    // notch show; the text is otherwise kept as written, never read as markup.
    for (auto& c : plain) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    plain = plain.trimmed();
    if (plain.isEmpty()) return std::nullopt;
    // Cut on a character boundary: the first 140, no ellipsis.
    const QString cut = shorten(plain, parkTextLimit, parkTextLimit, 0);
    if (cut.size() != plain.size()) return cut.chopped(1).trimmed();
    return plain;
}

} // namespace intents

IntentsBus::IntentsBus(ShellActions& actions, QObject* parent) : QObject(parent), actions_(actions) {}

void IntentsBus::StartFocus(int minutes) { actions_.startFocusSession(intents::focusMinutes(minutes)); }

void IntentsBus::StopFocus() { actions_.stopFocusSession(); }

QString IntentsBus::ParkThought(const QString& text) {
    const auto parkable = intents::parkableText(text);
    if (!parkable) return QCoreApplication::translate("Intents", "Nothing to park.");
    actions_.parkThought(parkable->toStdString());
    return QCoreApplication::translate("Intents", "Parked for later.");
}

void IntentsBus::WhereWasI() { actions_.askResumeNoteNow(); }

void IntentsBus::PlanMyDay() { actions_.showDayPlan(); }

void IntentsBus::OpenParkPrompt() { actions_.openParkPrompt(); }

ApplicationBus::ApplicationBus(ShellActions& actions, QObject* parent) : QObject(parent), actions_(actions) {}

void ApplicationBus::Activate() { actions_.openWindow(windowID::settings); }

void ApplicationBus::OpenURL(const QString& url) {
    const auto text = url.toStdString();
    if (!isApplicationURL(text)) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a quenlot: address"));
        return;
    }
    actions_.openURL(text);
}

void ApplicationBus::OpenWindow(const QString& id) {
    const auto name = id.toStdString();
    if (!ShellWindows::title(name)) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No window is named %1").arg(id));
        return;
    }
    actions_.openWindow(name);
}

FocusFilterBus::FocusFilterBus(DriftFocusFilter& filter, QObject* parent) : QObject(parent), filter_(filter) {}

bool FocusFilterBus::remindsWhenDrifting() const { return filter_.switchValue(); }

void FocusFilterBus::setRemindsWhenDrifting(bool value) { filter_.setSwitchValue(value); }

QString FocusFilterBus::displayRepresentation() const { return filter_.displayRepresentation(); }

bool claimServiceName(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    const auto reply = bus.interface()->registerService(QString::fromLatin1(intents::serviceName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool registerIntents(QDBusConnection bus, IntentsBus& intentsBus, ApplicationBus& application,
                     FocusFilterBus& focusFilter) {
    const auto exported = QDBusConnection::ExportScriptableSlots;
    return bus.registerObject(QString::fromLatin1(intents::intentsPath), &intentsBus, exported) &&
           bus.registerObject(QString::fromLatin1(intents::applicationPath), &application, exported) &&
           bus.registerObject(QString::fromLatin1(intents::focusFilterPath), &focusFilter,
                              QDBusConnection::ExportAllProperties);
}

} // namespace quenlot
