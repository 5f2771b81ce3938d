#pragma once

// The calendar access row, shared by the Your Day and Privacy panes: the monitor's state as
// the row's content, "Allow Access…" (grant, then let the user choose the calendars to read),
// and, once access was refused, showing the calendar folder.
#include "settings/CalendarAccess.h"
#include "sensing/CalendarMonitor.h"

#include "platform/Workspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace quenlot {

class CalendarAccessModel final : public QObject {
    Q_OBJECT
    // "granted", "allowAccess" or "showFolder".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY contentChanged)
    // What the last choice of calendars could not link; empty when all went well.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    // `folder` is where the monitor reads; none when it is unknown.
    CalendarAccessModel(CalendarMonitor& monitor, platform::Workspace& workspace,
                        std::optional<std::filesystem::path> folder, QObject* parent = nullptr);
    ~CalendarAccessModel() override { *alive_ = false; }

    QString content() const;
    bool isGranted() const { return monitor_.status() == platform::CalendarAuthorization::fullAccess; }
    QString message() const { return message_; }

    // Reads the access state again (each time a pane with the row comes on screen).
    Q_INVOKABLE void refresh();
    // Asks for access; once granted, asks the view to let the user choose calendars.
    Q_INVOKABLE void allowAccess();
    // Links the chosen .ics files and folders where the monitor reads them.
    Q_INVOKABLE void addCalendars(const QList<QUrl>& chosen);
    Q_INVOKABLE void showFolder();

signals:
    void contentChanged();
    void messageChanged();
    void chooseCalendars();

private:
    CalendarMonitor& monitor_;
    platform::Workspace& workspace_;
    std::optional<std::filesystem::path> folder_;
    QString message_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quenlot
