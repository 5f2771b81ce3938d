#include "settings/RemindersPaneModel.h"

#include "settings/KeyText.h"
#include "settings/ReminderTexts.h"

#include "model/AppModel.h"
#include "sensing/AppName.h"

#include "platform/Workspace.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace quenlot {

namespace {

constexpr std::array<Sensitivity, 3> sensitivities{Sensitivity::gentle, Sensitivity::balanced, Sensitivity::strict};

QString kindName(KeyLabelParts::Kind kind) {
    switch (kind) {
    case KeyLabelParts::Kind::project: return QStringLiteral("project");
    case KeyLabelParts::Kind::site: return QStringLiteral("site");
    case KeyLabelParts::Kind::app: return QStringLiteral("app");
    }
    return QStringLiteral("app");
}

} // namespace

RemindersPaneModel::RemindersPaneModel(AppModel& model, const platform::Workspace& workspace,
                                       ApplicationList applications, QObject* parent)
    : QObject(parent), model_(model), settings_(*model.settings()), workspace_(workspace),
      applications_(std::move(applications)) {
    connect(&settings_, &AppSettings::sensitivityChanged, this, &RemindersPaneModel::sensitivityChanged);
    connect(&settings_, &AppSettings::ignoredBundleIDsChanged, this, &RemindersPaneModel::ignoredChanged);
    connect(&model_, &AppModel::learnedLinksChanged, this, &RemindersPaneModel::learnedLinksChanged);
    connect(&model_, &AppModel::reminderStatsChanged, this, &RemindersPaneModel::statsChanged);
    // The rows name applications: installed or not, by their name and icon of now.
    connect(&workspace_, &platform::Workspace::applicationsChanged, this, [this] {
        emit ignoredChanged();
        emit learnedLinksChanged();
    });
}

int RemindersPaneModel::sensitivity() const {
    for (std::size_t i = 0; i < sensitivities.size(); ++i) {
        if (sensitivities[i] == settings_.sensitivity()) return static_cast<int>(i);
    }
    return 1;
}

void RemindersPaneModel::setSensitivity(int value) {
    if (value < 0 || value >= static_cast<int>(sensitivities.size())) return;
    settings_.setSensitivity(sensitivities[static_cast<std::size_t>(value)]);
}

QString RemindersPaneModel::sensitivityCaption(int value) const {
    if (value < 0 || value >= static_cast<int>(sensitivities.size())) return {};
    return quenlot::sensitivityCaption(sensitivities[static_cast<std::size_t>(value)]);
}

QVariantMap RemindersPaneModel::keyLabel(const QString& key) const {
    const auto parts = keyLabelParts(key.toStdString(), workspace_);
    return {{QStringLiteral("kind"), kindName(parts.kind)},
            {QStringLiteral("text"), QString::fromStdString(parts.text)},
            {QStringLiteral("bundleID"), QString::fromStdString(parts.bundleID)}};
}

namespace {

// The usual names of the desktop surfaces the defaults ignore, for those not installed as an
// application with a desktop entry (shells, panels, lock screens and daemons often are not).
const QHash<QString, QString>& surfaceNames() {
    static const QHash<QString, QString> names{
        {"org.gnome.Shell", "GNOME Shell"},
        {"gnome-shell", "GNOME Shell"},
        {"org.kde.plasmashell", "Plasma"},
        {"org.kde.krunner", "KRunner"},
        {"xfce4-panel", "Xfce Panel"},
        {"xfdesktop", "Xfce Desktop"},
        {"cinnamon", "Cinnamon"},
        {"mate-panel", "MATE Panel"},
        {"kscreenlocker_greet", "Plasma Lock Screen"},
        {"xscreensaver", "XScreenSaver"},
        {"light-locker", "Light Locker"},
        {"xfce4-screensaver", "Xfce Screensaver"},
        {"cinnamon-screensaver", "Cinnamon Screensaver"},
        {"mate-screensaver", "MATE Screensaver"},
        {"i3lock", "i3lock"},
        {"notification-daemon", "Notification Daemon"},
        {"xfce4-notifyd", "Xfce Notifications"},
        {"mate-notification-daemon", "MATE Notifications"},
        {"dunst", "Dunst"},
        {"org.gnome.Screenshot", "Screenshot"},
        {"org.kde.spectacle", "Spectacle"},
        {"xfce4-screenshooter", "Xfce Screenshooter"},
        {"org.xfce.screenshooter", "Xfce Screenshooter"},
        {"org.flameshot.Flameshot", "Flameshot"},
        {"kwin_x11", "KWin"},
        {"xfwm4", "Xfwm"},
        {"marco", "Marco"},
        {"muffin", "Muffin"},
        {"alttab", "alttab"},
    };
    return names;
}

// The defaults' identifiers of the other platform's system surfaces: they never match here.
bool isOtherPlatformDefault(const QString& bundleID) {
    return bundleID.startsWith(QLatin1String("com.apple.")) && AppSettings::defaultIgnoredBundleIDs().contains(bundleID);
}

} // namespace

