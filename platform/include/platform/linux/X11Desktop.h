#pragma once

// The desktop services on an X11 session: one connection to the X server with its event thread,
// shared by the window system, the workspace and the screens made from it. Notifications reach
// the GUI thread (the thread that makes the services) by queued calls.
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/linux/DesktopLauncher.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::x11 {

class Connection;

// Opens the display (DISPLAY when `display` is empty) and starts its event thread. When the
// display cannot be reached, logs one line and returns nothing: the services are then absent.
std::shared_ptr<Connection> openDisplay(Logger logger, const std::string& display = {});

// Why the display `name` cannot be opened, in a few words for the user; none when it opens. The
// connection is let go at once. A display that has not answered within a few seconds cannot be
// opened either: its attempt is left to end by itself.
std::optional<std::string> displayFailure(const std::string& name);

// Where a window's document comes from (accessibility, the title, recently used files), called
// on the caller's worker thread with the window, its process and its title.
using DocumentSource = std::function<std::optional<std::string>(WindowHandle window, std::int32_t pid,
                                                                const std::optional<std::string>& title)>;

class X11WindowSystem : public WindowSystem {
public:
    using WindowSystem::WindowSystem;
    // Without a source, `document` answers nothing.
    virtual void setDocumentSource(DocumentSource source) = 0;
};

// Each service keeps the connection alive; make them on the GUI thread. The workspace starts
// applications and hands them files and pages through `launcher`; without one it cannot. It
// reads the desktop entries on a worker whose answers come back through `scheduler` (the GUI
// thread's; one of its own when none is given).
std::unique_ptr<X11WindowSystem> makeWindowSystem(std::shared_ptr<Connection> connection);
std::unique_ptr<Workspace> makeWorkspace(std::shared_ptr<Connection> connection,
                                         std::unique_ptr<DesktopLauncher> launcher = nullptr,
                                         Scheduler* scheduler = nullptr);
std::unique_ptr<Screens> makeScreens(std::shared_ptr<Connection> connection);

} // namespace platform::x11
