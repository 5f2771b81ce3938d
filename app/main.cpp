// quenlot: the focus companion on the user's X11 desktop. It builds the store, the settings and
// the application model over the real services of the session, then the shell (tray menu,
// windows, intents on the session bus), and runs until "Quit", Ctrl+C, SIGTERM or SIGHUP (its
// terminal closed), which end the loops and close the store cleanly. One copy runs per session; a
// later launch hands its command to it over the session bus, without the display.
#include "program/LinuxDesktop.h"

#include "model/AppDelegate.h"
#include "model/AppModel.h"
#include "shortcuts/ShortcutCenter.h"
#include "notch/AppIcons.h"
#include "notch/Kit.h"
#include "notch/MotionPreference.h"
#include "notch/NotchController.h"
#include "notch/NotchViewModel.h"
#include "notch/SceneGraph.h"
#include "notch/SwitcherTexts.h"
#include "shell/CommandLine.h"
#include "shell/Intents.h"
#include "shell/LockFileKeeper.h"
#include "shell/SessionBus.h"
#include "shell/Shell.h"
#include "settings/AboutPaneModel.h"
#include "settings/SettingsWindow.h"
#include "update/SoftwareUpdater.h"
#include "update/Updater.h"
#include "update/window/UpdateWindow.h"
#include "windows/history/HistoryWindow.h"
#include "windows/onboarding/OnboardingWindow.h"
#include "windows/whatsnew/Changelog.h"
#include "windows/whatsnew/WhatsNewWindow.h"
#include "storage/Log.h"
#include "storage/Store.h"

#include "platform/Bundle.h"
#include "platform/Haptics.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessAge.h"
#include "platform/QuitSignals.h"
#include "platform/UserFolders.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Panel.h"

#include <QApplication>
#include <QThread>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>

#include <unistd.h>

