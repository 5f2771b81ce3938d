#pragma once

// The keyboard focus among the desktop's windows, as a panel that takes the keyboard for a
// moment needs it: which window the manager names active, handing the keyboard back to a
// window, and the user switching to another workspace (after which a floating panel is put in
// front again).
#include "platform/WindowSystem.h"

#include <QObject>

namespace platform {

class DesktopFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window the window manager names active; 0 when it names none. That window has the
    // keyboard unless one no manager manages (such as our panel) took it: the manager then names
    // none (Openbox, xfwm4) or that window (Metacity).
    virtual WindowHandle activeWindow() const = 0;
    // Asks the window manager to make `window` the active window, which gives it the keyboard.
    virtual void activate(WindowHandle window) = 0;

signals:
    // The user switched to another workspace; emitted on the GUI thread.
    void workspaceChanged();
};

} // namespace platform
