#include "platform/linux/Atspi.h"

#include "AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace platform::atspi {

namespace {

// Connecting to the bus looks up its address and connects, each within half a second.
constexpr double trustBudget = 1.0;

bool startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

std::optional<std::string> findProgram(const std::string& program) {
    auto path = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

} // namespace

// A connection of our own to the X display, kept open and checked with a round trip.
struct DesktopAccessibilityTrust::Display {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;

    ~Display() { close(); }

    void close() {
        if (connection) xcb_disconnect(connection);
        connection = nullptr;
    }

    bool answers() {
        std::lock_guard lock(mutex);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connection || xcb_connection_has_error(connection)) {
                close();
                connection = xcb_connect(nullptr, nullptr);
                if (xcb_connection_has_error(connection)) {
                    close();
                    return false;
                }
            }
            if (auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
                std::free(reply);
                return true;
            }
            close(); // the server went away since: try a fresh connection once
        }
        return false;
    }
};

DesktopAccessibilityTrust::DesktopAccessibilityTrust(std::shared_ptr<AccessibilityBus> bus, QObject* parent)
    : DesktopAccessibilityTrust(std::move(bus), Hooks{}, parent) {}

DesktopAccessibilityTrust::DesktopAccessibilityTrust(std::shared_ptr<AccessibilityBus> bus, Hooks hooks,
                                                     QObject* parent)
    : AccessibilityTrust(parent),
      bus_(std::move(bus)),
      hooks_(std::move(hooks)),
      display_(std::make_unique<Display>()),
      session_(QDBusConnection::sessionBus()) {
    if (!hooks_.displayAnswers) hooks_.displayAnswers = [display = display_.get()] { return display->answers(); };
    if (!hooks_.start) hooks_.start = startProgram;
    if (!hooks_.find) hooks_.find = findProgram;

    watchSessionBus();
}

void DesktopAccessibilityTrust::followSessionBus(const QDBusConnection& bus) {
    unwatchSessionBus();
    session_ = bus;
    if (bus_) bus_->useSessionBus(bus);
    watchSessionBus();
    // The switch and the launcher on the new bus may differ from the lost one's.
    emit accessibilityChanged();
}

void DesktopAccessibilityTrust::watchSessionBus() {
    if (!session_.isConnected()) return;
    // The desktop's switch, and the bus's launcher coming or going.
    session_.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                     SLOT(statusPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.a11y.Bus"), session_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &AccessibilityTrust::accessibilityChanged);
    launcherWatcher_ = watcher;
}

void DesktopAccessibilityTrust::unwatchSessionBus() {
    session_.disconnect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                        SLOT(statusPropertiesChanged(QString, QVariantMap, QStringList)));
    delete launcherWatcher_;
    launcherWatcher_ = nullptr;
}

DesktopAccessibilityTrust::~DesktopAccessibilityTrust() = default;

// Windows, their titles and frames come from the X server, which asks no grant: the display
// answering is all they need. Documents, pages and tabs need the accessibility bus as well; each
// of those reads answers nothing on its own while the bus is missing.
bool DesktopAccessibilityTrust::isTrusted() const { return hooks_.displayAnswers(); }

bool DesktopAccessibilityTrust::promptForTrust() {
    if (isTrusted()) return true;
    openSettings();
    return isTrusted();
}

void DesktopAccessibilityTrust::openSettings() {
    for (const auto& command : settingsCommands()) {
        auto path = hooks_.find(command.front());
        if (!path) continue;
        hooks_.start(*path, std::vector<std::string>(command.begin() + 1, command.end()));
        return;
    }
}

std::optional<bool> DesktopAccessibilityTrust::documentsExposed() const {
    return bus_->isEnabled(Budget(bus_->clock(), trustBudget));
}

const std::vector<std::vector<std::string>>& DesktopAccessibilityTrust::settingsCommands() {
    static const std::vector<std::vector<std::string>> commands{
        {"gnome-control-center", "universal-access"},
        {"systemsettings", "kcm_access"},
        {"xfce4-accessibility-settings"},
    };
    return commands;
}

void DesktopAccessibilityTrust::statusPropertiesChanged(const QString& interface, const QVariantMap&,
                                                        const QStringList&) {
    if (interface == QLatin1String("org.a11y.Status")) emit accessibilityChanged();
}

} // namespace platform::atspi

#include "platform/linux/moc_Atspi.cpp"
