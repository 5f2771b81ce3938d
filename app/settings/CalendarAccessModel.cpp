#include "settings/CalendarAccessModel.h"

#include "settings/FolderReveal.h"

#include <QStringList>

namespace quenlot {

CalendarAccessModel::CalendarAccessModel(CalendarMonitor& monitor, platform::Workspace& workspace,
                                         std::optional<std::filesystem::path> folder, ChoosersLoad choosersLoad,
                                         QObject* parent)
    : QObject(parent), monitor_(monitor), workspace_(workspace), folder_(std::move(folder)),
      checkChoosers_(std::move(choosersLoad)) {
    connect(&monitor_, &CalendarMonitor::statusChanged, this, &CalendarAccessModel::contentChanged);
}

QString CalendarAccessModel::content() const {
    switch (calendarRowContent(monitor_.status())) {
    case CalendarRowContent::granted: return QStringLiteral("granted");
    case CalendarRowContent::allowAccess: return QStringLiteral("allowAccess");
    case CalendarRowContent::showFolder: return QStringLiteral("showFolder");
    }
    return QStringLiteral("showFolder");
}

void CalendarAccessModel::refresh() { monitor_.refreshStatus(); }

void CalendarAccessModel::allowAccess() {
    platform::detach([](CalendarAccessModel* self, std::shared_ptr<bool> alive) -> platform::Task<> {
        auto request = self->monitor_.requestAccess();
        co_await std::move(request);
        if (!*alive) co_return;
        if (self->isGranted()) self->askForCalendars();
    }(this, alive_));
}

void CalendarAccessModel::askForCalendars() {
    if (choosersLoad()) emit chooseCalendars();
}

void CalendarAccessModel::askForFolder() {
    if (choosersLoad()) emit chooseFolder();
}

bool CalendarAccessModel::choosersLoad() {
    if (!checkChoosers_ || checkChoosers_()) return true;
    QString why = tr("The file chooser can’t be shown: a part of Qt it needs is missing.");
    if (folder_) {
        why += u' ' + tr("You can put your .ics files in %1 instead.").arg(QString::fromStdString(folder_->string()));
    }
    setMessage(why);
    return false;
}

void CalendarAccessModel::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit messageChanged();
}

void CalendarAccessModel::addCalendars(const QList<QUrl>& chosen) {
    if (!folder_) return;
    std::vector<std::filesystem::path> paths;
    for (const auto& url : chosen) {
        if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
    }
    const auto result = linkCalendars(*folder_, paths);
    if (result.linked > 0) monitor_.reloadCalendars();
    QStringList failures;
    for (const auto& failure : result.failures) failures << QString::fromStdString(failure);
    setMessage(failures.join(u'\n'));
}

void CalendarAccessModel::showFolder() {
    if (folder_) revealInFileManager(*folder_, workspace_);
}

} // namespace quenlot

#include "moc_CalendarAccessModel.cpp"
