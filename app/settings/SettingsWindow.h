#pragma once

// The settings window: a sidebar of panes and the selected pane, over the pane models. The
// selection lives in the application model, so the window reopens on the pane last chosen.
// One window at most: show() makes it the first time and raises it afterwards.
#include "settings/InstalledApplications.h"
#include "settings/LoginItem.h"
#include "shortcuts/ShortcutCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace platform {
class AccessibilityTrust;
class Workspace;
} // namespace platform

namespace quenlot {

class AppModel;
class AboutPaneModel;
class BackgroundPortal;
class CalendarAccessModel;
class DayPaneModel;
class GeneralPaneModel;
class NotesPaneModel;
class PrivacyPaneModel;
class RemindersPaneModel;

class SettingsWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedPane READ selectedPane WRITE setSelectedPane NOTIFY selectedPaneChanged)
    // [{raw, title, symbol, color, heading}] in sidebar order; `heading` opens a section.
    Q_PROPERTY(QVariantList panes READ panes CONSTANT)
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)
    // The recorders' center; none means the program's shared one.
    Q_PROPERTY(quenlot::ShortcutCenter* shortcuts READ shortcuts CONSTANT)
    // The Do Not Disturb filter, with its switch `switchValue` and its `notSavedText`; none
    // where the shell has none.
    Q_PROPERTY(QObject* focusFilter READ focusFilter CONSTANT)

public:
    struct Services {
        platform::Workspace& workspace;
        platform::AccessibilityTrust& trust;
        QString appDisplayName = QStringLiteral("Quenlot");
        QString shortVersion = QStringLiteral("1.0");
        // Where the calendar monitor reads .ics files, and where the store keeps its file.
        std::optional<std::filesystem::path> calendarFolder = {};
        std::optional<std::filesystem::path> dataFolder = {};
        // Erases all data; false when some of it could not be erased.
        std::function<bool()> eraseAllData = {};
        // A page of the product's website; none without a configured address.
        std::function<std::optional<QString>(const QString& page)> websiteURL = {};
        QString supportAddress = {};
        // The update bridge (see AboutPaneModel), none while there is no updater.
        QObject* updater = nullptr;
        // Opens a window by identifier ("whatsNew", "onboarding"), activating the application
        // first when asked.
        std::function<void(const QString& windowID, bool activate)> openWindow = {};
        // The global shortcuts the recorders read and record; the program's shared ones when
        // none is given.
        ShortcutCenter* shortcuts = nullptr;
        std::function<bool()> anyScreenHasNotch = {};
        // The applications "Add App…" offers; the workspace's when none is given.
        std::function<std::vector<InstalledApplication>()> installedApplications = {};
        LoginItem::Environment loginItem = {};
        // The shell's focus filter: an object with a boolean property `switchValue`, and a
        // string `notSavedText` the window tells as it tells the settings' own.
        QObject* focusFilter = nullptr;
        // Where the login item needs the desktop's approval: the bus of its background portal,
        // how a program is found on PATH (empty: not found) and started without a shell.
        QDBusConnection portalBus = QDBusConnection::sessionBus();
        std::function<QString(const QString&)> findProgram = {};
        std::function<void(const std::vector<QString>&)> launchProgram = {};
    };

    SettingsWindow(AppModel& model, Services services, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Opens the window, or raises it when it is open.
    void show();
    // The window while it exists (for tests and the shell).
    QQuickWindow* window() const;

    QString selectedPane() const;
    void setSelectedPane(const QString& raw);
    QVariantList panes() const;
    QString appDisplayName() const { return services_.appDisplayName; }
    ShortcutCenter* shortcuts() const { return services_.shortcuts; }
    QObject* focusFilter() const { return services_.focusFilter; }

    // The pane models, for tests.
    GeneralPaneModel& general() const { return *general_; }
    // The session bus came back on `bus`: the login item's approvals are asked there.
    void moveToBus(const QDBusConnection& bus);
    RemindersPaneModel& reminders() const { return *reminders_; }
    PrivacyPaneModel& privacy() const { return *privacy_; }

signals:
    void selectedPaneChanged();

private:
    AppModel& model_;
    Services services_;
    GeneralPaneModel* general_ = nullptr;
    BackgroundPortal* portal_ = nullptr;
    NotesPaneModel* notes_ = nullptr;
    DayPaneModel* day_ = nullptr;
    CalendarAccessModel* calendar_ = nullptr;
    RemindersPaneModel* reminders_ = nullptr;
    PrivacyPaneModel* privacy_ = nullptr;
    AboutPaneModel* about_ = nullptr;
    std::unique_ptr<QQmlEngine> engine_;
    // Held as a plain window: while it is destroyed it is no longer a Quick window.
    QPointer<QWindow> window_;
};

} // namespace quenlot
