#include "settings/AboutPaneModel.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QUrl>

#include <cmath>

#include "settings/ProductLinks.h"

#include <QUrl>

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
    const auto ago = [](double value, double unit, const char* one, const char* many) {
        const int n = static_cast<int>(std::floor(value / unit));
        return n == 1 ? QObject::tr(one) : QObject::tr(many).arg(n);
    };
    constexpr double day = 86400;
    if (seconds < 60) return QObject::tr("just now");
    if (seconds < 3600) return ago(seconds, 60, "1 minute ago", "%1 minutes ago");
    if (seconds < day) return ago(seconds, 3600, "1 hour ago", "%1 hours ago");
    if (seconds < 2 * day) return QObject::tr("yesterday");
    if (seconds < 7 * day) return ago(seconds, day, "1 day ago", "%1 days ago");
    if (seconds < 14 * day) return QObject::tr("last week");
    if (seconds < 30 * day) return ago(seconds, 7 * day, "1 week ago", "%1 weeks ago");
    if (seconds < 60 * day) return QObject::tr("last month");
    if (seconds < 365 * day) return ago(seconds, 30 * day, "1 month ago", "%1 months ago");
    if (seconds < 2 * 365 * day) return QObject::tr("last year");
    return ago(seconds, 365 * day, "1 year ago", "%1 years ago");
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

std::optional<QString> websiteURL(const QString& page, const QString& base, const QStringList& preferredLanguages) {
    const QString trimmed = base.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString first = preferredLanguages.isEmpty() ? QString() : preferredLanguages.front();
    const bool french = first.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0 ||
                        first.startsWith(QLatin1String("fr-"), Qt::CaseInsensitive) ||
                        first.startsWith(QLatin1String("fr_"), Qt::CaseInsensitive);
    QString path = url.path();
    if (!path.endsWith(u'/')) path += u'/';
    path += (french ? QStringLiteral("fr/") : QStringLiteral("en/")) + page;
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.isValid()) return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString configuredWebsite() { return QString::fromUtf8(build::websiteURL); }

QString configuredSupportAddress() { return QString::fromUtf8(build::supportAddress); }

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

#include "moc_AboutPaneModel.cpp"
