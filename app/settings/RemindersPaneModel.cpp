#include "settings/RemindersPaneModel.h"

#include "settings/KeyText.h"
#include "settings/ReminderTexts.h"

#include "model/AppModel.h"
#include "sensing/AppName.h"

#include <QLocale>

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
