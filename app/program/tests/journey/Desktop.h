#pragma once

// Journeys: the X desktop seen and driven from outside, as a user and a window manager see it.
// Input goes through XTEST (the pointer here, keys through xdotool); windows, stacking, focus and pictures are read over an X
// connection of the test's own.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace quenlot::journey {

using WindowId = std::uint32_t;

// A window a user sees: a managed client window, or an unmanaged one (menus, tooltips).
struct WindowInfo {
    WindowId id = 0;
    QString title;
    QString instance;  // WM_CLASS, first part
    QString className; // WM_CLASS, second part
    qint64 pid = 0;    // _NET_WM_PID, 0 when unset
    QRect frame;       // the window itself, in root coordinates
    bool overrideRedirect = false;
};

class Desktop {
public:
    Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    bool isConnected() const { return connection_ != nullptr; }
    QRect screen() const;
    // _NET_WORKAREA of the first desktop: the screen less the panels' struts; empty when unset.
    QRect workArea() const;

    // --- what shows
    // The mapped windows, bottom to top.
    std::vector<WindowInfo> mappedWindows() const;
    std::vector<WindowInfo> mappedWindowsOf(qint64 pid) const;
    // Waits for a mapped window that matches; none on timeout.
    std::optional<WindowInfo> waitForWindow(const std::function<bool(const WindowInfo&)>& matches,
                                            int timeoutMs = 20000) const;
    std::optional<WindowInfo> window(WindowId id) const;
    std::optional<QRect> geometry(WindowId id) const;
    // Where the window manager has put the window once it stays there, the window active: none
    // when it does not settle in time.
    std::optional<QRect> settledFrame(WindowId id) const;
    WindowId activeWindow() const;
    // Whether the keyboard is in the window (the X input focus is it or a window inside it),
    // whatever the window manager names active.
    bool hasKeyboard(WindowId id) const;
    // _NET_CLIENT_LIST_STACKING: the managed windows, bottom to top. xfwm4 leaves it empty when it
    // took on its only window while it managed no other, until it manages a second.
    std::vector<WindowId> stacking() const;
    // Whether `upper` is stacked above `lower` as the X server stacks them (windows the manager
    // does not manage included), both mapped.
    bool isAbove(WindowId upper, WindowId lower) const;
    // The atom names of the window's _NET_WM_STATE ("_NET_WM_STATE_FULLSCREEN"...).
    QStringList wmState(WindowId id) const;
    // The mapped windows, bottom to top, one a line with what tells them apart (class, title,
    // process, frame, type, state, the active one): what a failed journey keeps beside its picture.
    QString describeWindows() const;
    // Whether a compositing manager runs (owns _NET_WM_CM_S0).
    bool hasCompositor() const;

    // --- what the window manager does on request
    bool activate(WindowId id) const;
    bool setFullScreen(WindowId id, bool on) const;
    bool setMaximized(WindowId id, bool on) const;
    // Closes the window as its title bar's button or a pager does (the manager asks the program
    // to close it); waits until it is no longer mapped.
    bool close(WindowId id, int timeoutMs = 60000) const;

    // --- input, as a user gives it
    bool movePointer(QPoint to) const;
    // From where it is to `to` in `steps` moves, `stepMs` apart.
    bool movePointerSlowly(QPoint to, int steps = 20, int stepMs = 20) const;
    // A drag with the first button as a hand gives it, through the pointing device: pressed at
    // `from`, held a moment, moved to `to` in `steps` moves `stepMs` apart, held a moment,
    // released.
    bool drag(QPoint from, QPoint to, int steps = 20, int stepMs = 50) const;
    // Puts the pointer there at once, as remote desktops and xdotool do: no device moves.
    bool warpPointer(QPoint to) const;
    bool click(QPoint at, int button = 1) const;
    // A click as a hand gives it: the press, then the release a moment later. Controls that took
    // a press and its release in the same instant for no click at all take this one.
    bool pressAndRelease(QPoint at) const;
    // xdotool key names: "ctrl+shift+p", "Escape".
    bool key(const QString& keys) const;
    bool type(const QString& text) const;
    QPoint pointer() const;

    // --- pictures
    // What the screen shows (as composited), or a part of it; null when it cannot be read.
    QImage grab(const QRect& area = {}) const;

private:
    std::uint32_t atom(const char* name) const;
    std::vector<std::uint32_t> cardinals(WindowId id, const char* property, std::uint32_t type) const;
    QString text(WindowId id, const char* property) const;
    QStringList atomNames(WindowId id, const char* property) const;
    bool fakeMotion(QPoint to) const;
    // A request to the window manager about `id`, as pagers send them.
    void sendToManager(WindowId id, const char* type, const std::array<std::uint32_t, 5>& data) const;
    void sendStateMessage(WindowId id, std::uint32_t action, const char* state, const char* second = nullptr) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// xdotool with these arguments, until it ends.
bool xdotool(const QStringList& arguments);

// A plain window of another program (an xterm on a white background), to put in front, maximize
// or make full screen; `geometry` as xterm takes it ("COLUMNSxROWS+X+Y"), else where the window
// manager puts it. It ends with the object.
class TestWindow {
public:
    explicit TestWindow(const Desktop& desktop, QString title = QStringLiteral("journey-window"), QString geometry = {});
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow();

    bool isShown() const { return id_ != 0; }
    WindowId id() const { return id_; }
    // Each waits until the window manager did it.
    bool activate();
    bool maximize();
    bool fullScreen();

private:
    const Desktop& desktop_;
    QString title_;
    QProcess process_;
    WindowId id_ = 0;
};

// Screenshots of journeys, kept under the build folder: artifacts/journeys/NAME.png. Returns
// the path written.
QString saveArtifact(const QImage& image, const QString& name);
// The path of another artifact (a log, a list of windows) in the same folder, the folder made.
QString artifactPath(const QString& fileName);

// Small looks at a picture: the mean brightness (0 to 255) of a region, and how many pixels
// in it are brighter (or darker) than a level.
double meanBrightness(const QImage& image, const QRect& region);
int brightPixels(const QImage& image, const QRect& region, int level = 200);
int darkPixels(const QImage& image, const QRect& region, int level = 60);
bool isDark(const QImage& image, const QRect& region, int level = 60);
// How many pixels in the region match.
int countPixels(const QImage& image, const QRect& region, const std::function<bool(QColor)>& matches);
// How far apart two colours are: their largest difference in one channel.
int channelDifference(QColor a, QColor b);

// The push buttons a picture shows, as the program's style draws them: a frame of a plain mid
// grey, one point wide with its corners rounded off, round a light face. Top to bottom, then
// left to right.
std::vector<QRect> buttonsIn(const QImage& image);
// The part of `after` that differs from `before` (of the same size) by more than `level` in a
// channel: the smallest rectangle holding it; empty when nothing differs.
QRect changedArea(const QImage& before, const QImage& after, int level = 40);

} // namespace quenlot::journey
