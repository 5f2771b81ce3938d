#pragma once

// Other applications' windows: their facts, moving and raising them, and notifications of
// changes for the processes being observed. Reads and writes block and are safe from any
// thread: callers run them on a worker with a deadline. Each request of the backend is itself
// bounded (half a second), so a hung application cannot hold a worker for long.
#include "platform/Geometry.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A window of another application (on X11 its window id); 0 is no window.
using WindowHandle = std::uint64_t;

// What is read of a window in front at once.
struct WindowFacts {
    std::optional<std::string> title;
    std::optional<std::string> document;
    std::optional<Rect> frame;
    std::optional<bool> isFullScreen;  // only when asked for
};

class WindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process's top-level windows in the application's order, minimised ones included: its
    // normal and dialog windows that are on the taskbar.
    virtual std::vector<WindowHandle> windows(std::int32_t pid) const = 0;
    // None when the flag cannot be read.
    virtual std::optional<bool> isMinimized(WindowHandle window) const = 0;
    virtual std::optional<std::string> title(WindowHandle window) const = 0;
    // The document the window shows, as a URL text, when the application tells.
    virtual std::optional<std::string> document(WindowHandle window) const = 0;
    // The outer frame, top-left origin.
    virtual std::optional<Point> position(WindowHandle window) const = 0;
    virtual std::optional<Size> size(WindowHandle window) const = 0;
    // Both at once, which a backend may read in one go; none when either cannot be read.
    virtual std::optional<Rect> frame(WindowHandle window) const {
        const auto origin = position(window);
        const auto extent = size(window);
        if (!origin || !extent) return std::nullopt;
        return Rect{origin->x, origin->y, extent->width, extent->height};
    }
    virtual std::optional<WindowHandle> focusedWindow(std::int32_t pid) const = 0;
    virtual std::optional<WindowHandle> mainWindow(std::int32_t pid) const = 0;
    // The managed windows as the window manager stacks them, the topmost first (minimised ones
    // keep their place); empty where it does not tell.
    virtual std::vector<WindowHandle> stackingOrder() const { return {}; }
    // The window manager's full-screen state of the window; none where it does not tell, and
    // callers then judge by the frame.
    virtual std::optional<bool> isFullScreen(WindowHandle) const { return std::nullopt; }
    // The title, document and frame, and the full-screen state when `withFullScreen`; a backend
    // may read them in a single trip.
    virtual WindowFacts facts(WindowHandle window, bool withFullScreen) const {
        WindowFacts f{title(window), document(window), frame(window), std::nullopt};
        if (withFullScreen) f.isFullScreen = isFullScreen(window);
        return f;
    }

    // True when the request was accepted.
    virtual bool setPosition(WindowHandle window, Point origin) = 0;
    virtual bool setSize(WindowHandle window, Size size) = 0;
    virtual bool setMain(WindowHandle window) = 0;
    // 0 on success, else an error code of the backend.
    virtual int raise(WindowHandle window) = 0;

    // Starts the notifications of a process (focused or main window changed, window created);
    // false when it cannot be observed.
    virtual bool observe(std::int32_t pid) = 0;
    virtual void stopObserving(std::int32_t pid) = 0;
    // Title changes of one window of an observed process.
    virtual void watchTitle(std::int32_t pid, WindowHandle window) = 0;
    virtual void unwatchTitle(std::int32_t pid, WindowHandle window) = 0;

signals:
    // A notification of an observed process; emitted on the GUI thread.
    void windowChanged(int pid);
};

} // namespace platform
