#include "sensing/RestoreReport.h"

#include <QCoreApplication>
#include <QString>

namespace quenlot {

namespace {

constexpr const char* context = "WorkspaceRestorer";

QString tr(const char* text, int n = -1) { return QCoreApplication::translate(context, text, nullptr, n); }

} // namespace

std::string RestoreText::couldNotOpen(const std::string& appName) {
    return tr("Couldn’t open %1").arg(QString::fromStdString(appName)).toStdString();
}

std::string RestoreText::couldNotReopen(const std::string& item) {
    return tr("Couldn’t reopen %1").arg(QString::fromStdString(item)).toStdString();
}

std::string RestoreText::couldNotFind(const std::optional<std::string>& title, const std::string& appName) {
    const auto shownTitle = title ? QString::fromStdString(*title) : tr("Untitled");
    // One pass over both: a title holding "%2" stays as it is.
    return tr("Couldn’t find “%1” (%2)").arg(shownTitle, QString::fromStdString(appName)).toStdString();
}

std::string RestoreText::accessibilityNeeded() {
    return tr("Accessibility access is needed to move windows back").toStdString();
}

NotchToast RestoreReport::message() const {
    const int total = placed + reopened;
    if (failures.empty()) {
        return {"checkmark.circle", tr("Workspace restored").toStdString(),
                tr("%n windows and tabs back in place", total).toStdString()};
    }
    // When nothing at all came back, saying "mostly" would claim a success that did not happen.
    const auto title = total == 0 ? tr("Couldn’t restore workspace") : tr("Mostly restored");
    const auto detail = failures.size() == 1
                            ? failures.front()
                            : tr("%n items couldn’t be restored", static_cast<int>(failures.size())).toStdString();
    return {"exclamationmark.circle", title.toStdString(), detail};
}

} // namespace quenlot
