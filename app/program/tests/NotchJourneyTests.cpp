// The notch on a real X11 desktop, driven as a user drives it: the pointer on the island, clicks
// on it and on its menu, windows maximized or full screen in front, the command line.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <map>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

struct IslandDesktop {
    Desktop desktop;
    std::unique_ptr<TestWindow> background;
    std::unique_ptr<Program> program;
    QRect panel;
    QRect island;
};

// A white window filling the screen behind, the program started, its island drawn.
void startWithIsland(IslandDesktop& setup, ProgramOptions options = {}) {
    ASSERT_TRUE(setup.desktop.isConnected());
    ASSERT_TRUE(setup.desktop.movePointer(restingPlace(setup.desktop)));
    setup.background = std::make_unique<TestWindow>(setup.desktop);
    ASSERT_TRUE(setup.background->isShown());
    ASSERT_TRUE(setup.background->maximize());
    ASSERT_TRUE(setup.background->activate());
    setup.program = std::make_unique<Program>(std::move(options));
    ASSERT_TRUE(setup.program->start()) << setup.program->log().toStdString();
    const auto panel = waitForPanel(setup.desktop, *setup.program);
    ASSERT_TRUE(panel) << setup.program->log().toStdString();
    setup.panel = panel->frame;
    setup.island = waitForIsland(setup.desktop, setup.panel);
    ASSERT_FALSE(setup.island.isEmpty()) << setup.program->log().toStdString();
}

TEST(NotchJourneyTests, ARightClickOnTheIdleIslandOpensOurMenuWithoutATray) {
    IslandDesktop setup;
    // The pointer going to the island must not open the switcher first.
    ProgramOptions options;
    options.defaults.emplace("switcherOnHover", false);
    startWithIsland(setup, std::move(options));
    if (HasFatalFailure()) return;
    const qint64 pid = setup.program->pid();
    const auto before = setup.desktop.mappedWindows();

    ASSERT_TRUE(setup.desktop.click(setup.island.center(), 3));
    const auto menu = waitForMenu(setup.desktop, *setup.program);
    ASSERT_TRUE(menu) << setup.program->log().toStdString();
    // It opens where the user clicked, and nothing of the window manager's opened instead.
    EXPECT_TRUE(menu->frame.adjusted(-4, -4, 4, 4).contains(setup.island.center()) ||
                menu->frame.top() >= setup.island.top());
    for (const auto& info : setup.desktop.mappedWindows()) {
        const bool existed = std::any_of(before.begin(), before.end(), [&](const WindowInfo& old) { return old.id == info.id; });
        if (!existed) {
            EXPECT_EQ(info.pid, pid) << "a window of another program opened: " << info.title.toStdString();
        }
    }
    const QImage shot = setup.desktop.grab(menu->frame.united(setup.panel));
    saveArtifact(shot, QStringLiteral("island-menu"));
    // A menu of text rows: light and dark pixels both.
    EXPECT_GT(darkPixels(shot, shot.rect(), 100) + brightPixels(shot, shot.rect(), 150), shot.width() * shot.height() / 2);

    ASSERT_TRUE(setup.desktop.key(QStringLiteral("Escape")));
    const auto menuShown = [&] {
        const auto ours = setup.desktop.mappedWindowsOf(pid);
        return std::any_of(ours.begin(), ours.end(), [&](const WindowInfo& w) { return w.id == menu->id; });
    };
    EXPECT_TRUE(waitUntil([&] { return !menuShown(); }));
}

