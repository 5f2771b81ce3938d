#pragma once

// Documents and web pages of other applications, read over AT-SPI 2, and whether this process
// can read other windows at all (the X display answers).
//
// We speak AT-SPI's D-Bus protocol through QtDBus instead of linking libatspi: libatspi keeps
// process-wide state without locks and attaches its connections to applications to GLib's
// default main context, which Qt's GUI thread runs, so it cannot be kept on one thread of ours;
// and its bus look-up waits D-Bus's default 25 s. Here every call carries its own time-out of at
// most half a second and may come from any thread (the workers of the sensing services).
// The log facility first, since Qt's keyword macros would clash with its names; moc cannot
// read it and does not need it.
#ifndef Q_MOC_RUN
#include "platform/Log.h"
#endif

#include "platform/AccessibilityTrust.h"
#include "platform/BrowserTabs.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "platform/linux/SessionBusFollower.h"

#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::atspi {

class AccessibilityBus;
class Budget;
struct Frame;

// The session's accessibility bus, reached when it is first needed and again after it went
// away. One is shared by the three services below.
std::shared_ptr<AccessibilityBus> sessionAccessibilityBus(const Clock& clock);

// The document a window shows, as a URL text: the document URL the application exposes over
// AT-SPI, else a full path that the title holds, else the newest entry of the recently used
// files whose name the title shows; a web browser's title is a page's, and is never taken as a
// file. Blocks for at most about 0.4 s. An application left alone after failing is asked again
// at once about a window other than the last one asked about (a window come to the front). What
// the X11 window system takes as its document source.
using DocumentSource = std::function<std::optional<std::string>(WindowHandle window, std::int32_t pid,
                                                                const std::optional<std::string>& title)>;
DocumentSource makeDocumentSource(std::shared_ptr<AccessibilityBus> bus);

// The tabs of Firefox and Chromium-based browsers. The front tab is the "DocURL" (Firefox) or
// "URI" (Chromium) attribute of the shown web document in the browser's front window. A
// window's tabs are its page tab list, each tab's address that of the loaded page of the same
// title (a tab not loaded yet has none, and is left out); a tab is selected through its list's
// selection, else its own action. A browser that shows no tab list gives its shown page alone
// and selects nothing. No browser's remote-debugging port is ever used.
//
// The front window is the browser's active one, else (the browser behind another program) its
// topmost in the window system's stacking: with a window system, each of the browser's windows
// on the bus is matched to its window there (the same process, the same title). Without one,
// or without a match, it is a lone window shown. A tab is looked for in every window, minimised
// ones too, and a selected tab names the window that holds it.
class AtspiBrowserTabs final : public BrowserTabs {
public:
    AtspiBrowserTabs(std::shared_ptr<AccessibilityBus> bus, Logger logger, const WindowSystem* windows = nullptr);

    bool supports(const std::string& bundleID) const override;
    TabReading frontTab(const std::string& bundleID) override;
    TabReading frontWindowTabs(const std::string& bundleID) override;
    TabSelection selectTab(const std::string& bundleID, const std::string& url) override;

private:
    struct BrowserWindow;
    // The browser's windows, its front one first; `hasFront` tells whether the first is the front.
    std::vector<BrowserWindow> windowsOf(const std::string& bundleID, const Budget& budget, bool& hasFront);
    // The front window of a browser this reads; without one, `early` is the reading to give:
    // nothing, or a failure when the bus or the time ran out.
    std::optional<BrowserWindow> frontWindow(const std::string& bundleID, const Budget& budget, TabReading& early);

    std::shared_ptr<AccessibilityBus> bus_;
    Logger logger_;
    const WindowSystem* windows_;
};

// On X11 no grant is needed to read windows: trusted means the X display answers. Documents,
// pages and tabs need the accessibility bus too, and come back empty without it. Whether
// applications expose their documents is the desktop's org.a11y.Status.IsEnabled switch, which
// this never turns on behind the user's back.
// The switch and the accessibility bus are followed on the session bus, and on its new connection
// when it comes back (for the shared accessibility bus too).
class DesktopAccessibilityTrust final : public AccessibilityTrust, public SessionBusFollower {
    Q_OBJECT
public:
    struct Hooks {
        // Whether the X display answers; by default a round trip on a connection of our own.
        std::function<bool()> displayAnswers;
        // Starts a program with a fixed argument vector (no shell); false when it did not start.
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> start;
        // The program's path when it is installed.
        std::function<std::optional<std::string>(const std::string& program)> find;
    };

    explicit DesktopAccessibilityTrust(std::shared_ptr<AccessibilityBus> bus, QObject* parent = nullptr);
    DesktopAccessibilityTrust(std::shared_ptr<AccessibilityBus> bus, Hooks hooks, QObject* parent = nullptr);
    ~DesktopAccessibilityTrust() override;

    bool isTrusted() const override;
    // Opens the desktop's accessibility settings when not trusted; the state after.
    bool promptForTrust() override;
    void openSettings() override;

    // org.a11y.Status.IsEnabled; none when the session bus does not tell.
    std::optional<bool> documentsExposed() const;

    // The settings pages tried in order, each a program and its arguments.
    static const std::vector<std::vector<std::string>>& settingsCommands();

    void followSessionBus(const QDBusConnection& bus) override;

private slots:
    void statusPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    struct Display;
    void watchSessionBus();
    void unwatchSessionBus();

    std::shared_ptr<AccessibilityBus> bus_;
    Hooks hooks_;
    std::unique_ptr<Display> display_;
    QDBusConnection session_;
    QObject* launcherWatcher_ = nullptr;
};

} // namespace platform::atspi
