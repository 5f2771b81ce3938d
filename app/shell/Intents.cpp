#include "shell/Intents.h"

#include "shell/CommandLine.h"

#include "shell/FocusFilter.h"
#include "shell/MenuModel.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"

#include "ContextCore/Text.h"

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

} // namespace intents

IntentsBus::IntentsBus(ShellActions& actions, QObject* parent) : QObject(parent), actions_(actions) {}

void IntentsBus::StartFocus(int minutes) { actions_.startFocusSession(intents::focusMinutes(minutes)); }

void IntentsBus::StopFocus() { actions_.stopFocusSession(); }

QString notSavedText() {
    return QCoreApplication::translate("Intents", "Not saved: Quenlot can\u2019t write to its data folder.");
}

QString IntentsBus::ParkThought(const QString& text) {
    const auto parkable = intents::parkableText(text);
    if (!parkable) return QCoreApplication::translate("Intents", "Nothing to park.");
    if (!actions_.parkThought(parkable->toStdString())) {
        if (calledFromDBus()) sendErrorReply(QString::fromLatin1(intents::notSavedError), notSavedText());
        return notSavedText();
    }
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