// Without a tray the island is the only way to the menu, so it stays through a pause: paused
// from its menu, the pointer gone, it is still there, and its menu offers to resume (one row
// taller: "Resume Now" and the time the pause ends, where "Pause for 1 Hour" was), which does.
TEST(NotchJourneyTests, PausedWithoutATrayTheIslandStaysAndItsMenuResumes) {
    IslandDesktop setup;
    ProgramOptions options;
    options.defaults.emplace("switcherOnHover", false);
    startWithIsland(setup, std::move(options));
    if (HasFatalFailure()) return;
    // Our menu, opened by a right click on the island; `shot` keeps it.
    const auto openMenu = [&](QImage& shot) -> std::optional<WindowInfo> {
        if (!setup.desktop.click(setup.island.center(), 3)) return std::nullopt;
        auto menu = waitForMenu(setup.desktop, *setup.program);
        if (menu) shot = setup.desktop.grab(menu->frame.united(setup.panel));
        return menu;
    };
    const auto menuGone = [&](const WindowInfo& menu) {
        return waitUntil([&] {
            const auto ours = setup.desktop.mappedWindowsOf(setup.program->pid());
            return std::none_of(ours.begin(), ours.end(), [&](const WindowInfo& w) { return w.id == menu.id; });
        });
    };
    // The keys reach the first row that does something: under the anchor's heading (no task
    // yet), "Pause for 1 Hour", or "Resume Now" once paused.
    const auto chooseFirstRow = [&](const WindowInfo& menu) {
        return setup.desktop.key(QStringLiteral("Down")) && setup.desktop.key(QStringLiteral("Return")) &&
               menuGone(menu);
    };

    QImage shot;
    const auto running = openMenu(shot);
    ASSERT_TRUE(running) << setup.program->log().toStdString();
    ASSERT_TRUE(chooseFirstRow(*running));
    ASSERT_TRUE(setup.desktop.movePointer(restingPlace(setup.desktop)));

    // The island is still drawn once the pointer has gone, its window mapped.
    EXPECT_FALSE(waitForIsland(setup.desktop, setup.panel).isEmpty()) << "the island went";
    const auto ours = setup.desktop.mappedWindowsOf(setup.program->pid());
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const WindowInfo& w) { return isPanel(w, *setup.program); }))
        << "the island's window is unmapped";
    const auto paused = openMenu(shot);
    ASSERT_TRUE(paused) << "no menu of ours on a right click on the island\n" << setup.program->log().toStdString();
    saveArtifact(shot, QStringLiteral("island-menu-paused"));
    EXPECT_GT(paused->frame.height(), running->frame.height()) << "the menu does not offer to resume";

    ASSERT_TRUE(chooseFirstRow(*paused));
    const auto resumed = openMenu(shot);
    ASSERT_TRUE(resumed) << setup.program->log().toStdString();
    EXPECT_EQ(resumed->frame.height(), running->frame.height()) << "still paused";
    ASSERT_TRUE(setup.desktop.key(QStringLiteral("Escape")));
    EXPECT_TRUE(menuGone(*resumed));
}

TEST(NotchJourneyTests, ARightClickOnTheIslandOpensOurMenuBesideATray) {
    TrayHost tray;
    ASSERT_TRUE(tray.isReady());
    IslandDesktop setup;
    ProgramOptions options;
    options.defaults.emplace("switcherOnHover", false);
    startWithIsland(setup, std::move(options));
    if (HasFatalFailure()) return;
    ASSERT_FALSE(tray.waitForItem().isEmpty()) << setup.program->log().toStdString();
    ASSERT_TRUE(setup.desktop.click(setup.island.center(), 3));
    EXPECT_TRUE(waitForMenu(setup.desktop, *setup.program)) << setup.program->log().toStdString();
    ASSERT_TRUE(setup.desktop.key(QStringLiteral("Escape")));
}

// Paused from the tray's menu, the island goes, as beside any tray: the menu is in the tray now.
TEST(NotchJourneyTests, ATrayStartedAfterTheProgramGetsTheItemAndItsMenu) {
    IslandDesktop setup;
    startWithIsland(setup);
    if (HasFatalFailure()) return;
    Program& program = *setup.program;
    ASSERT_TRUE(program.waitForLog("Pas de zone de notification")) << program.log().toStdString();

    TrayHost tray;
    ASSERT_TRUE(tray.isReady());
    ASSERT_FALSE(tray.waitForItem().isEmpty()) << program.log().toStdString();
    EXPECT_TRUE(tray.choose(QStringLiteral("Pause for 1 Hour"), QStringLiteral("Resume Now")))
        << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const auto ours = setup.desktop.mappedWindowsOf(program.pid());
        return std::none_of(ours.begin(), ours.end(), [&](const WindowInfo& w) { return isPanel(w, program); });
    })) << "the island stayed beside the tray";
}

