#include "settings/AboutPaneModel.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QUrl>

#include <cmath>

namespace quenlot {

UpdateStatus updateStatus(const QString& phase, const QString& pendingVersion, std::optional<Date> lastCheck, Date now) {
    using Kind = UpdateStatus::Kind;
    if (phase == u"failed") return {Kind::text, QObject::tr("Couldn’t check for updates. Try again later.")};
    if (phase == u"checking") return {Kind::checking, QObject::tr("Checking for updates…")};
    if (phase == u"upToDate") return {Kind::upToDate, QObject::tr("Quenlot is up to date")};
    if (!pendingVersion.isEmpty()) return {Kind::text, QObject::tr("Version %1 is available").arg(pendingVersion)};
    if (lastCheck) return {Kind::text, QObject::tr("Checked %1").arg(relativeDateText(*lastCheck, now))};
    return {};
}

QString relativeDateText(Date date, Date now) {
    const double seconds = std::max(0.0, now.seconds - date.seconds);
    const auto count = [](double value, double unit) { return static_cast<int>(std::floor(value / unit)); };
    if (seconds < 60) return QObject::tr("just now");
    if (seconds < 3600) return QObject::tr("%n minute(s) ago", nullptr, count(seconds, 60));
    if (seconds < 86400) return QObject::tr("%n hour(s) ago", nullptr, count(seconds, 3600));
    if (seconds < 2 * 86400) return QObject::tr("yesterday");
    if (seconds < 7 * 86400) return QObject::tr("%n day(s) ago", nullptr, count(seconds, 86400));
    if (seconds < 14 * 86400) return QObject::tr("last week");
    if (seconds < 30 * 86400) return QObject::tr("%n week(s) ago", nullptr, count(seconds, 7 * 86400));
    if (seconds < 60 * 86400) return QObject::tr("last month");
    if (seconds < 365 * 86400) return QObject::tr("%n month(s) ago", nullptr, count(seconds, 30 * 86400));
    if (seconds < 2 * 365 * 86400) return QObject::tr("last year");
    return QObject::tr("%n year(s) ago", nullptr, count(seconds, 365 * 86400));
}

AboutPaneModel::AboutPaneModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), updater_(services_.updater) {
    if (!updater_) return;
    // Every property the status reads refreshes it when it changes.
    const QMetaObject* meta = updater_->metaObject();
    const int refresh = metaObject()->indexOfSignal("updaterChanged()");
    for (const char* name : {"isRunning", "phase", "pendingVersion", "lastCheckDate"}) {
        const int index = meta->indexOfProperty(name);
        if (index < 0) continue;
        const QMetaProperty property = meta->property(index);
        if (property.hasNotifySignal()) {
            QObject::connect(updater_, property.notifySignal(), this, metaObject()->method(refresh));
        }
    }
}

bool AboutPaneModel::updaterRunning() const { return updater_ && updater_->property("isRunning").toBool(); }

UpdateStatus AboutPaneModel::status() const {
    if (!updaterRunning()) return {};
    const QVariant phase = updater_->property("phase");
    const QVariant pending = updater_->property("pendingVersion");
    const QDateTime lastCheck = updater_->property("lastCheckDate").toDateTime();
    std::optional<Date> last;
    if (lastCheck.isValid()) last = Date::fromUnix(static_cast<double>(lastCheck.toMSecsSinceEpoch()) / 1000.0);
    const Date now = services_.now ? services_.now() : Date::fromUnix(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    return updateStatus(phase.toString(), pending.toString(), last, now);
}

QString AboutPaneModel::updateStatusKind() const {
    switch (status().kind) {
    case UpdateStatus::Kind::none: return QStringLiteral("none");
    case UpdateStatus::Kind::text: return QStringLiteral("text");
    case UpdateStatus::Kind::checking: return QStringLiteral("checking");
    case UpdateStatus::Kind::upToDate: return QStringLiteral("upToDate");
    }
    return QStringLiteral("none");
}

QString AboutPaneModel::updateStatusText() const { return status().text; }

QString AboutPaneModel::websiteURL() const {
    return services_.websiteURL ? services_.websiteURL(QString()).value_or(QString()) : QString();
}

QString AboutPaneModel::privacyURL() const {
    return services_.websiteURL ? services_.websiteURL(QStringLiteral("privacy")).value_or(QString()) : QString();
}

QString AboutPaneModel::supportURL() const {
    const QString address = services_.supportAddress.trimmed();
    // One plain address only: nothing that would add recipients, headers or a body.
    if (address.isEmpty() || !address.contains(u'@') || address.contains(u'?') || address.contains(u',') ||
        address.contains(u' ')) {
        return {};
    }
    const QUrl url(QStringLiteral("mailto:") + address);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

void AboutPaneModel::checkForUpdates() {
    if (updater_) QMetaObject::invokeMethod(updater_, "checkForUpdates");
}

void AboutPaneModel::openLink(const QString& url) {
    if (!url.isEmpty() && services_.openURL) services_.openURL(url);
}

void AboutPaneModel::openWhatsNew() {
    if (services_.openWindow) services_.openWindow(QStringLiteral("whatsNew"), false);
}

void AboutPaneModel::replayTour() {
    if (services_.openWindow) services_.openWindow(QStringLiteral("onboarding"), true);
}

} // namespace quenlot
