// quenlot: the focus companion on the user's X11 desktop. It builds the store, the settings and
// the application model over the real services of the session and runs until Ctrl+C (or
// SIGTERM), which ends the loops and closes the store cleanly. One copy runs per user.
#include "program/LinuxDesktop.h"

#include "model/AppModel.h"
#include "shortcuts/ShortcutCenter.h"
#include "notch/NotchController.h"
#include "storage/Log.h"
#include "storage/Store.h"

#include "platform/Bundle.h"
#include "platform/Haptics.h"
#include "platform/InstanceLock.h"
#include "platform/UserFolders.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11Panel.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view bundleIdentifier = "com.quenlot.app";

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that everything is taken down in order.
bool quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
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

} // namespace

int main(int argc, char** argv) {
    // Before anything logs: the log's subsystem is the bundle identifier.
    platform::declareMainBundleIdentifier(std::string(bundleIdentifier));

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << "usage: quenlot\n"
                         "Runs Quenlot on the current X display until Ctrl+C: its cards appear in the notch at\n"
                         "the top centre of the primary screen. Its decisions go to the log:\n"
                         "journalctl --user -f -t " << bundleIdentifier << "\n";
            return 0;
        }
        if (arg == "--version") {
            std::cout << "quenlot " << QUENLOT_VERSION << '\n';
            return 0;
        }
        std::cerr << "usage: quenlot\n";
        return 2;
    }

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::cerr << "quenlot: no X display: DISPLAY is not set\n";
        return 1;
    }

    // Two copies would write one store: the second one stops here.
    const auto file = lockFile();
    if (!file) {
        std::cerr << "quenlot: no folder for the lock file: neither XDG_RUNTIME_DIR nor a home folder is set\n";
        return 1;
    }
    auto attempt = platform::InstanceLock::acquire(*file);
    if (const auto* held = std::get_if<platform::InstanceLock::Held>(&attempt)) {
        std::cerr << "quenlot: Quenlot is already running for this user";
        if (held->pid) std::cerr << " (process " << *held->pid << ")";
        std::cerr << "; quit it before starting another\n";
        return 1;
    }
    if (const auto* failed = std::get_if<platform::InstanceLock::Failed>(&attempt)) {
        std::cerr << "quenlot: cannot take the lock file " << failed->reason << '\n';
        return 1;
    }
    const auto lock = std::move(std::get<platform::InstanceLock>(attempt));

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quenlot"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUENLOT_VERSION));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    auto desktop = quenlot::openLinuxDesktop(bundleIdentifier, clock, scheduler);
    if (!desktop) {
        std::cerr << "quenlot: no X display: " << display << " does not answer\n";
        return 1;
    }
    if (!quitOnSignals()) {
        std::cerr << "quenlot: cannot listen for signals\n";
        return 1;
    }

    auto store = std::make_unique<quenlot::Store>();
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
    // The notch borrows the keyboard through the window manager; Linux has no haptics.
    const auto focus = platform::x11::makeDesktopFocus();
    platform::NoHapticFeedback haptics;
    services.notch = std::make_unique<quenlot::NotchController>(scheduler, desktop->screens(), *focus, haptics,
                                                                quenlot::NotchHostingView::placeholderRootView());
    services.bundleIdentifier = std::string(bundleIdentifier);
    services.shortVersion = QUENLOT_VERSION;
    services.userFolderNames = platform::readUserFolderNames();
    // The global shortcuts: taken on a connection of their own; without it every shortcut is
    // reported unavailable and the program runs on.
    const auto shortcutLog = quenlot::Log::make("Shortcuts");
    auto hotKeys = platform::X11HotKeys::connect(scheduler, shortcutLog);
    auto shortcuts = std::make_unique<quenlot::ShortcutCenter>(hotKeys.get(), desktop->defaults(), shortcutLog);
    quenlot::ShortcutCenter::setShared(shortcuts.get());
    services.shortcuts = std::move(shortcuts);
    auto model = std::make_unique<quenlot::AppModel>(*store, std::move(services));
    model->start();

    const int status = QGuiApplication::exec();
    // The model first: its loops end with their streams; then the store, which closes its file.
    model.reset();
    QCoreApplication::sendPostedEvents();
    store.reset();
    return status;
}