// A panel that restarts (its watcher gone, a new one in its place) gets the item and its menu back.
TEST(NotchJourneyTests, ARestartedTrayGetsTheItemBack) {
    auto tray = std::make_unique<TrayHost>();
    Program program;
    ASSERT_FALSE(startBesideTray(program, *tray, QStringLiteral("Pause for 1 Hour")).empty())
        << program.log().toStdString();
    tray.reset();
    tray = std::make_unique<TrayHost>();
    ASSERT_TRUE(tray->isReady());
    ASSERT_FALSE(tray->waitForItem().isEmpty()) << program.log().toStdString();
    EXPECT_TRUE(tray->choose(QStringLiteral("Pause for 1 Hour"), QStringLiteral("Resume Now")))
        << program.log().toStdString();
}

TEST(NotchJourneyTests, AnXEmbedTrayStartedAfterTheProgramGetsTheIconAndItsMenu) {
    Desktop desktop;
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog("Pas de zone de notification")) << program.log().toStdString();

    XEmbedTray tray;
    ASSERT_TRUE(tray.isReady());
    const WindowId icon = tray.waitForIcon();
    ASSERT_NE(icon, 0u) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("Zone de notification apparue")) << program.log().toStdString();
    // The icon is the program's, and shows in the tray once embedded.
    ASSERT_TRUE(waitUntil([&] {
        const auto info = desktop.window(icon);
        return info && info->pid == program.pid() && tray.frame().contains(info->frame.center());
    })) << program.log().toStdString();
    QImage shot;
    // Drawn in the desktop's text colour: dark pixels in the white square.
    EXPECT_TRUE(waitUntil([&] { return darkPixels(shot = desktop.grab(tray.frame()), shot.rect(), 100) > 20; }));

    // A right click on it opens our menu.
    ASSERT_TRUE(desktop.click(tray.frame().center(), 3));
    const auto menu = waitForMenu(desktop, program);
    ASSERT_TRUE(menu) << program.log().toStdString();
    // Once drawn: rows of text, light and dark pixels both.
    EXPECT_TRUE(waitUntil([&] {
        shot = desktop.grab(menu->frame);
        return darkPixels(shot, shot.rect(), 100) + brightPixels(shot, shot.rect(), 150) > shot.width() * shot.height() / 2;
    }));
    saveArtifact(desktop.grab(menu->frame.united(tray.frame()).adjusted(-8, -8, 8, 8)), QStringLiteral("xembed-tray-menu"));
    ASSERT_TRUE(desktop.key(QStringLiteral("Escape")));
}

TEST(NotchJourneyTests, APointerPutOnTheIslandAtOnceOpensTheSwitcherToo) {
    IslandDesktop setup;
    startWithIsland(setup);
    if (HasFatalFailure()) return;
    const auto since = setup.program->log().size();
    // A remote desktop or a script puts the pointer there without moving a device.
    ASSERT_TRUE(setup.desktop.warpPointer(setup.island.center()));
    EXPECT_TRUE(setup.program->waitForLog("[Notch] info: Notch déplié", 20000, since)) << setup.program->log().toStdString();
}

// After the switcher closed behind a pointer taken away at once, putting it back at once opens it
// again, on the same point or beside it.
TEST(NotchJourneyTests, APointerTakenAwayAndPutBackAtOnceOpensTheSwitcherEachTime) {
    IslandDesktop setup;
    startWithIsland(setup);
    if (HasFatalFailure()) return;
    const QRect below(setup.panel.x(), 0, setup.panel.width(), setup.desktop.screen().height() / 2);
    const QPoint away(setup.island.center().x(), 400);
    auto since = setup.program->log().size();
    ASSERT_TRUE(setup.desktop.movePointer(setup.desktop.screen().center()));
    ASSERT_TRUE(setup.desktop.movePointerSlowly(setup.island.center(), 30, 15));
    ASSERT_TRUE(setup.program->waitForLog("[Notch] info: Notch déplié", 20000, since)) << setup.program->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return darkShape(setup.desktop, below).height() >= 40; })) << "no switcher drawn";

    for (const int offset : {0, 8, std::min(30, setup.island.width() / 2 - 4)}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(setup.desktop.warpPointer(away));
        ASSERT_TRUE(waitUntil([&] { return darkShape(setup.desktop, below).height() < 40; }))
            << "the switcher stayed open with the pointer away";
        since = setup.program->log().size();
        ASSERT_TRUE(setup.desktop.warpPointer(setup.island.center() + QPoint(offset, 0)));
        EXPECT_TRUE(setup.program->waitForLog("[Notch] info: Notch déplié", 20000, since))
            << "the pointer put back on the island opened nothing\n"
            << setup.program->log().toStdString();
        const QRect card = waitForDarkShape(setup.desktop, below, {300, 100});
        EXPECT_FALSE(card.isEmpty()) << "no switcher drawn";
        if (offset == 8) saveArtifact(setup.desktop.grab(card.adjusted(-20, 0, 20, 20)), QStringLiteral("switcher-after-warp"));
    }
}

