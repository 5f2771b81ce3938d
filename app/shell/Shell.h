#pragma once

// The application shell: the windows by identifier, the tray item and its menu, the intents
// on the session bus and the focus filter. The program makes it before the model (the model
// takes its focus filter and its window opener), starts it after the model has started, and
// stops it before the model goes away.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "shell/CommandLine.h"
#include "shell/FocusFilter.h"
#include "shell/Intents.h"
#include "shell/SessionBus.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"
#include "shell/TrayMenu.h"
#endif

#include <QDBusConnection>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace quenlot {

class AppDelegate;
class AppModel;

class Shell final : public QObject {
    Q_OBJECT
public:
    struct Options {
        TrayMenu::Environment menu;
        ShellActions::Hooks hooks;
        // The program's application delegate: the shell installs its address handler there and
        // takes the addresses that came before it; addresses from the command line and the bus
        // go through it too.
        AppDelegate* appDelegate = nullptr;
        // The session bus came back on `bus`: the program's other watchers of the bus move there.
        std::function<void(const QDBusConnection& bus)> busReturned;
    };

    // `scheduler` paces the looks at the desktop's services on the bus.
    Shell(QDBusConnection bus, platform::UserDefaults& defaults, platform::Scheduler& scheduler, Options options,
          QObject* parent = nullptr);
    ~Shell() override;

    // For the model's services, once each.
    std::unique_ptr<FocusFilter> takeFocusFilter();
    std::unique_ptr<WindowOpener> takeWindowOpener();

    // After the model has started: the intents go on the bus, the tray item shows, the model's
    // window requests open windows, the launch windows open, and then `command` runs; returns
    // its answer for the terminal.
    std::optional<CommandAnswer> start(AppModel& model, const ShellCommand& command = {});
    // Lets go of the program's name on the bus, then of the model; the focus filter and the window
    // opener stay with the model.
    void stop();

    ShellWindows& windows() { return windows_; }
    // The focus filter, also once the model owns it: the settings show its switch.
    DriftFocusFilter* focusFilter() const { return filter_; }
    TrayMenu* tray() { return tray_.get(); }
    ShellActions* actions() { return actions_.get(); }

    // Whether the tray item shows: false until started, and on a desktop without a tray.
    bool hasTray() const { return hasTray_; }
    // The notch's island calls this on a right click: the tray's menu at that point.
    void showMenuAt(QPoint globalPosition);
    // What an address of the application's own scheme opens: "quenlot://history" and the other
    // window names open that window; anything else is logged and left alone.
    void openURL(const std::string& url);

private:
    QDBusConnection bus_;
    std::unique_ptr<SessionBusGuard> busGuard_;
    Options options_;
    ShellWindows windows_;
    DoNotDisturb doNotDisturb_;
    std::unique_ptr<DriftFocusFilter> ownedFilter_;
    DriftFocusFilter* filter_ = nullptr;
    std::unique_ptr<WindowRequestRouter> ownedRouter_;
    WindowRequestRouter* router_ = nullptr;

    AppModel* model_ = nullptr;
    bool hasTray_ = false;
    std::unique_ptr<ShellActions> actions_;
    std::unique_ptr<TrayMenu> tray_;
    std::unique_ptr<IntentsBus> intentsBus_;
    std::unique_ptr<ApplicationBus> applicationBus_;
    std::unique_ptr<FocusFilterBus> focusFilterBus_;
};

} // namespace quenlot
