// The notch on a real X11 desktop, driven as a user drives it: the pointer on the island, clicks
// on it and on its menu, windows maximized or full screen in front, the command line.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The notch's panel: our window at the top of the screen.
std::optional<WindowInfo> waitForPanel(const Desktop& desktop, const Program& program) {
    return desktop.waitForWindow([&](const WindowInfo& info) {
        return info.pid == program.pid() && !info.overrideRedirect && info.frame.top() == 0 && info.frame.width() == 560;
    });
}

// The dark shape drawn in the panel's area, as the screen shows it over a white window: its
// bounding box, or an empty one.
QRect darkShape(const Desktop& desktop, const QRect& area) {
    const QImage shot = desktop.grab(area);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) < 40) box |= QRect(area.x() + x, area.y() + y, 1, 1);
        }
    }
    return box;
}

// The island once it is drawn (its fade-in done: its size stops changing).
QRect waitForIsland(const Desktop& desktop, const QRect& panel) {
    QRect island;
    QRect previous;
    waitUntil([&] {
        previous = island;
        island = darkShape(desktop, panel);
        return !island.isEmpty() && island == previous && island.width() > 20;
    });
    return island;
}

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
    const auto menu = setup.desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == pid && info.overrideRedirect && info.frame.height() > 40; });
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
    QRect card;
    ASSERT_TRUE(waitUntil([&] {
        card = darkShape(setup.desktop, QRect(setup.panel.x(), 0, setup.panel.width(), setup.desktop.screen().height() / 2));
        return card.height() > 100 && card.width() > 300;
    })) << "the card: " << card.width() << "x" << card.height();
    const QImage shot = setup.desktop.grab(card.adjusted(-20, 0, 20, 20));
    saveArtifact(shot, QStringLiteral("switcher"));
    // Light text on it.
    EXPECT_GT(brightPixels(shot, shot.rect(), 180), 200);
}

} // namespace