TEST(NotchJourneyTests, ThePointerOnTheIslandOpensTheSwitcher) {
    IslandDesktop setup;
    startWithIsland(setup);
    if (HasFatalFailure()) return;
    const auto since = setup.program->log().size();

    // From the middle of the screen, slowly up onto the island, and rest there.
    ASSERT_TRUE(setup.desktop.movePointer(setup.desktop.screen().center()));
    ASSERT_TRUE(setup.desktop.movePointerSlowly(setup.island.center(), 30, 15));
    ASSERT_TRUE(setup.program->waitForLog("[Notch] info: Notch déplié", 20000, since)) << setup.program->log().toStdString();
    // The card grows from the island: a dark surface well below and beside where the island was.
    const QRect card = waitForDarkShape(
        setup.desktop, QRect(setup.panel.x(), 0, setup.panel.width(), setup.desktop.screen().height() / 2), {300, 100});
    ASSERT_FALSE(card.isEmpty());
    const QImage shot = setup.desktop.grab(card.adjusted(-20, 0, 20, 20));
    saveArtifact(shot, QStringLiteral("switcher"));
    // Light text on it.
    EXPECT_GT(brightPixels(shot, shot.rect(), 180), 200);
}

// The welcome tour's window, on the first launch.
std::optional<WindowInfo> waitForTour(const Desktop& desktop, const Program& program) {
    return desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == program.pid() && info.title == QStringLiteral("Welcome"); });
}

// Clicks the footer's primary button from the welcome step on, as the user does, until the
// try-it step shows (the onboarding is complete from there on).
bool walkToTheTryItStep(const Desktop& desktop, Program& program, const QRect& frame) {
    const QPoint primary(frame.right() - 28 - 30, frame.bottom() - 24 - 14);
    // The window may be in place before its first picture is: the welcome step's dot first.
    if (!waitUntil([&] { return tourStepDot(desktop, frame) >= 0; })) return false;
    for (int step = 0; step < 5; ++step) {
        const int before = tourStepDot(desktop, frame);
        if (!desktop.click(primary)) return false;
        if (!waitUntil([&] { return tourStepDot(desktop, frame) != before; })) return false;
    }
    const auto completed = program.defaultsValue("hasCompletedOnboarding");
    return completed && completed->boolean() && *completed->boolean();
}

// Green pixels: the tour's ticks.
int greenPixels(const QImage& image) {
    return countPixels(image, image.rect(), [](QColor c) {
        return c.green() > 150 && c.green() > c.red() + 60 && c.green() > c.blue() + 40;
    });
}

// The tour's ticks once more than `moreThan` green pixels show and their replace effect is over
// (the count has kept still for a while): the count, 0 on timeout; `shot` keeps the last look.
int settledTicks(const Desktop& desktop, const QRect& frame, int moreThan, QImage& shot) {
    int count = -1;
    QElapsedTimer unchanged;
    const bool settled = waitUntil([&] {
        shot = desktop.grab(frame);
        const int now = greenPixels(shot);
        if (now != count || !unchanged.isValid()) {
            count = now;
            unchanged.start();
        }
        return count > moreThan && unchanged.elapsed() >= 500;
    });
    return settled ? count : 0;
}

