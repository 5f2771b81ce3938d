#pragma once

// Everything the application model is built on, in one bundle: the platform's services (the
// real Linux ones in the program, the scripted desktop and virtual time in tests), the parts of
// the shell that are interfaces here, the notch controller, and the loggers the model writes to.
// The services must outlive the model; the owned parts move into it.
#ifndef Q_MOC_RUN
#include "model/ShellServices.h"
#include "notch/AbstractNotchController.h"
#include "storage/Log.h"

#include "platform/AccessibilityTrust.h"
#include "platform/AudioInput.h"
#include "platform/BrowserTabs.h"
#include "platform/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IdleSession.h"
#include "platform/LanguageModel.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/SerialWorker.h"
#include "platform/UserDefaults.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quenlot {

// Where the model and the services it makes write; tests read them.
struct ModelLoggers {
    platform::Logger activity = Log::activity();
    platform::Logger accessibility = Log::accessibility();
    platform::Logger browsers = Log::browsers();
    platform::Logger permissions = Log::permissions();
    platform::Logger restore = Log::restore();
    platform::Logger engine = Log::engine();
    platform::Logger notch = Log::notch();
    platform::Logger persistence = Log::persistence();
    platform::Logger intelligence = Log::intelligence();
};

struct AppServices {
    AppServices(const platform::Clock& clock, platform::Scheduler& scheduler, platform::UserDefaults& defaults,
                platform::Workspace& workspace, platform::WindowSystem& windows, platform::AccessibilityTrust& trust,
                platform::BrowserTabs& browserTabs, platform::IdleSession& idleSession, platform::AudioInput& audioInput,
                platform::CalendarStore& calendarStore, platform::Screens& screens, const platform::FileSystem& files,
                platform::LanguageModel& languageModel)
        : clock(clock), scheduler(scheduler), defaults(defaults), workspace(workspace), windows(windows), trust(trust),
          browserTabs(browserTabs), idleSession(idleSession), audioInput(audioInput), calendarStore(calendarStore),
          screens(screens), files(files), languageModel(languageModel) {}

    const platform::Clock& clock;
    platform::Scheduler& scheduler;
    platform::UserDefaults& defaults;
    platform::Workspace& workspace;
    platform::WindowSystem& windows;
    platform::AccessibilityTrust& trust;
    platform::BrowserTabs& browserTabs;
    platform::IdleSession& idleSession;
    platform::AudioInput& audioInput;
    platform::CalendarStore& calendarStore;
    platform::Screens& screens;
    const platform::FileSystem& files;
    platform::LanguageModel& languageModel;

    // The notch: the program's controller, or a test's recording one.
    std::unique_ptr<AbstractNotchController> notch;

    // The shell's parts, inert until the shell provides them.
    std::unique_ptr<FocusFilter> focusFilter = std::make_unique<InertFocusFilter>();
    std::unique_ptr<AppUpdater> updater = std::make_unique<InertUpdater>();
    std::unique_ptr<GlobalShortcuts> shortcuts = std::make_unique<InertGlobalShortcuts>();
    std::unique_ptr<WindowOpener> windowOpener = std::make_unique<InertWindowOpener>();

    // The application's identity: its bundle identifier (always ignored by the engine), its
    // short version, and whether the release table has notes for a version.
    std::optional<std::string> bundleIdentifier;
    std::string shortVersion = "1.0";
    std::function<bool(std::string_view version)> hasReleaseNotes = [](std::string_view) { return false; };

    // The names of the user's own folders, which name no project (read once, at start).
    std::unordered_set<std::string> userFolderNames;

    // Threads for the blocking services in the program; inline on virtual time in tests.
    platform::SerialWorker::Mode workerMode = platform::SerialWorker::Mode::thread;

    ModelLoggers loggers;
};

} // namespace quenlot
