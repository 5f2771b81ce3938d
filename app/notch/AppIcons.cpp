#include "notch/AppIcons.h"

#include "notch/Symbols.h"

#include "platform/Workspace.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quenlot {

AppIcons& AppIcons::shared() {
    static AppIcons icons;
    return icons;
}

QIcon AppIcons::fallbackIcon() {
    const QString path = symbols::filePath(QStringLiteral("app.dashed"));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon AppIcons::icon(const QString& bundleID) {
    if (auto it = cache_.constFind(bundleID); it != cache_.constEnd()) return *it;
    const std::string id = bundleID.toStdString();
    if (!workspace_ || !workspace_->hasApplication(id)) return fallbackIcon();
    // Icon= is a theme name or an absolute path; an entry without one shows the fallback, kept
    // like any installed application's icon.
    QIcon icon;
    if (const auto name = workspace_->applicationIcon(id)) {
        const QString n = QString::fromStdString(*name);
        if (QFileInfo(n).isAbsolute()) {
            if (QFileInfo::exists(n)) icon = QIcon(n);
        } else if (QIcon::hasThemeIcon(n)) {
            icon = QIcon::fromTheme(n);
        }
    }
    if (icon.isNull()) icon = fallbackIcon();
    cache_.insert(bundleID, icon);
    return icon;
}

QString AppIcons::installedBundleID(const QString& preferred, const QString& fallback) const {
    return workspace_ && workspace_->hasApplication(preferred.toStdString()) ? preferred : fallback;
}

QString AppIcons::appName(const QString& bundleID) const {
    const auto name = workspace_ ? workspace_->applicationName(bundleID.toStdString()) : std::nullopt;
    if (!name) return bundleID;
    static const QRegularExpression appSuffix(QStringLiteral("\\.app$"));
    return QString::fromStdString(*name).remove(appSuffix);
}

} // namespace quenlot