TEST(NotchJourneyTests, DuringTheTourThePointerOpensTheSwitcherAndTheRowsPinPinsTheTask) {
    Desktop desktop;
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    // The user's work: a white window along the top of the screen, above where the tour opens.
    TestWindow work(desktop, QStringLiteral("journey-window"), QStringLiteral("120x6+200+0"));
    ASSERT_TRUE(work.isShown());
    ASSERT_TRUE(work.activate());
    ProgramOptions options;
    options.onboardingCompleted = false;
    Program program(std::move(options));
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto tour = waitForTour(desktop, program);
    ASSERT_TRUE(tour) << program.log().toStdString();
    const auto settledAt = desktop.settledFrame(tour->id);
    ASSERT_TRUE(settledAt) << program.log().toStdString();
    const QRect frame = *settledAt;
    ASSERT_TRUE(walkToTheTryItStep(desktop, program, frame)) << program.log().toStdString();

    // The user goes back to their work, beside the tour, and points at the island.
    const auto workFrame = desktop.geometry(work.id());
    ASSERT_TRUE(workFrame);
    ASSERT_TRUE(desktop.click(workFrame->bottomLeft() + QPoint(20, -10)));
    ASSERT_TRUE(waitUntil([&] { return desktop.activeWindow() == work.id(); }));
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << program.log().toStdString();
    auto since = program.log().size();
    ASSERT_TRUE(desktop.movePointerSlowly(island.center(), 30, 15));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("[Engine] info: Visite guidée : geste fait (survol)")) << program.log().toStdString();
    const QRect card = waitForDarkShape(
        desktop, QRect(panel->frame.x(), 0, panel->frame.width(), desktop.screen().height() / 2), {300, 100});
    ASSERT_FALSE(card.isEmpty());
    // The tour has ticked the hover: one green tick.
    QImage tourShot;
    const int oneTick = settledTicks(desktop, frame, 40, tourShot);
    EXPECT_GT(oneTick, 0);

    // Down the card onto the task's row, found by its title (the card's first line of white
    // letters, under the header's grey one; clear of the rounded corners, which show the window
    // behind), which lights up and shows its buttons at its right end. Lit the same in two
    // looks: its light has come in whole.
    const QImage cardShot = desktop.grab(card);
    int title = -1;
    for (int y = 0; y < cardShot.height() && title < 0; ++y) {
        if (brightPixels(cardShot, QRect(40, y, cardShot.width() - 80, 1), 200) > 3) title = y;
    }
    ASSERT_GE(title, 0) << "no task's title in the switcher";
    const QPoint onRow(card.center().x(), card.top() + title);
    ASSERT_TRUE(desktop.movePointerSlowly(onRow, 8, 15));
    QRect row;
    ASSERT_TRUE(waitUntil([&] {
        const QRect before = row;
        row = litRow(desktop, card, onRow);
        return !row.isEmpty() && row == before && row.contains(onRow);
    })) << "no row lit up under the pointer";
    // The last button is the pin (the task's row offers no restore): 18 points wide, 8 from the
    // row's end, centred on it.
    const QRect pin(row.right() - 8 - 18, row.center().y() - 9, 18, 18);
    QImage shot;
    EXPECT_TRUE(waitUntil([&] {
        shot = desktop.grab(QRect(card.left() - 20, 0, card.width() + 40, row.bottom() + 80));
        return brightPixels(shot, pin.translated(-card.left() + 20, 0), 90) > 10;
    })) << "no pin drawn at the row's end";
    saveArtifact(shot, QStringLiteral("switcher-row-buttons"));

    since = program.log().size();
    ASSERT_TRUE(desktop.click(pin.center()));
    EXPECT_TRUE(program.waitForLog("[Engine] info: Visite guidée : geste fait (épingle)", 20000, since))
        << program.log().toStdString();
    // The tour's window ticks it off too: a second green tick.
    EXPECT_GT(settledTicks(desktop, frame, oneTick * 3 / 2, tourShot), 0);
    saveArtifact(tourShot, QStringLiteral("tour-pinned"));
}

// A card the user did not ask for: the question at the end of a focus session on the window in
// front, started and stopped from the command line.
void endAFocusSession(Program& program) {
    // Until the program has taken the window in front as the task: the session's line is in the
    // journal then.
    StoreReader store(program.storeFile());
    const auto sessions = [&] {
        return store.value(QStringLiteral("SELECT count(*) FROM JournalEntry WHERE kindRaw = 'focus'")).toInt();
    };
    CommandResult started;
    ASSERT_TRUE(waitUntil([&] {
        started = program.run({QStringLiteral("start-focus"), QStringLiteral("10")});
        return started.exitCode == 0 && waitUntil([&] { return sessions() > 0; }, 1000);
    })) << program.report(started);
    const auto stopped = program.run({QStringLiteral("stop-focus")});
    ASSERT_EQ(stopped.exitCode, 0) << program.report(stopped);
}

