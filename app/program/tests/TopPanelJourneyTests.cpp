// The island under a top panel, as Xfce installs it, with the window managers users have: Openbox
// (which raises a clicked dock over everything), xfwm4 and Metacity (which stack docks above every
// window that stays on top and keep such windows out of a panel's strip). The island sits at the
// panel's centre, above it, and opens from the screen's top edge, after a click in the panel, a
// restarted panel and a focus session alike.
#include "journey/Journey.h"
#include "journey/Xcb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// How long the panel has for each step under a loaded machine: to come up, and to end.
constexpr int panelStartLimitMs = 60000;
constexpr int panelEndLimitMs = 20000;
constexpr auto panelBusName = "org.xfce.Panel";

// Xfce's panel with the layout it writes at its first start: a panel along the top, started and
// ended by the journey itself, each step waiting for the panel's sign. Started, it owns its name
// on the session bus and its window is mapped along the top; ended, its processes (its plugins'
// ones with it, in its process group) are gone, its name is free and its strut has left the work
// area, so that the next panel neither finds the name taken (and gives up) nor is taken for this
// one. What it prints goes to a log of the case kept with the journeys' artifacts, between notes
// of each step, so that a panel gone missing can be told from one that never came.
//
// It is ended by its process id, as a session ends it, not with `xfce4-panel --quit`: when that
// call fails (no panel, or one that ends before it answers) the client opens a dialog and waits
// for a click, forever.
class XfcePanel {
public:
    XfcePanel(const Desktop& desktop, const QString& name)
        : desktop_(desktop), logPath_(artifactPath(name + QStringLiteral(".panel.log"))) {
        QFile::remove(logPath_);
        clock_.start();
        QObject::connect(&process_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            note(QStringLiteral("panel %1 ended: %2").arg(QString::number(pid_), ending(code, status)));
        });
        ready_ = start();
    }
    XfcePanel(const XfcePanel&) = delete;
    XfcePanel& operator=(const XfcePanel&) = delete;
    ~XfcePanel() { quit(); }

    // Whether the last start came up.
    bool isReady() const { return ready_; }
    // The running panel's window along the top of the screen; none when it did not show in
    // time, and at once when the panel has ended.
    std::optional<WindowInfo> window() const {
        std::optional<WindowInfo> found;
        waitUntil([&] {
            found = topWindow();
            return found || !isRunning();
        });
        return found;
    }
    // Ended and started again: a new dock window mapped while the island is up. (`xfce4-panel -r`
    // does the same from inside the panel, but on a loaded machine the new process can find the
    // old one still holding the panel's bus name and give up, leaving no panel at all.)
    bool restart() {
        if (!window()) return false;
        return quit() && (ready_ = start());
    }
    // What became of the panel, for a failure's message.
    QString state() const {
        if (pid_ == 0) return QStringLiteral("xfce4-panel did not start (see %1)").arg(logPath_);
        const QString now = isRunning() ? QStringLiteral("runs")
                                        : QStringLiteral("ended: ") + ending(process_.exitCode(), process_.exitStatus());
        return QStringLiteral("panel %1 %2 (see %3)").arg(QString::number(pid_), now, logPath_);
    }
    // A line in the panel's log, after the time since the case began.
    void note(const QString& text) const {
        QFile log(logPath_);
        if (log.open(QIODevice::Append | QIODevice::Text)) {
            log.write(QStringLiteral("== %1 s: %2\n")
                          .arg(QString::number(static_cast<double>(clock_.elapsed()) / 1000.0, 'f', 3), text)
                          .toUtf8());
        }
    }

