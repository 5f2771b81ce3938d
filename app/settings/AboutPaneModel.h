#pragma once

// The About pane: the version title, the update status (only while the updater runs), the
// links that resolve, the presentation mode's toggle (a plain setting) and the windows it opens.
//
// The updater is any object with the properties `isRunning` (bool), `phase` (an enumeration
// whose key names are those of UpdateStatus below, or its text), `pendingVersion` (text, empty
// for none), `lastCheckDate` (a QDateTime, invalid for none) and the method
// `checkForUpdates()`; each property's change signal refreshes the pane.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "ContextCore/Date.h"
#endif

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

struct UpdateStatus {
    enum class Kind { none, text, checking, upToDate };
    Kind kind = Kind::none;
    QString text;
    friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// The first line that holds: failed, checking, up to date, a waiting version, the last check.
UpdateStatus updateStatus(const QString& phase, const QString& pendingVersion, std::optional<Date> lastCheck, Date now);
// "5 minutes ago", "yesterday", "just now": the time from `date` to `now` in words.
QString relativeDateText(Date date, Date now);

// A page of the product's website in the user's language: the site's base address with
// "fr/<page>" when the first preferred language is French, else "en/<page>". None when the base
// is empty or is no http(s) address.
std::optional<QString> websiteURL(const QString& page, const QString& base, const QStringList& preferredLanguages);
// The product's website and support address as this build was configured; empty for none.
QString configuredWebsite();
QString configuredSupportAddress();

class AboutPaneModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool updaterRunning READ updaterRunning NOTIFY updaterChanged)
    // "none", "text", "checking" or "upToDate".
    Q_PROPERTY(QString updateStatusKind READ updateStatusKind NOTIFY updaterChanged)
    Q_PROPERTY(QString updateStatusText READ updateStatusText NOTIFY updaterChanged)
    Q_PROPERTY(QString websiteURL READ websiteURL CONSTANT)
    Q_PROPERTY(QString privacyURL READ privacyURL CONSTANT)
    Q_PROPERTY(QString supportURL READ supportURL CONSTANT)

public:
    struct Services {
        QString appDisplayName = QStringLiteral("Quenlot");
        QString version = QStringLiteral("1.0");
        // A page of the product's website; none when no address is configured.
        std::function<std::optional<QString>(const QString& page)> websiteURL;
        // The support e-mail address; empty for none.
        QString supportAddress;
        QObject* updater = nullptr;
        std::function<void(const QString& url)> openURL;
        // Opens a window by identifier, bringing the application forward first when asked.
        std::function<void(const QString& windowID, bool activate)> openWindow;
        std::function<Date()> now;
    };

    explicit AboutPaneModel(Services services, QObject* parent = nullptr);

    QString appDisplayName() const { return services_.appDisplayName; }
    QString version() const { return services_.version; }
    bool updaterRunning() const;
    QString updateStatusKind() const;
    QString updateStatusText() const;
    QString websiteURL() const;
    QString privacyURL() const;
    QString supportURL() const;

    Q_INVOKABLE void checkForUpdates();
    // Time has passed: "Checked 5 minutes ago" is worded again.
    Q_INVOKABLE void refreshTimeTexts() { emit updaterChanged(); }
    Q_INVOKABLE void openLink(const QString& url);
    Q_INVOKABLE void openWhatsNew();
    Q_INVOKABLE void replayTour();

signals:
    void updaterChanged();

private:
    UpdateStatus status() const;

    Services services_;
    QPointer<QObject> updater_;
};

} // namespace quenlot