QVariantList RemindersPaneModel::ignoredApps() const {
    QList<QVariantMap> rows;
    for (const QString& id : settings_.ignoredBundleIDs()) {
        const bool installed = workspace_.hasApplication(id.toStdString());
        if (!installed && isOtherPlatformDefault(id)) continue;
        const QString name = installed ? appName(id) : surfaceNames().value(id, id);
        // One surface known by two identifiers (its desktop-entry id and its program's name)
        // is one row, whose removal removes both.
        if (!installed) {
            auto same = std::find_if(rows.begin(), rows.end(), [&](const QVariantMap& row) {
                return row[QStringLiteral("name")] == name && row[QStringLiteral("icon")].toString().isEmpty();
            });
            if (same != rows.end()) {
                (*same)[QStringLiteral("ids")] = (*same)[QStringLiteral("ids")].toStringList() << id;
                continue;
            }
        }
        rows.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("ids"), QStringList{id}},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("icon"), installed ? appIcon(id) : QString()}});
    }
    QVariantList list;
    for (const auto& row : rows) list.append(row);
    return list;
}

QString RemindersPaneModel::appName(const QString& bundleID) const {
    return QString::fromStdString(appNameForBundleID(workspace_, bundleID.toStdString()));
}

QString RemindersPaneModel::appIcon(const QString& bundleID) const {
    return QString::fromStdString(workspace_.applicationIcon(bundleID.toStdString()).value_or(std::string()));
}

QVariantList RemindersPaneModel::learnedLinks() const {
    QVariantList groups;
    for (const auto& link : model_.learnedLinks()) {
        QVariantList related;
        for (const auto& member : link.related) {
            const QString key = QString::fromStdString(member);
            related.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), keyLabel(key)}});
        }
        const QString task = QString::fromStdString(link.task);
        groups.append(QVariantMap{{QStringLiteral("task"), task},
                                  {QStringLiteral("label"), keyLabel(task)},
                                  {QStringLiteral("related"), related}});
    }
    return groups;
}

QString RemindersPaneModel::remindersThisWeek() const {
    const auto week = currentWeek(model_.reminderStats(), model_.clock().now(), model_.userCalendar());
    return QLocale().toString(static_cast<qlonglong>(week.shown));
}

QString RemindersPaneModel::returnShare() const {
    const auto week = currentWeek(model_.reminderStats(), model_.clock().now(), model_.userCalendar());
    return returnShareText(week).value_or(tr("Not yet"));
}

QString RemindersPaneModel::remindersSinceStart() const {
    return QLocale().toString(static_cast<qlonglong>(model_.reminderStats().allTime.shown));
}

bool RemindersPaneModel::canAddSite(const QString& draft) const { return quenlot::canAddSite(draft); }

bool RemindersPaneModel::addSite(const QString& draft) {
    const auto addition = addingSite(settings_.distractionHosts(), draft);
    if (addition.hosts) settings_.setDistractionHosts(*addition.hosts);
    return addition.clearsDraft;
}

void RemindersPaneModel::removeSite(const QString& host) {
    settings_.setDistractionHosts(removingEntry(settings_.distractionHosts(), host));
}

void RemindersPaneModel::unlink(const QString& member, const QString& task) {
    model_.unlinkMember(member.toStdString(), task.toStdString());
}

void RemindersPaneModel::forgetAllLinks() { model_.forgetAllLinks(); }

void RemindersPaneModel::removeNotTaskKey(const QString& key) {
    settings_.setNotTaskKeys(removingEntry(settings_.notTaskKeys(), key));
}

void RemindersPaneModel::removeIgnoredApp(const QString& bundleID) {
    settings_.setIgnoredBundleIDs(removingEntry(settings_.ignoredBundleIDs(), bundleID));
}

void RemindersPaneModel::restoreDefaultIgnoredApps() {
    settings_.setIgnoredBundleIDs(AppSettings::defaultIgnoredBundleIDs());
}

bool RemindersPaneModel::ignoredAreDefaults() const {
    return settings_.ignoredBundleIDs() == AppSettings::defaultIgnoredBundleIDs();
}

QVariantList RemindersPaneModel::applicationsToIgnore() const {
    QVariantList rows;
    if (!applications_) return rows;
    const auto ignored = settings_.ignoredBundleIDs();
    for (const auto& app : applications_()) {
        const QString id = QString::fromStdString(app.id);
        if (ignored.contains(id)) continue;
        rows.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("name"), QString::fromStdString(app.name)},
                                {QStringLiteral("icon"), QString::fromStdString(app.icon.value_or(std::string()))}});
    }
    return rows;
}

void RemindersPaneModel::ignoreApps(const QStringList& bundleIDs) {
    QStringList valid;
    for (const auto& id : bundleIDs) {
        if (!id.trimmed().isEmpty()) valid.append(id);
    }
    const auto updated = appendingNew(settings_.ignoredBundleIDs(), valid);
    if (updated != settings_.ignoredBundleIDs()) settings_.setIgnoredBundleIDs(updated);
}

} // namespace quenlot

#include "moc_RemindersPaneModel.cpp"
