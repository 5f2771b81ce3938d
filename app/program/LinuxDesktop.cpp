#include "LinuxDesktop.h"

#include "storage/Log.h"

#include "platform/FileUserDefaults.h"
#include "platform/linux/Atspi.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxIdleSession.h"
#include "platform/linux/PulseAudioInput.h"
#include "platform/linux/X11Desktop.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace quenlot {

namespace {

// Written once at start in a Wayland session, where only the X11 clients running under XWayland
// can be seen.
constexpr std::string_view waylandSession =
    "Session Wayland : seules les fenêtres XWayland sont suivies, celles des applications Wayland "
    "natives restent invisibles";

std::unique_ptr<platform::UserDefaults> userDefaults(std::string_view bundleIdentifier, const platform::Clock& clock) {
    if (const auto folder = platform::FileUserDefaults::standardFolder(bundleIdentifier)) {
        auto defaults = std::make_unique<platform::FileUserDefaults>(*folder, clock, Log::persistence());
        // The log may go where the user never looks, and every setting changed this session will
        // be refused: the one who started the program hears why, once.
        if (const auto& problem = defaults->unreadable()) {
            std::cerr << "quenlot: cannot read the settings " << problem->what << " " << problem->path.string() << " ("
                      << problem->reason << "): this session runs on the default settings and writes nothing there\n";
        }
        return defaults;
    }
    // Without a home folder nothing can be kept: the options live as long as the process.
    return std::make_unique<platform::MemoryUserDefaults>();
}

platform::IcsCalendarStore::Options calendarOptions(std::string_view bundleIdentifier, const platform::Clock& clock,
                                                    const platform::UserDefaults& defaults) {
    platform::IcsCalendarStore::Options options;
    // Without a home folder there is no calendar folder: access reads as denied.
    options.folder = platform::IcsCalendarStore::standardFolder(bundleIdentifier).value_or("/nonexistent");
    options.clock = &clock;
    options.defaults = &defaults;
    options.environmentAddress = platform::IcsCalendarStore::addressFromEnvironment();
    return options;
}

class X11Session final : public LinuxDesktop {
public:
    X11Session(std::shared_ptr<platform::x11::Connection> connection, std::string_view bundleIdentifier,
               const platform::Clock& clock, platform::Scheduler& scheduler)
        : defaults_(userDefaults(bundleIdentifier, clock)),
          bus_(platform::atspi::sessionAccessibilityBus(clock)),
          windows_(platform::x11::makeWindowSystem(connection)),
          // Restores and going back start programs and reopen documents and pages through it.
          workspace_(platform::x11::makeWorkspace(
              connection, std::make_unique<platform::DesktopLauncher>(scheduler, Log::restore()), &scheduler)),
          screens_(platform::x11::makeScreens(connection)),
          trust_(bus_),
          browsers_(bus_, Log::browsers(), windows_.get()),
          idle_(Log::engine()),
          audio_(scheduler, Log::engine()),
          calendar_(calendarOptions(bundleIdentifier, clock, *defaults_), Log::activity()),
          languageModel_(platform::makeLanguageModel(*defaults_, scheduler, Log::intelligence())) {
        windows_->setDocumentSource(platform::atspi::makeDocumentSource(bus_));
    }

    platform::UserDefaults& defaults() override { return *defaults_; }
    platform::WindowSystem& windows() override { return *windows_; }
    platform::Workspace& workspace() override { return *workspace_; }
    platform::Screens& screens() override { return *screens_; }
    platform::AccessibilityTrust& trust() override { return trust_; }
    platform::BrowserTabs& browserTabs() override { return browsers_; }
    platform::IdleSession& idleSession() override { return idle_; }
    platform::AudioInput& audioInput() override { return audio_; }
    platform::CalendarStore& calendarStore() override { return calendar_; }
    const platform::FileSystem& files() override { return files_; }
    platform::LanguageModel& languageModel() override { return *languageModel_; }

    void followSessionBus(const QDBusConnection& bus) override {
        idle_.followSessionBus(bus);
        trust_.followSessionBus(bus);
    }

private:
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<platform::atspi::AccessibilityBus> bus_;
    std::unique_ptr<platform::x11::X11WindowSystem> windows_;
    std::unique_ptr<platform::Workspace> workspace_;
    std::unique_ptr<platform::Screens> screens_;
    platform::atspi::DesktopAccessibilityTrust trust_;
    platform::atspi::AtspiBrowserTabs browsers_;
    platform::LinuxIdleSession idle_;
    platform::PulseAudioInput audio_;
    platform::IcsCalendarStore calendar_;
    platform::LinuxFileSystem files_;
    std::unique_ptr<platform::LanguageModel> languageModel_;
};

} // namespace

std::unique_ptr<LinuxDesktop> openLinuxDesktop(std::string_view bundleIdentifier, const platform::Clock& clock,
                                               platform::Scheduler& scheduler) {
    if (const char* type = std::getenv("XDG_SESSION_TYPE"); type && std::string_view(type) == "wayland") {
        Log::activity().notice(waylandSession);
    }
    auto connection = platform::x11::openDisplay(Log::accessibility());
    if (!connection) return nullptr;
    return std::make_unique<X11Session>(std::move(connection), bundleIdentifier, clock, scheduler);
}

} // namespace quenlot