private:
    static QString ending(int code, QProcess::ExitStatus status) {
        return (status == QProcess::CrashExit ? QStringLiteral("signal ") : QStringLiteral("status ")) +
               QString::number(code);
    }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    std::optional<WindowInfo> topWindow() const {
        for (const auto& info : desktop_.mappedWindowsOf(pid_)) {
            if (info.className == QLatin1String("Xfce4-panel") && info.frame.top() == 0 &&
                info.frame.width() == desktop_.screen().width() && info.frame.height() < 100) {
                return info;
            }
        }
        return std::nullopt;
    }

    bool start() {
        // Its own process group, which its plugins' processes join, to end with it.
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(logPath_, QIODevice::Append);
        process_.start(QStringLiteral("xfce4-panel"), {});
        if (!process_.waitForStarted()) {
            note(QStringLiteral("xfce4-panel did not start: ") + process_.errorString());
            pid_ = 0;
            return false;
        }
        pid_ = process_.processId();
        note(QStringLiteral("panel %1 started").arg(pid_));
        const bool up = waitUntil(
            [&] { return !isRunning() || (busNameOwnerPid(QString::fromLatin1(panelBusName)) == pid_ && topWindow()); },
            panelStartLimitMs);
        if (up && isRunning()) {
            note(QStringLiteral("panel %1 owns its bus name, its window mapped").arg(pid_));
            return true;
        }
        note(QStringLiteral("panel %1 did not come up in time: ").arg(pid_) + state());
        return false;
    }
    // Ended, with its plugins, and gone from the bus and the screen; false (and noted) when it
    // had to be killed or did not go.
    bool quit() {
        if (pid_ == 0) return true;
        const auto group = static_cast<pid_t>(pid_);
        bool clean = true;
        if (isRunning()) {
            note(QStringLiteral("SIGTERM to panel %1").arg(pid_));
            ::kill(group, SIGTERM);
        }
        const auto ended = [&] { return !isRunning() && !processGroupRuns(group); };
        if (!waitUntil(ended, panelEndLimitMs)) {
            note(QStringLiteral("panel %1 or its plugins still ran after %2 s: killed")
                     .arg(QString::number(pid_), QString::number(panelEndLimitMs / 1000)));
            ::kill(-group, SIGKILL);
            waitUntil(ended);
            clean = false;
        }
        const bool gone = waitUntil([&] {
            return !busNameOwnerPid(QString::fromLatin1(panelBusName)) && desktop_.workArea().top() == 0 &&
                   !topWindow();
        });
        note(gone ? QStringLiteral("panel %1 gone: bus name free, work area whole").arg(pid_)
                  : QStringLiteral("panel %1 still held its bus name, its strut or its window").arg(pid_));
        return clean && gone;
    }

    const Desktop& desktop_;
    QString logPath_;
    QElapsedTimer clock_;
    QProcess process_;
    qint64 pid_ = 0;
    bool ready_ = false;
};

// What explains a failed case, kept with its artifacts: the screen, the windows mapped with
// their properties and the work area (in the panel's log), and the program's log.
class FailureRecord {
public:
    FailureRecord(const Desktop& desktop, const XfcePanel& xfce, Program& program, QString name)
        : desktop_(desktop), xfce_(xfce), program_(program), name_(std::move(name)) {}
    FailureRecord(const FailureRecord&) = delete;
    FailureRecord& operator=(const FailureRecord&) = delete;
    ~FailureRecord() {
        if (!::testing::Test::HasFailure()) return;
        const QRect area = desktop_.workArea();
        xfce_.note(QStringLiteral("the case failed; %1; the work area %2x%3%4%5; the windows mapped, bottom to top:\n")
                       .arg(xfce_.state(), QString::number(area.width()), QString::number(area.height()),
                            QString::asprintf("%+d", area.x()), QString::asprintf("%+d", area.y())) +
                   desktop_.describeWindows());
        const QString picture = saveArtifact(desktop_.grab(), name_ + QStringLiteral("-failed"));
        QFile log(artifactPath(name_ + QStringLiteral(".program.log")));
        if (log.open(QIODevice::WriteOnly)) log.write(program_.log());
        ADD_FAILURE() << "what explains the failure was kept: " << picture.toStdString() << ", "
                      << log.fileName().toStdString() << " and " << xfce_.state().toStdString();
    }

private:
    const Desktop& desktop_;
    const XfcePanel& xfce_;
    Program& program_;
    QString name_;
};

class TopPanelJourney : public ::testing::TestWithParam<WindowManager> {};

// The island as the screen shows it: drawn at the top of the program's panel window, over the
// middle of the top panel, and stacked above it.
void expectIslandOverThePanel(const Desktop& desktop, Program& program, const XfcePanel& xfce,
                              const QString& when) {
    const auto top = xfce.window();
    ASSERT_TRUE(top) << when.toStdString() << ": " << xfce.state().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << when.toStdString() << program.log().toStdString();
    EXPECT_EQ(panel->frame.top(), 0) << when.toStdString();
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, top->id); }))
        << "the top panel is stacked above the island " << when.toStdString();
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << "no island drawn " << when.toStdString();
    // At the top of the screen (its rounded top edge blends with the panel), not below the panel.
    EXPECT_LE(island.top(), 8) << when.toStdString();
    EXPECT_TRUE(island.left() < desktop.screen().width() / 2 && island.right() > desktop.screen().width() / 2)
        << when.toStdString();
}

