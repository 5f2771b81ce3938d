#pragma once

// The calendar access row, shared by the Your Day and Privacy panes: the monitor's state as
// the row's content, "Allow Access…" (grant, then let the user choose the calendars to read),
// "Add Calendars…" and "Add Folder…", and, once access was refused, showing the calendar folder.
// The view opens a chooser only when asked to; where the choosers cannot be shown, the row says
// why instead. What a choice did shows in the row once its calendars are linked, which happens
// off the GUI thread: a folder may hold a whole tree of files.
#include "settings/CalendarAccess.h"
#include "sensing/CalendarMonitor.h"
#include "storage/Log.h"

#include "platform/SerialWorker.h"
#include "platform/Workspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quenlot {

class CalendarAccessModel final : public QObject {
    Q_OBJECT
    // "granted", "allowAccess" or "showFolder".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY contentChanged)
    // Why the calendars could not be chosen, or what the last choice could not link; empty when
    // all went well.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // What the last choice did: how many calendars it added, and what it left out; while it is
    // at work, that it is.
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)

public:
    // Whether the view's choosers can be shown; asked each time one is wanted.
    using ChoosersLoad = std::function<bool()>;

    // How the chosen calendars are linked: on a worker of its own, made at the first choice.
    struct Linking {
        platform::Scheduler& scheduler;
        platform::SerialWorker::Mode mode = platform::SerialWorker::Mode::thread;
        // How long a choice may take before it is stopped: a folder on a mount that no longer
        // answers, or one that holds a whole disk.
        platform::Duration deadline = 60;
        platform::Logger logger = Log::activity();
    };

    // `folder` is where the monitor reads; none when it is unknown. Without `choosersLoad`, the
    // choosers are taken to load.
    CalendarAccessModel(CalendarMonitor& monitor, platform::Workspace& workspace,
                        std::optional<std::filesystem::path> folder, Linking linking, ChoosersLoad choosersLoad = {},
                        QObject* parent = nullptr);
    ~CalendarAccessModel() override;

    QString content() const;
    bool isGranted() const { return monitor_.status() == platform::CalendarAuthorization::fullAccess; }
    QString message() const { return message_; }
    QString report() const { return report_; }

    // Reads the access state again (each time a pane with the row comes on screen).
    Q_INVOKABLE void refresh();
    // Asks for access; once granted, asks the view to let the user choose calendars.
    Q_INVOKABLE void allowAccess();
    // "Add Calendars…" and "Add Folder…": asks the view for its file or its folder chooser, or,
    // where they cannot be shown, says why.
    Q_INVOKABLE void askForCalendars();
    Q_INVOKABLE void askForFolder();
    // Links the chosen .ics files and folders where the monitor reads them, then says what it did.
    Q_INVOKABLE void addCalendars(const QList<QUrl>& chosen);
    Q_INVOKABLE void showFolder();

signals:
    void contentChanged();
    void messageChanged();
    void reportChanged();
    // The view opens its file chooser, or its folder chooser.
    void chooseCalendars();
    void chooseFolder();

private:
    bool choosersLoad();
    void setMessage(const QString& message);
    void setReport(const QString& report);
    platform::Task<> link(std::vector<std::filesystem::path> chosen);

    CalendarMonitor& monitor_;
    platform::Workspace& workspace_;
    std::optional<std::filesystem::path> folder_;
    Linking linking_;
    ChoosersLoad checkChoosers_;
    QString message_;
    QString report_;
    std::optional<platform::SerialWorker> worker_;
    // The stop flags of the choices still at work, set when the row goes away.
    std::vector<std::weak_ptr<std::atomic<bool>>> stops_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quenlot
