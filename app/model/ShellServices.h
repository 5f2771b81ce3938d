#pragma once

// What the model needs of the application shell: the desktop's focus filter, the software
// updater, the global shortcuts and the opening of windows. Each is one interface with an
// inert implementation, which the program uses until the shell provides the real one.
#ifndef Q_MOC_RUN
#include "model/ModelTypes.h"

#include "platform/Async.h"
#endif

#include <functional>
#include <optional>

namespace quenlot {

// The focus filter's one switch, "Remind me when I drift".
class FocusFilter {
public:
    virtual ~FocusFilter() = default;
    // The switch's current value; none when it could not be read.
    virtual platform::Task<std::optional<bool>> remindsWhenDrifting() = 0;
};

// Checks for, downloads and installs updates in the background.
class AppUpdater {
public:
    virtual ~AppUpdater() = default;
    // Starts the background checks; a second call does nothing.
    virtual void start() = 0;
    // Called when the update window should open; does nothing until set.
    std::function<void()> onShowWindow;
};

// System-wide keyboard shortcuts, by name; the keys are what the user recorded, else the name's
// default.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // `handler` runs on the GUI thread each time the shortcut's keys are released.
    virtual void onKeyUp(const ShortcutName& name, std::function<void()> handler) = 0;
};

// Turns a window request into the opened window.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    virtual void open(const WindowRequest& request) = 0;
};

// ---- the inert ones ------------------------------------------------------------------------

// No focus filter: the switch reads as off.
class InertFocusFilter final : public FocusFilter {
public:
    platform::Task<std::optional<bool>> remindsWhenDrifting() override { co_return false; }
};

// No updates are looked for.
class InertUpdater final : public AppUpdater {
public:
    void start() override {}
};

// No key is grabbed.
class InertGlobalShortcuts final : public GlobalShortcuts {
public:
    void onKeyUp(const ShortcutName&, std::function<void()>) override {}
};

// No window opens.
class InertWindowOpener final : public WindowOpener {
public:
    void open(const WindowRequest&) override {}
};

} // namespace quenlot
