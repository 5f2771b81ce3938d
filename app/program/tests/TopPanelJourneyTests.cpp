// The island under a top panel, as Xfce installs it, with the window managers users have: Openbox
// (which raises a clicked dock over everything), xfwm4 and Metacity (which stack docks above every
// window that stays on top and keep such windows out of a panel's strip). The island sits at the
// panel's centre, above it, and opens from the screen's top edge, after a click in the panel, a
// restarted panel and a focus session alike.
#include "journey/Journey.h"
#include "journey/Xcb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <memory>
#include <optional>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The top of the work area: the height of the panels at the top of the screen.
int workAreaTop() {
    const QStringList values = shell(QStringLiteral("xprop -root _NET_WORKAREA")).section(QLatin1Char('='), 1).split(
        QLatin1Char(','));
    return values.size() >= 2 ? values[1].trimmed().toInt() : -1;
}

// Xfce's panel with the layout it writes at its first start: a panel along the top.
class XfcePanel {
public:
    explicit XfcePanel(const Desktop& desktop) : desktop_(desktop) { start(); }
    ~XfcePanel() { quit(); }
    // The panel's window along the top of the screen; none when it never showed.
    std::optional<WindowInfo> window() const {
        return desktop_.waitForWindow([&](const WindowInfo& info) {
            return info.className == QLatin1String("Xfce4-panel") && info.frame.top() == 0 &&
                   info.frame.width() == desktop_.screen().width() && info.frame.height() < 100;
        });
    }
    // Quit and started again: a new dock window mapped while the island is up. (`xfce4-panel -r`
    // does the same from inside the panel, but on a loaded machine the new process can find the
    // old one still holding the panel's bus name and give up, leaving no panel at all.)
    bool restart() {
        const auto before = window();
        if (!before) return false;
        quit();
        start();
        return waitUntil([&] {
            const auto after = window();
            return after && after->pid != before->pid;
        });
    }

private:
    void start() {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("xfce4-panel"), {});
    }
    // Ended and gone from the screen, so that the next panel is not taken for one running.
    void quit() {
        shell(QStringLiteral("xfce4-panel --quit"));
        if (!process_.waitForFinished(60000)) {
            process_.kill();
            process_.waitForFinished(20000);
        }
        waitUntil([] { return workAreaTop() == 0; });
    }

    const Desktop& desktop_;
    QProcess process_;
};

class TopPanelJourney : public ::testing::TestWithParam<WindowManager> {};

// The island as the screen shows it: drawn at the top of the program's panel window, over the
// middle of the top panel, and stacked above it.
void expectIslandOverThePanel(const Desktop& desktop, Program& program, const XfcePanel& xfce,
                              const QString& when) {
    const auto top = xfce.window();
    ASSERT_TRUE(top) << when.toStdString();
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
    XfcePanel xfce(desktop);
    ASSERT_TRUE(waitUntil([] { return workAreaTop() > 0; })) << "no panel at the top";
    const auto top = xfce.window();
    ASSERT_TRUE(top);
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    const QImage panelBefore = settledPicture(desktop, top->frame);
    ASSERT_FALSE(panelBefore.isNull()) << "the panel was never drawn";

    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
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

    ASSERT_TRUE(xfce.restart());
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("after the panel restarted"));
    if (HasFatalFailure()) return;

    const auto since = program.log().size();
    const auto started = program.run({QStringLiteral("start-focus"), QStringLiteral("10")});
    ASSERT_EQ(started.exitCode, 0) << started.error.toStdString();
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    // The card that says so shows, and closes by itself; the session's time stays beside the island.
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() >= 40; }));
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; }, 30000));
    expectIslandOverThePanel(desktop, program, xfce, QStringLiteral("during a focus session"));
    if (HasFatalFailure()) return;
    hoverOpensTheNotch(desktop, program, topEdge, "at the top edge during a focus session");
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
