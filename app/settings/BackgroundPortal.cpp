#include "settings/BackgroundPortal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace quenlot {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

BackgroundPortal::BackgroundPortal(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

bool BackgroundPortal::isAvailable() const {
    return bus_.isConnected() && bus_.interface() && bus_.interface()->isServiceRegistered(portalService).value();
}

void BackgroundPortal::requestAutostart(bool enable, const QString& reason, std::function<void(Answer)> done) {
    if (done_) finish({std::nullopt, tr("The request was replaced by a newer one.")});
    done_ = std::move(done);
    if (!isAvailable()) {
        finish({std::nullopt, tr("Your desktop has no background portal to ask.")});
        return;
    }
    // The request's path is known before the call: listen there first.
    const QString token = QStringLiteral("quenlot%1").arg(++tokens_);
    QString sender = bus_.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus_.connect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));

    auto call = QDBusMessage::createMethodCall(portalService, portalPath, QStringLiteral("org.freedesktop.portal.Background"),
                                               QStringLiteral("RequestBackground"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("reason"), reason},
                                     {QStringLiteral("autostart"), enable},
                                     {QStringLiteral("dbus-activatable"), false}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request = tokens_](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The reply to a request since replaced (or left on a lost bus) is not the current one's.
        if (request != tokens_) return;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            finish({std::nullopt, reply.error().message()});
        } else if (reply.value().path() != requestPath_ && done_) {
            // An older portal chose its own path: listen there as well.
            bus_.connect(portalService, reply.value().path(), requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
            requestPath_ = reply.value().path();
        }
    });
}

void BackgroundPortal::moveToBus(const QDBusConnection& bus) {
    if (done_) finish({std::nullopt, tr("The session bus went away before your desktop answered.")});
    bus_ = bus;
}

void BackgroundPortal::onResponse(uint response, const QVariantMap& results) {
    if (!done_) return;
    if (response != 0) {
        finish({std::nullopt, response == 1 ? tr("The request was cancelled.")
                                            : tr("Your desktop did not allow Quenlot to run in the background.")});
        return;
    }
    Answer answer;
    if (results.contains(QStringLiteral("autostart"))) answer.autostart = results.value(QStringLiteral("autostart")).toBool();
    finish(answer);
}

void BackgroundPortal::finish(Answer answer) {
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
        requestPath_.clear();
    }
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(answer));
}

std::optional<std::vector<QString>> startupSettingsCommand(const std::function<QString(const QString&)>& findProgram) {
    static const std::vector<std::vector<QString>> commands{
        {QStringLiteral("gnome-session-properties")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_autostart")},
        {QStringLiteral("xfce4-session-settings")},
        {QStringLiteral("cinnamon-settings"), QStringLiteral("startup")},
        {QStringLiteral("mate-session-properties")},
        {QStringLiteral("lxqt-config-session")},
    };
    for (const auto& command : commands) {
        const QString path = findProgram(command.front());
        if (path.isEmpty()) continue;
        std::vector<QString> found{path};
        found.insert(found.end(), command.begin() + 1, command.end());
        return found;
    }
    return std::nullopt;
}

} // namespace quenlot

#include "moc_BackgroundPortal.cpp"