// The pointer brought up to `to` from below opens the switcher, and taken away lets it close.
void hoverOpensTheNotch(const Desktop& desktop, Program& program, QPoint to, const char* what) {
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    const auto since = program.log().size();
    ASSERT_TRUE(desktop.movePointerSlowly(to, 25, 15));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since))
        << "the pointer " << what << " opened nothing\n"
        << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel);
    // The switcher shows, and stays while the pointer rests where it opened it: nothing is to
    // happen, so this waits a fixed while.
    const QRect below(panel->frame.x(), 0, panel->frame.width(), desktop.screen().height() / 2);
    ASSERT_TRUE(waitUntil([&] { return darkShape(desktop, below).height() >= 40; })) << "no switcher drawn " << what;
    QThread::msleep(1000);
    EXPECT_GE(darkShape(desktop, below).height(), 40) << "the switcher closed while the pointer rested " << what;
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), below.height())),
                 QStringLiteral("switcher-under-top-panel-%1").arg(QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('-'))));
    ASSERT_TRUE(desktop.movePointerSlowly(restingPlace(desktop), 10, 15));
    // Closed again: only the island is drawn.
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; }));
}

// The picture of an area once it has kept still for a second and shows something; null on timeout.
QImage settledPicture(const Desktop& desktop, const QRect& area) {
    QImage shot;
    QElapsedTimer unchanged;
    const bool settled = waitUntil([&] {
        const QImage now = desktop.grab(area);
        if (now != shot || !unchanged.isValid()) {
            shot = now;
            unchanged.start();
        }
        return unchanged.elapsed() >= 1000 && brightPixels(shot, shot.rect(), 200) > 20;
    });
    return settled ? shot : QImage();
}

// Our item in the panel's tray: where the panel's picture changed once the program ran, left of
// the clock.
QPoint trayIcon(const Desktop& desktop, const QRect& panel, const QImage& before) {
    QPoint found;
    waitUntil([&] {
        const QImage now = desktop.grab(panel);
        if (now.size() != before.size()) return false;
        // The first run of changed columns from the middle rightwards.
        int left = -1;
        int right = -1;
        for (int x = now.width() / 2 + 300; x < now.width(); ++x) {
            bool changed = false;
            for (int y = 0; y < now.height() && !changed; ++y) changed = now.pixel(x, y) != before.pixel(x, y);
            if (changed && left < 0) left = x;
            if (!changed && left >= 0) {
                right = x;
                break;
            }
        }
        if (left < 0 || right - left < 8) return false;
        found = QPoint(panel.left() + (left + right) / 2, panel.top() + now.height() / 2);
        return true;
    });
    return found;
}

TEST_P(TopPanelJourney, TheIslandStaysAboveThePanelAndOpensFromTheTopEdge) {
    const WindowManager& manager = GetParam();
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ReplacedWindowManager windowManager(manager);
    ASSERT_TRUE(windowManager.isReady()) << windowManager.failure().toStdString();
    const QString name = QStringLiteral("top-panel-%1").arg(QString::fromLatin1(manager.binary));
    XfcePanel xfce(desktop, name);
    Program program;
    FailureRecord record(desktop, xfce, program, name);
    ASSERT_TRUE(xfce.isReady()) << xfce.state().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop.workArea().top() > 0; })) << "no panel at the top";
    const auto top = xfce.window();
    ASSERT_TRUE(top);
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    const QImage panelBefore = settledPicture(desktop, top->frame);
    ASSERT_FALSE(panelBefore.isNull()) << "the panel was never drawn";

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    xfce.note(QStringLiteral("quenlot %1 started").arg(program.pid()));
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("at the start"));
    if (HasFatalFailure()) return;

    // Up to the very top edge of the screen, and onto the island in the middle of the panel.
    const QPoint topEdge(desktop.screen().width() / 2, 0);
    hoverOpensTheNotch(desktop, program, topEdge, "at the top edge");
    if (HasFatalFailure()) return;

    // A click in the panel, on our own tray icon: the panel takes the click, our menu opens.
    const QPoint icon = trayIcon(desktop, top->frame, panelBefore);
    ASSERT_FALSE(icon.isNull()) << "our tray icon never showed in the panel";
    ASSERT_TRUE(desktop.click(icon));
    ASSERT_TRUE(desktop.key(QStringLiteral("Escape")));
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("after a click in the panel"));
    if (HasFatalFailure()) return;
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), 80)),
                 QStringLiteral("island-under-top-panel-%1").arg(QString::fromLatin1(manager.binary)));
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel);
    hoverOpensTheNotch(desktop, program, waitForIsland(desktop, panel->frame).center(), "on the island");
    if (HasFatalFailure()) return;

    ASSERT_TRUE(xfce.restart()) << xfce.state().toStdString();
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("after the panel restarted"));
    if (HasFatalFailure()) return;

    // A session needs a task: a window in front, taken by the program as its task before the
    // command is carried out. It stays clear of the notch's panel, whose dark shapes are measured.
    TestWindow task(desktop, QStringLiteral("journey-task"), QStringLiteral("30x8+0+320"));
    ASSERT_TRUE(task.activate());
    xfce.note(QStringLiteral("quenlot start-focus 10"));
    const auto since = program.log().size();
    CommandResult started;
    ASSERT_TRUE(waitUntil([&] {
        started = program.run({QStringLiteral("start-focus"), QStringLiteral("10")});
        return started.exitCode == 0;
    })) << program.report(started);
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    // The card that says so shows, and closes by itself; the session's time stays beside the island.
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() >= 40; }));
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; }, 30000));
    xfce.note(QStringLiteral("the focus session's card closed"));
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("during a focus session"));
    if (HasFatalFailure()) return;
    hoverOpensTheNotch(desktop, program, topEdge, "at the top edge during a focus session");
}

