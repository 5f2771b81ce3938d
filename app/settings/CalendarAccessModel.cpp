#include "settings/CalendarAccessModel.h"

#include "settings/FolderReveal.h"

#include <QStringList>

#include <cmath>
#include <functional>

namespace quenlot {

CalendarAccessModel::CalendarAccessModel(CalendarMonitor& monitor, platform::Workspace& workspace,
                                         std::optional<std::filesystem::path> folder, Linking linking,
                                         ChoosersLoad choosersLoad, QObject* parent)
    : QObject(parent), monitor_(monitor), workspace_(workspace), folder_(std::move(folder)),
      linking_(std::move(linking)), checkChoosers_(std::move(choosersLoad)) {
    connect(&monitor_, &CalendarMonitor::statusChanged, this, &CalendarAccessModel::contentChanged);
}

CalendarAccessModel::~CalendarAccessModel() {
    *alive_ = false;
    // A walk still at work stops at its next file, so that closing its worker waits for nothing.
    for (const auto& weak : stops_) {
        if (auto stop = weak.lock()) *stop = true;
    }
    worker_.reset();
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
    setReport({});
    setMessage(why);
    return false;
}

void CalendarAccessModel::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit messageChanged();
}

void CalendarAccessModel::setReport(const QString& report) {
    if (report == report_) return;
    report_ = report;
    emit reportChanged();
}

void CalendarAccessModel::addCalendars(const QList<QUrl>& chosen) {
    if (!folder_) return;
    std::vector<std::filesystem::path> paths;
    for (const auto& url : chosen) {
        if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
    }
    setMessage({});
    setReport(tr("Adding calendars…"));
    platform::detach(link(std::move(paths)));
}

platform::Task<> CalendarAccessModel::link(std::vector<std::filesystem::path> chosen) {
    const auto alive = alive_;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::erase_if(stops_, [](const auto& weak) { return weak.expired(); });
    stops_.push_back(stop);
    if (!worker_) worker_.emplace("CalendarLinks", linking_.scheduler, linking_.mode);
    // Named before it is awaited: g++ 12 destroys a capturing lambda that is a temporary of a
    // co_await expression twice.
    std::function<CalendarLinkResult()> job = [folder = *folder_, chosen = std::move(chosen), stop] {
        return linkCalendars(folder, chosen, maxCalendarsPerFolder, stop.get());
    };
    const auto result = co_await worker_->call<CalendarLinkResult>(linking_.deadline, std::move(job));
    if (!*alive) co_return;
    if (!result) {
        *stop = true;
        // Some links may be made by then.
        monitor_.reloadCalendars();
        linking_.logger.notice(LogText::calendarsStopped, std::lround(linking_.deadline));
        setReport({});
        setMessage(tr("Adding the calendars took too long, so it was stopped."));
        co_return;
    }
    if (result->linked > 0) monitor_.reloadCalendars();
    linking_.logger.notice(LogText::calendarsChosen, static_cast<long>(result->linked),
                           static_cast<long>(result->alreadyAdded), static_cast<long>(result->leftOut),
                           static_cast<long>(result->limitPerFolder));
    QStringList failures;
    for (const auto& failure : result->failures) failures << QString::fromStdString(failure);
    setReport(QString::fromStdString(linkSummary(*result)));
    setMessage(failures.join(u'\n'));
}

void CalendarAccessModel::showFolder() {
    if (folder_) revealInFileManager(*folder_, workspace_);
}

} // namespace quenlot

#include "moc_CalendarAccessModel.cpp"
