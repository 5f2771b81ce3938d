#pragma once

// The real services of the user's X11 session, made once by the program: windows, the
// workspace and screens over one X connection, documents, pages and trust over AT-SPI, idleness
// from the screen saver and the login manager, the microphone through PulseAudio, calendars
// from .ics files, the file system, the user defaults and the language model they name.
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
#include "platform/UserDefaults.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"
#include "platform/linux/SessionBusFollower.h"

#include <memory>
#include <string_view>

namespace quenlot {

// When the session bus comes back, `followSessionBus` moves every service that watches it.
class LinuxDesktop : public platform::SessionBusFollower {
public:
    virtual ~LinuxDesktop() = default;

    virtual platform::UserDefaults& defaults() = 0;
    virtual platform::WindowSystem& windows() = 0;
    virtual platform::Workspace& workspace() = 0;
    virtual platform::Screens& screens() = 0;
    virtual platform::AccessibilityTrust& trust() = 0;
    virtual platform::BrowserTabs& browserTabs() = 0;
    virtual platform::IdleSession& idleSession() = 0;
    virtual platform::AudioInput& audioInput() = 0;
    virtual platform::CalendarStore& calendarStore() = 0;
    virtual const platform::FileSystem& files() = 0;
    virtual platform::LanguageModel& languageModel() = 0;
};

// None when the X display does not answer (the reason is logged). Make it on the GUI thread;
// `clock` and `scheduler` must outlive it.
std::unique_ptr<LinuxDesktop> openLinuxDesktop(std::string_view bundleIdentifier, const platform::Clock& clock,
                                               platform::Scheduler& scheduler);

} // namespace quenlot
