#pragma once

// The Reminders pane: the sensitivity tiles, the distraction sites, the learned links (unlink
// and "Forget All" go through the application model), the statistics, and the two key lists
// (ignored apps with "Add App…" and "Restore Defaults", never-a-task keys).
#include "settings/InstalledApplications.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace platform {
class Workspace;
}

namespace quenlot {

class AppModel;
class AppSettings;

class RemindersPaneModel final : public QObject {
    Q_OBJECT
    // 0 gentle, 1 balanced, 2 strict.
    Q_PROPERTY(int sensitivity READ sensitivity WRITE setSensitivity NOTIFY sensitivityChanged)
    // [{task, label, related: [{key, label}]}], each label a keyLabel map.
    Q_PROPERTY(QVariantList learnedLinks READ learnedLinks NOTIFY learnedLinksChanged)
    Q_PROPERTY(QString remindersThisWeek READ remindersThisWeek NOTIFY statsChanged)
    Q_PROPERTY(QString returnShare READ returnShare NOTIFY statsChanged)
    Q_PROPERTY(QString remindersSinceStart READ remindersSinceStart NOTIFY statsChanged)
    Q_PROPERTY(bool ignoredAreDefaults READ ignoredAreDefaults NOTIFY ignoredChanged)
    // The ignored applications as this desktop has them, in stored order: [{id, ids, name,
    // icon}], `ids` all the stored identifiers the row stands for.
    // The other platform's system identifiers of the defaults stay stored (the rules keep every
    // entry) but are not listed unless an application here has one; a built-in desktop surface
    // that is not installed shows its usual name.
    Q_PROPERTY(QVariantList ignoredApps READ ignoredApps NOTIFY ignoredChanged)

public:
    using ApplicationList = std::function<std::vector<InstalledApplication>()>;

    RemindersPaneModel(AppModel& model, const platform::Workspace& workspace, ApplicationList applications,
                       QObject* parent = nullptr);

    int sensitivity() const;
    void setSensitivity(int value);
    QVariantList learnedLinks() const;
    QString remindersThisWeek() const;
    QString returnShare() const;
    QString remindersSinceStart() const;
    bool ignoredAreDefaults() const;
    QVariantList ignoredApps() const;

    // {kind: "project" | "site" | "app", text, bundleID}
    Q_INVOKABLE QVariantMap keyLabel(const QString& key) const;
    Q_INVOKABLE QString appName(const QString& bundleID) const;
    // A theme icon name or a file path; empty when the application has none.
    Q_INVOKABLE QString appIcon(const QString& bundleID) const;
    Q_INVOKABLE QString sensitivityCaption(int sensitivity) const;

    Q_INVOKABLE bool canAddSite(const QString& draft) const;
    // True when the field is to be cleared.
    Q_INVOKABLE bool addSite(const QString& draft);
    Q_INVOKABLE void removeSite(const QString& host);
    Q_INVOKABLE void unlink(const QString& member, const QString& task);
    Q_INVOKABLE void forgetAllLinks();

    Q_INVOKABLE void removeNotTaskKey(const QString& key);
    Q_INVOKABLE void removeIgnoredApp(const QString& bundleID);
    Q_INVOKABLE void restoreDefaultIgnoredApps();
    // [{id, name, icon}] of the installed applications not ignored yet, by name.
    Q_INVOKABLE QVariantList applicationsToIgnore() const;
    Q_INVOKABLE void ignoreApps(const QStringList& bundleIDs);

signals:
    void sensitivityChanged();
    void learnedLinksChanged();
    void statsChanged();
    void ignoredChanged();

private:
    AppModel& model_;
    AppSettings& settings_;
    const platform::Workspace& workspace_;
    ApplicationList applications_;
};

} // namespace quenlot