// A panel gone behind the journey's back (a crash, another client's quit) is told at once, with
// how it ended, and ending the journey's panel leaves nothing behind: no process of its group, no
// window of its class. Asked to quit with no panel there, `xfce4-panel --quit` opened a dialog and
// waited on it, and the journey's end of the panel gave up on it after 30 s and left it mapped.
TEST(XfcePanelHarness, APanelGoneIsToldAtOnceAndLeavesNothingBehind) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    qint64 pid = 0;
    {
        XfcePanel xfce(desktop, QStringLiteral("top-panel-gone"));
        ASSERT_TRUE(xfce.isReady()) << xfce.state().toStdString();
        const auto top = xfce.window();
        ASSERT_TRUE(top);
        pid = top->pid;
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_TRUE(waitUntil([&] { return xfce.state().contains(QStringLiteral("ended: signal 9")); }))
            << xfce.state().toStdString();
        EXPECT_FALSE(xfce.window());
    }
    EXPECT_FALSE(processGroupRuns(pid));
    const auto panelWindows = [&] {
        const auto windows = desktop.mappedWindows();
        return std::count_if(windows.begin(), windows.end(),
                             [](const WindowInfo& info) { return info.className == QLatin1String("Xfce4-panel"); });
    };
    EXPECT_EQ(panelWindows(), 0) << desktop.describeWindows().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TopPanelJourney, ::testing::ValuesIn(windowManagers()),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return testName(info.param); });

// A grey bar along the top that no window manager manages (an override-redirect dock, as tiling
// desktops run theirs), mapped over whatever is there on a connection of its own; it goes with
// the object.
class UnmanagedBar {
public:
    explicit UnmanagedBar(int height) : x_(xcb::connect()) {
        if (!x_.connection) return;
        id_ = xcb_generate_id(x_.connection);
        const std::uint32_t values[] = {0x808080, 1};
        xcb_create_window(x_.connection, XCB_COPY_FROM_PARENT, id_, x_.screen->root, 0, 0, x_.screen->width_in_pixels,
                          std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const std::uint32_t dock = xcb::atom(x_.connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(x_.connection, XCB_PROP_MODE_REPLACE, id_, xcb::atom(x_.connection, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        xcb_map_window(x_.connection, id_);
        xcb_flush(x_.connection);
    }
    UnmanagedBar(const UnmanagedBar&) = delete;
    UnmanagedBar& operator=(const UnmanagedBar&) = delete;
    ~UnmanagedBar() {
        if (x_.connection) xcb_disconnect(x_.connection);
    }
    WindowId id() const { return id_; }

private:
    xcb::Screen x_;
    WindowId id_ = 0;
};

// The island is drawn over such a bar, whether the bar was there first or came later, and the
// switcher opens from it over the bar.
TEST(UnmanagedBarJourney, TheIslandIsDrawnOverABarNoManagerManages) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    TestWindow background(desktop);
    ASSERT_TRUE(background.isShown());
    ASSERT_TRUE(background.maximize());
    auto bar = std::make_unique<UnmanagedBar>(30);
    ASSERT_TRUE(desktop.waitForWindow([&](const WindowInfo& info) { return info.id == bar->id(); })) << "the bar never showed";

    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    const auto expectIslandOverTheBar = [&](const char* when) {
        EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, bar->id()); })) << "the bar covers the island " << when;
        const QRect island = waitForIsland(desktop, panel->frame);
        EXPECT_FALSE(island.isEmpty()) << "no island drawn " << when;
        EXPECT_LE(island.top(), 8) << when;
        return island;
    };
    const QRect island = expectIslandOverTheBar("with the bar there first");
    ASSERT_FALSE(island.isEmpty());
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), 80)), QStringLiteral("island-over-unmanaged-bar"));

    hoverOpensTheNotch(desktop, program, island.center(), "on the island over the bar");
    if (HasFatalFailure()) return;

    // A bar that restarts maps a new window over the island, and no manager restacks anything.
    bar = std::make_unique<UnmanagedBar>(30);
    ASSERT_TRUE(desktop.waitForWindow([&](const WindowInfo& info) { return info.id == bar->id(); }))
        << "the new bar never showed";
    expectIslandOverTheBar("after the bar came back");
}

} // namespace