namespace {

constexpr std::string_view bundleIdentifier = "com.quenlot.app";

// SIGINT, SIGTERM and SIGHUP end the event loop, so that everything is taken down in order; one
// that comes while the program is still starting ends it within this time, wherever the start is.
constexpr std::chrono::seconds startGrace{10};

bool quitOnSignals() {
    const auto fd = platform::QuitSignals::install(startGrace);
    if (!fd) return false;
    auto* notifier = new QSocketNotifier(*fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    return true;
}

// The lock file: in the user's runtime folder, else beside the store.
std::optional<std::filesystem::path> lockFile() {
    if (auto file = platform::InstanceLock::standardFile(bundleIdentifier)) return file;
    const auto folder = quenlot::Store::storeDirectory();
    if (!folder) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    std::filesystem::permissions(*folder, std::filesystem::perms::owner_all, error);
    return *folder / "quenlot.lock";
}

// A copy started by an update waits for the copy it replaces to end: that one still holds the
// name and the lock, and the new copy would otherwise hand its launch to it and leave nothing
// running.
void awaitHandover() {
    const char* from = std::getenv(quenlot::update::handoverVariable);
    if (from == nullptr) return;
    char* end = nullptr;
    const long pid = std::strtol(from, &end, 10);
    ::unsetenv(quenlot::update::handoverVariable);
    if (end == from || *end != '\0' || pid <= 1 || pid == ::getpid()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(50);
}

// Claims the program's name on the bus; a copy that has just ended may hold it a moment longer.
bool claimServiceNameSoon(const QDBusConnection& bus, bool handedOver) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (quenlot::claimServiceName(bus)) return true;
        // Without a handover the owner is there for good.
        if (!handedOver) return false;
        QThread::msleep(50);
    }
    return false;
}

// A launch that became the one to start Quenlot after handing its command over began (the copy
// it was for ended) starts again as such: only that process needs the display, and the command
// line's launch runs without one. Its deadline goes with it.
constexpr const char* launchDeadlineVariable = "QUENLOT_LAUNCH_DEADLINE";

// The launch's deadline counts from the process's start (which a start again keeps), its loading
// included; where that start cannot be read, from now.
quenlot::LaunchDeadline launchDeadline() {
    const auto age = platform::processAge();
    auto deadline = age ? quenlot::LaunchDeadline::since(*age) : quenlot::LaunchDeadline();
    const char* carried = std::getenv(launchDeadlineVariable);
    if (carried == nullptr) return deadline;
    char* end = nullptr;
    const long long at = std::strtoll(carried, &end, 10);
    ::unsetenv(launchDeadlineVariable);
    if (end == carried || *end != '\0') return deadline;
    QDeadlineTimer timer;
    timer.setPreciseDeadline(at / 1000000000, at % 1000000000);
    // Never later than a launch of its own would have.
    if (timer.remainingTime() <= deadline.timer.remainingTime()) deadline.timer = timer;
    return deadline;
}

// `arguments`: the command line as it came, before Qt took its own options out of it.
[[noreturn]] void startAgain(std::vector<std::string> arguments, const quenlot::LaunchDeadline& deadline) {
    ::setenv(launchDeadlineVariable, std::to_string(deadline.timer.deadlineNSecs()).c_str(), 1);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::cerr << "quenlot: cannot start Quenlot in place of the copy that ended: " << std::strerror(errno) << '\n';
    std::_Exit(1);
}

// The lock again, waiting for a holder's id no longer than the launch has left.
platform::InstanceLock::Result lockAgain(const std::filesystem::path& file, const quenlot::LaunchDeadline& deadline) {
    return platform::InstanceLock::acquire(
        file, std::min<std::chrono::milliseconds>(platform::InstanceLock::idWait,
                                                  std::chrono::milliseconds(deadline.remainingMs())));
}

// Hands the command to the copy that holds the lock (`held`): the launch's status, or none when
// that copy ended before it took the command, with `attempt` then the lock's next look.
std::optional<int> handTo(const platform::InstanceLock::Held& held, const QDBusConnection& bus,
                          const quenlot::ShellCommand& command, const std::filesystem::path& file,
                          const quenlot::LaunchDeadline& deadline, platform::InstanceLock::Result& attempt) {
    // A command goes only to a process known to be Quenlot: the one that wrote its id in the lock
    // (or the name's holder running this very executable), not whoever else took the name while
    // its bus was away.
    if (!held.pid) {
        std::cerr << quenlot::unknownHolderText(command, file.string());
        return 1;
    }
    if (!bus.isConnected()) {
        std::cerr << quenlot::unreachableCopyText(command, held.pid);
        return 1;
    }
    const auto runningCopy = *held.pid;
    // The running copy has ended once the lock is free (this launch keeps it then) or another
    // process holds it.
    std::optional<platform::InstanceLock> freed;
    const auto hasEnded = [&] {
        auto look = platform::InstanceLock::acquire(file, std::chrono::milliseconds(0));
        if (auto* taken = std::get_if<platform::InstanceLock>(&look)) freed.emplace(std::move(*taken));
        const auto* other = std::get_if<platform::InstanceLock::Held>(&look);
        return freed.has_value() || (other && other->pid != runningCopy);
    };
    const int status = quenlot::forwardCommand(bus, command, std::cout, std::cerr, runningCopy, deadline, hasEnded);
    if (status != quenlot::runningCopyEnded) return status;
    attempt = freed ? platform::InstanceLock::Result(std::move(*freed)) : lockAgain(file, deadline);
    return std::nullopt;
}

// The launch of a command while another copy holds the lock: it needs the session bus only, never
// the display (a shell over ssh, a cron job, a terminal whose X server went away), and each of its
// steps waits no longer than what is left of its deadline.
int handToRunningCopy(int argc, char** argv, const quenlot::ShellCommand& command, const std::filesystem::path& file,
                      platform::InstanceLock::Result attempt, const quenlot::LaunchDeadline& deadline) {
    const std::vector<std::string> arguments(argv, argv + argc);
    QCoreApplication app(argc, argv);
    const auto bus = quenlot::connectSessionBus(deadline);
    if (!bus) {
        // Its attempt still waits on the bus, on a thread of its own that nothing may wait for.
        std::cerr << quenlot::silentBusText(command, deadline.length) << std::flush;
        std::_Exit(1);
    }
    for (;;) {
        if (const auto* held = std::get_if<platform::InstanceLock::Held>(&attempt)) {
            if (const auto status = handTo(*held, *bus, command, file, deadline, attempt)) return *status;
            continue;
        }
        if (const auto* failed = std::get_if<platform::InstanceLock::Failed>(&attempt)) {
            std::cerr << quenlot::notDoneText(command, "cannot take the lock file " + failed->reason);
            return 1;
        }
        // The copy ended and this launch holds the lock: this process starts Quenlot, which
        // performs the command, as a launch with no copy running does. That start takes the lock
        // anew (or, should another launch be first, hands the command to it).
        { const auto released = std::get<platform::InstanceLock>(std::move(attempt)); }
        QDBusConnection::disconnectFromBus(bus->name());
        startAgain(arguments, deadline);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before anything logs: the log's subsystem is the bundle identifier.
    platform::declareMainBundleIdentifier(std::string(bundleIdentifier));

    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = quenlot::parseCommandLine(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "quenlot: " << *error << '\n' << quenlot::commandLineUsage();
        return 2;
    }
    const auto command = std::get<quenlot::ShellCommand>(parsed);
    if (command.kind == quenlot::ShellCommand::Kind::help) {
        std::cout << quenlot::commandLineUsage()
                  << "Its decisions and cards go to the log: journalctl --user -f -t " << bundleIdentifier << "\n";
        return 0;
    }
    if (command.kind == quenlot::ShellCommand::Kind::version) {
        std::cout << "quenlot " << QUENLOT_VERSION << '\n';
        return 0;
    }

    // One copy runs per user: it holds the lock file, always, and owns the bundle identifier's
    // name on the session bus, where a later launch hands its command to it. With the bus gone,
    // the lock alone keeps the rule.
    const auto file = lockFile();
    if (!file) {
        std::cerr << quenlot::notDoneText(
            command, "no folder for the lock file: neither XDG_RUNTIME_DIR nor a home folder is set");
        return 1;
    }
    const bool handedOver = std::getenv(quenlot::update::handoverVariable) != nullptr;
    awaitHandover();
    // A launch may meet a copy at either end of its life: one that starts (the lock taken, its
    // id or name not yet), one that quits (its name given up, the lock not yet), or one whose
    // lock file was deleted and that is locking the new one. It looks again until it reaches a
    // copy or takes its place, within this time.
    const auto deadline = launchDeadline();
    auto attempt = lockAgain(*file, deadline);
    if (std::holds_alternative<platform::InstanceLock::Held>(attempt))
        return handToRunningCopy(argc, argv, command, *file, std::move(attempt), deadline);
    if (const auto* failed = std::get_if<platform::InstanceLock::Failed>(&attempt)) {
        std::cerr << quenlot::notDoneText(command, "cannot take the lock file " + failed->reason);
        return 1;
    }

    // This launch starts Quenlot: it needs the display, which Qt would end the process over. A
    // command then says that no Quenlot runs to carry it out, and why none can start.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::cerr << quenlot::notRunningText(command, "no X display: DISPLAY is not set");
        return 1;
    }
    if (const auto failure = platform::x11::displayFailure(display)) {
        std::cerr << quenlot::notRunningText(command,
                                             "cannot open the X display " + std::string(display) + ": " + *failure);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlot"));
    QApplication::setApplicationVersion(QStringLiteral(QUENLOT_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // GIO's shared bus connection (the desktop settings watches use it) would end the program
    // when the bus closes: off before anything makes it.
    quenlot::SessionBusGuard::keepRunningWhenTheBusCloses();

    auto bus = QDBusConnection::sessionBus();
    std::optional<platform::InstanceLock> lock;
    bool signalsTaken = false;
    for (;;) {
        if (const auto* held = std::get_if<platform::InstanceLock::Held>(&attempt)) {
            if (const auto status = handTo(*held, bus, command, *file, deadline, attempt)) return *status;
            continue;
        }
        if (const auto* failed = std::get_if<platform::InstanceLock::Failed>(&attempt)) {
            std::cerr << quenlot::notDoneText(command, "cannot take the lock file " + failed->reason);
            return 1;
        }
        lock.emplace(std::move(std::get<platform::InstanceLock>(attempt)));
        // Before anyone can reach this copy (its name on the bus): Ctrl+C from then on ends it
        // cleanly, however early. (A launch that goes back to handing its command over then
        // ends within startGrace.)
        if (!signalsTaken) {
            if (!quitOnSignals()) {
                std::cerr << quenlot::notRunningText(command, "cannot listen for signals");
                return 1;
            }
            signalsTaken = true;
        }
        // Holding the lock, this is the only Quenlot, unless the running copy's lock file was
        // deleted: that copy still holds the name, and locks the new file as soon as this launch
        // lets it go. Whoever else holds the name is another program, and gets nothing.
        if (!bus.isConnected() || claimServiceNameSoon(bus, handedOver)) break;
        lock.reset();
        // The running copy locks the new file the moment it hears of it; one that does not by
        // then names no one.
        const QDeadlineTimer bound(std::min<qint64>(deadline.timer.remainingTime(),
                                                    std::chrono::milliseconds(platform::InstanceLock::idWait).count()));
        const auto claimName = [&bus] { return quenlot::claimServiceName(bus); };
        const auto pause = [&bound] {
            if (bound.hasExpired()) return false;
            QThread::msleep(20);
            return true;
        };
        if (auto holder = quenlot::awaitLockHolder(*file, claimName, pause)) {
            if (auto* mine = std::get_if<platform::InstanceLock>(&*holder)) {
                lock.emplace(std::move(*mine));
                break;
            }
            attempt = std::move(*holder);
            continue;
        }
        // The copy has not locked the new file in time (stopped, or its folder came back late),
        // yet the name's holder is known for a copy of this program: the command goes to it.
        const auto owner = quenlot::serviceNameOwner(bus, deadline.remainingMs());
        if (owner && platform::InstanceLock::runsThisProgram(*owner)) {
            attempt = platform::InstanceLock::Held{owner};
            continue;
        }
        std::cerr << quenlot::nameTakenText(command, owner);
        return 1;
    }
    // The lock follows its file: deleted or replaced, it is made and locked again.
    quenlot::LockFileKeeper lockKeeper(std::move(*lock), *file, quenlot::Log::make("Shell"));

    // Before the first Qt Quick window: OpenGL where the display has it, else software.
    quenlot::chooseSceneGraphBackend(quenlot::Log::notch());
    // One look for every window and card, whatever the environment asks: Fusion's compact
    // drop-down menus and fields are the desktop's own, and it follows the desktop's palette.
    // Left to Qt, the style would be whichever style module a view happened to import first.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // First of the program's parts: the addresses the desktop asks the application to open wait
    // in it until the shell's handler is installed.
    quenlot::AppDelegate appDelegate;

    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    auto desktop = quenlot::openLinuxDesktop(bundleIdentifier, clock, scheduler);
    if (!desktop) {
        std::cerr << quenlot::notRunningText(command, "no X display: " + std::string(display) + " does not answer");
        return 1;
    }
    // Delays count the time asleep: what fell due during a suspend runs as soon as the machine wakes.
    scheduler.recheckWhenWaking(desktop->idleSession(),
                                [] { quenlot::Log::engine().info(quenlot::LogText::delaysRecheckedOnWake); });

    // The update bridge is made with the model's services below; the menu reads it from then on.
    quenlot::update::Updater* updateBridge = nullptr;
    quenlot::Shell::Options shellOptions;
    shellOptions.menu.pendingVersion = [&updateBridge]() -> std::optional<std::string> {
        return updateBridge ? updateBridge->pendingVersion() : std::nullopt;
    };
    shellOptions.menu.shortcutKeys = [](std::string_view name) {
        const auto* center = quenlot::ShortcutCenter::shared();
        const auto keys = center ? center->shortcut(name) : std::nullopt;
        return keys ? QString::fromStdString(keys->displayText()) : QString();
    };
    shellOptions.hooks.checkForUpdates = [&updateBridge] {
        if (updateBridge) updateBridge->checkForUpdates();
    };
    shellOptions.menu.shortVersion = QUENLOT_VERSION;
    // One icon object per icon name, so that each refresh of the menu draws from Qt's pixmap
    // cache instead of reading the icon's file again; an entry that names another icon gets it.
    shellOptions.menu.appIcon = [&desktop, icons = std::make_shared<QHash<QString, QIcon>>()](const std::string& bundleID) {
        const auto icon = desktop->workspace().applicationIcon(bundleID);
        if (!icon) return QIcon();
        const auto name = QString::fromStdString(*icon);
        if (const auto kept = icons->constFind(name); kept != icons->constEnd()) return *kept;
        if (icons->size() >= 64) icons->clear();
        const QIcon made = name.startsWith(QLatin1Char('/')) ? quenlot::AppIcons::fileIcon(name) : QIcon::fromTheme(name);
        icons->insert(name, made);
        return made;
    };
    shellOptions.hooks.openAccessibilitySettings = [&desktop] { quenlot::Permissions::openSettings(desktop->trust()); };
    shellOptions.hooks.quit = [] { QCoreApplication::quit(); };
    shellOptions.appDelegate = &appDelegate;
    // The motion preference and the settings are made after the shell, and go after it has
    // stopped.
    quenlot::MotionPreference* motionOnBus = nullptr;
    quenlot::SettingsWindow* settingsOnBus = nullptr;
    shellOptions.busReturned = [&desktop, &motionOnBus, &settingsOnBus](const QDBusConnection& fresh) {
        desktop->followSessionBus(fresh);
        if (motionOnBus) motionOnBus->moveToBus(fresh);
        if (settingsOnBus) settingsOnBus->moveToBus(fresh);
    };
    auto shell = std::make_unique<quenlot::Shell>(bus, desktop->defaults(), scheduler, std::move(shellOptions));

    auto store = std::make_unique<quenlot::Store>();
    // A store that could only start in memory moves into its file once the file can be opened.
    store->retryWith(scheduler);
    quenlot::AppServices services{clock,
                                  scheduler,
                                  desktop->defaults(),
                                  desktop->workspace(),
                                  desktop->windows(),
                                  desktop->trust(),
                                  desktop->browserTabs(),
                                  desktop->idleSession(),
                                  desktop->audioInput(),
                                  desktop->calendarStore(),
                                  desktop->screens(),
                                  desktop->files(),
                                  desktop->languageModel()};
    // The notch's views draw with the program's clock and applications, and with less motion
    // when the desktop asks for it.
    quenlot::MotionPreference motion;
    motion.followDesktop();
    motionOnBus = &motion;
    quenlot::Kit::install(&clock, &desktop->workspace(), &motion);
    // The notch borrows the keyboard through the window manager; Linux has no haptics.
    const auto focus = platform::x11::makeDesktopFocus();
    platform::NoHapticFeedback haptics;
    auto notchController = std::make_unique<quenlot::NotchController>(scheduler, desktop->screens(), *focus, haptics,
                                                                      quenlot::NotchHostingView::rootView());
    quenlot::NotchController& notch = *notchController;
    services.notch = std::move(notchController);
    services.bundleIdentifier = std::string(bundleIdentifier);
    services.shortVersion = QUENLOT_VERSION;
    services.hasReleaseNotes = [](std::string_view version) { return quenlot::Changelog::release(version) != nullptr; };
    services.userFolderNames = platform::readUserFolderNames();
    // The global shortcuts: taken on a connection of their own; without it every shortcut is
    // reported unavailable and the program runs on.
    const auto shortcutLog = quenlot::Log::make("Shortcuts");
    auto hotKeys = platform::X11HotKeys::connect(scheduler, shortcutLog);
    auto shortcuts = std::make_unique<quenlot::ShortcutCenter>(hotKeys.get(), desktop->defaults(), shortcutLog);
    quenlot::ShortcutCenter::setShared(shortcuts.get());
    services.shortcuts = std::move(shortcuts);
    services.focusFilter = shell->takeFocusFilter();
    services.windowOpener = shell->takeWindowOpener();
    // The update bridge: with no feed in this build it never starts the updater.
    auto updater = std::make_unique<quenlot::update::Updater>(
        quenlot::update::softwareUpdaterFactory(scheduler, desktop->defaults(), bundleIdentifier, QUENLOT_VERSION,
                                                quenlot::Log::updates()),
        desktop->defaults(), clock, quenlot::Log::updates());
    quenlot::update::Updater& bridge = *updater;
    updateBridge = &bridge;
    services.updater = std::move(updater);
    auto model = std::make_unique<quenlot::AppModel>(*store, std::move(services));
    model->start();

    // The windows, each made when first opened, over the one model.
    QQmlEngine windowEngine;
    quenlot::Kit::refuseNetwork(windowEngine);
    const auto shortcutText = [](const std::string& name) -> std::optional<std::string> {
        const auto* center = quenlot::ShortcutCenter::shared();
        const auto keys = center ? center->shortcut(name) : std::nullopt;
        if (!keys) return std::nullopt;
        return keys->displayText();
    };
    // The switcher's footer shows the key caps of the park and note shortcuts in force.
    quenlot::SwitcherTexts::installShortcutTexts([shortcutText](const QString& name) {
        return QString::fromStdString(shortcutText(name.toStdString()).value_or(std::string()));
    });
    // Launch at login, switched in the settings and in the welcome tour: one autostart entry.
    const auto loginItem = quenlot::LoginItem::Environment::current(std::string(bundleIdentifier), "Quenlot");
    quenlot::SettingsWindow::Services settingsServices{desktop->workspace(), desktop->trust()};
    settingsServices.shortVersion = QStringLiteral(QUENLOT_VERSION);
    settingsServices.calendarFolder = platform::IcsCalendarStore::standardFolder(bundleIdentifier);
    settingsServices.dataFolder = quenlot::Store::storeDirectory();
    settingsServices.eraseAllData = [&model] { return model->eraseAllData(); };
    settingsServices.updater = &bridge;
    settingsServices.openWindow = [&shell](const QString& id, bool) { shell->windows().open(id.toStdString()); };
    settingsServices.shortcuts = quenlot::ShortcutCenter::shared();
    settingsServices.loginItem = loginItem;
    settingsServices.focusFilter = shell->focusFilter();
    settingsServices.websiteURL = [](const QString& page) {
        return quenlot::websiteURL(page, quenlot::configuredWebsite(), QLocale::system().uiLanguages());
    };
    settingsServices.supportAddress = quenlot::configuredSupportAddress();
    auto settingsWindow = std::make_unique<quenlot::SettingsWindow>(*model, std::move(settingsServices));
    settingsOnBus = settingsWindow.get();
    quenlot::HistoryWindow::Options historyOptions;
    historyOptions.parkShortcut = [shortcutText] { return shortcutText("parkThought"); };
    historyOptions.restoreWorkspace = [&model](const quenlot::ResumeRecord& record) { model->restoreWorkspace(record); };
    auto historyWindow = std::make_unique<quenlot::HistoryWindow>(*model, scheduler, windowEngine, std::move(historyOptions));
    auto updateWindow = std::make_unique<quenlot::update::UpdateWindow>(bridge, windowEngine, QStringLiteral(QUENLOT_VERSION));
    shell->windows().setFactory(quenlot::windowID::settings, [&settingsWindow]() -> QObject* {
        settingsWindow->show();
        return settingsWindow->window();
    });
    shell->windows().setFactory(quenlot::windowID::history, [&historyWindow]() -> QObject* {
        historyWindow->show();
        return historyWindow->window();
    });
    shell->windows().setFactory(quenlot::windowID::update, [&updateWindow]() -> QObject* {
        updateWindow->show();
        return updateWindow->window();
    });
    quenlot::OnboardingWindow::Services onboardingServices{desktop->workspace(), desktop->screens(), desktop->trust(),
                                                           scheduler};
    onboardingServices.loginItem = loginItem;
    onboardingServices.calendarFolder = platform::IcsCalendarStore::standardFolder(bundleIdentifier);
    auto onboardingWindow = std::make_unique<quenlot::OnboardingWindow>(*model, std::move(onboardingServices), windowEngine);
    shell->windows().setFactory(quenlot::windowID::onboarding, [&onboardingWindow]() -> QObject* {
        onboardingWindow->show();
        return onboardingWindow->window();
    });
    quenlot::WhatsNewWindow::Services whatsNewServices{desktop->workspace(), desktop->screens(), scheduler};
    whatsNewServices.shortVersion = QStringLiteral(QUENLOT_VERSION);
    auto whatsNewWindow = std::make_unique<quenlot::WhatsNewWindow>(std::move(whatsNewServices), windowEngine);
    shell->windows().setFactory(quenlot::windowID::whatsNew, [&whatsNewWindow]() -> QObject* {
        whatsNewWindow->show();
        return whatsNewWindow->window();
    });

    // The command's answer, as a running copy would give it to a second launch. This launch runs
    // on as the program, so its status can only come at its end: a command that failed (a thought
    // not saved) ends it with the status a second launch would have given.
    const int commandStatus = quenlot::printCommandAnswer(shell->start(*model, command), std::cout, std::cerr);
    // The notch's island opens the menu on a right click, with a tray or without one (a tray
    // that is not there yet, or that never shows where the user looks).
    if (auto* view = notch.viewModel()) {
        QObject::connect(view, &quenlot::NotchViewModel::menuRequested, shell.get(),
                         [&shell](QPointF position) { shell->showMenuAt(position.toPoint()); });
    } else {
        quenlot::Log::make("Shell").error("Vue de l'encoche introuvable : sans zone de notification, le menu reste fermé");
    }

    // A signal during the start: the loop is not started.
    const int status = platform::QuitSignals::enterEventLoop() ? QGuiApplication::exec() : 0;
    // The shell lets go of the model; the model's loops end with their streams; then the
    // store closes its file.
    shell->stop();
    // The windows read the model: they go first.
    whatsNewWindow.reset();
    onboardingWindow.reset();
    updateWindow.reset();
    historyWindow.reset();
    settingsWindow.reset();
    model.reset();
    QCoreApplication::sendPostedEvents();
    store.reset();
    shell.reset();
    return status != 0 ? status : commandStatus;
}