enum class WindowSize { maximized, fullScreen };

// A window of another program in front, maximized or full screen, then the program started.
struct WindowInFront {
    Desktop desktop;
    std::unique_ptr<TestWindow> window;
    Program program;
};

void startBehindAWindow(WindowInFront& setup, WindowSize size) {
    ASSERT_TRUE(setup.desktop.movePointer(restingPlace(setup.desktop)));
    setup.window = std::make_unique<TestWindow>(setup.desktop);
    ASSERT_TRUE(size == WindowSize::maximized ? setup.window->maximize() : setup.window->fullScreen());
    ASSERT_TRUE(setup.window->activate());
    ASSERT_TRUE(setup.program.start()) << setup.program.log().toStdString();
}

TEST(NotchJourneyTests, AMaximizedWindowInFrontDoesNotSilenceCards) {
    WindowInFront setup;
    startBehindAWindow(setup, WindowSize::maximized);
    if (HasFatalFailure()) return;
    Program& program = setup.program;
    const auto since = program.log().size();
    endAFocusSession(program);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Plein écran")) << program.log().toStdString();
}

TEST(NotchJourneyTests, AFullScreenWindowWithholdsCardsButNotTheOnesTheUserAsksFor) {
    WindowInFront setup;
    startBehindAWindow(setup, WindowSize::fullScreen);
    if (HasFatalFailure()) return;
    const Desktop& desktop = setup.desktop;
    const TestWindow& window = *setup.window;
    Program& program = setup.program;
    auto since = program.log().size();
    endAFocusSession(program);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.waitForLog("[Notch] info: Plein écran : notch non affiché", 20000, since))
        << program.log().toStdString();

    // Asked for, cards show over the full-screen window while they last: the confirmation of a
    // focus session (it leaves the keyboard where it is)...
    since = program.log().size();
    const auto started = program.run({QStringLiteral("start-focus"), QStringLiteral("10")});
    ASSERT_EQ(started.exitCode, 0) << program.report(started);
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    EXPECT_EQ(desktop.activeWindow(), window.id());
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, window.id()); }));
    const QRect toast = waitForDarkShape(desktop, QRect(panel->frame.x(), 0, panel->frame.width(), 200), {200, 40});
    EXPECT_FALSE(toast.isEmpty());
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), 200)), QStringLiteral("toast-over-full-screen"));
    // ...and gone, the idle island stays drawn over the full-screen window, where the pointer
    // opens the switcher.
    ASSERT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; }, 30000));
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << "no island over the full-screen window";
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, window.id()); }));
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), 80)), QStringLiteral("island-over-full-screen"));
    since = program.log().size();
    ASSERT_TRUE(desktop.movePointerSlowly(island.center(), 25, 15));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() >= 40; })) << "no switcher drawn";
    ASSERT_TRUE(desktop.movePointerSlowly(restingPlace(desktop), 10, 15));
    ASSERT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; }));

    // The question the user asks for takes the keyboard and shows on top as well.
    since = program.log().size();
    const auto asked = program.run({QStringLiteral("where-was-i")});
    ASSERT_EQ(asked.exitCode, 0) << program.report(asked);
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, window.id()); }));
    const QRect card = waitForDarkShape(desktop, QRect(panel->frame.x(), 0, panel->frame.width(), 300), {300, 80});
    EXPECT_FALSE(card.isEmpty());
    saveArtifact(desktop.grab(QRect(0, 0, desktop.screen().width(), 300)), QStringLiteral("question-over-full-screen"));

    // Closed, the island alone is left over the full-screen window, which has the keyboard again.
    ASSERT_TRUE(desktop.key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return darkShape(desktop, panel->frame).height() < 40; })) << program.log().toStdString();
    // The window manager raises the window it activates: the island goes back above it.
    EXPECT_TRUE(waitUntil([&] { return desktop.activeWindow() == window.id(); }));
    EXPECT_TRUE(waitUntil([&] { return desktop.isAbove(panel->id, window.id()); }));
}

} // namespace
