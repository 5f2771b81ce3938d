// The settings window through the real program, opened from the tray menu as a user opens it:
// the window maps, a click on a sidebar row shows that pane, and the pane's header tile is
// drawn with its symbol (the screenshot is kept in the build folder).
#include "journey/Journey.h"

#include "platform/testing/UnwritableFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The share of the area's pixels that match.
double shareOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& matches) {
    int matching = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            ++all;
            matching += matches(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return all == 0 ? 0 : double(matching) / all;
}

// The settings window of `program` where the window manager has put it, once it stays there;
// none when it never showed or never settled.
std::optional<QRect> settledSettingsWindow(const Desktop& desktop, const Program& program) {
    const auto settings = desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == program.pid() && info.title == QStringLiteral("Settings"); });
    return settings ? desktop.settledFrame(settings->id) : std::nullopt;
}

TEST(WindowsJourneyTests, TheTrayMenuOpensSettingsAndASidebarClickShowsThePane) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TrayHost tray;
    Program program;
    const auto items = startBesideTray(program, tray, QStringLiteral("Settings…"));
    ASSERT_FALSE(items.empty()) << program.log().toStdString();
    ASSERT_TRUE(tray.aboutToShow());
    ASSERT_TRUE(tray.click(items.at(QStringLiteral("Settings…"))));
    const auto settledAt = settledSettingsWindow(desktop, program);
    ASSERT_TRUE(settledAt) << program.log().toStdString();
    const QRect frame = *settledAt;
    EXPECT_EQ(frame.size(), QSize(800, 620));

    // The "Reminders" row of the sidebar (the second row, under the "Features" heading).
    ASSERT_TRUE(desktop.click(frame.topLeft() + QPoint(80, 127)));
    // The header's tile turns orange, with its white symbol on it.
    const QRect tile(frame.left() + 252, frame.top() + 18, 18, 18);
    QImage shot;
    const bool shown = waitUntil([&] {
        shot = desktop.grab(frame);
        const QRect local = tile.translated(-frame.topLeft());
        return shareOf(shot, local, [](QColor c) { return c.red() > 200 && c.green() > 100 && c.green() < 200 && c.blue() < 80; }) > 0.3;
    });
    EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/journey-settings-reminders.png")));
    ASSERT_TRUE(shown) << program.log().toStdString();
    EXPECT_GT(shareOf(shot, tile.translated(-frame.topLeft()), [](QColor c) {
                  return std::min({c.red(), c.green(), c.blue()}) >= 215;
              }),
              0.02)
        << "the header's tile has no symbol";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The share of the pixels of two pictures of one size that differ clearly.
double changedShare(const QImage& before, const QImage& after) {
    if (before.size() != after.size() || before.isNull()) return 1;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            changed += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())}) > 40;
        }
    }
    return double(changed) / (before.width() * before.height());
}

// A switch whose setting the file cannot take, the settings folder having become unwritable
// under the running program: clicked with the pointer, it stays where the user put it, as the
// program goes by it for the session, and the window says under the pane that it was not saved,
// and why. Once the folder can be written again, the next click is saved and the notice goes.
TEST(WindowsJourneyTests, ASwitchTheFileCannotTakeStaysAndTheWindowSaysItWasNotSaved) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto opened = program.run({QStringLiteral("open"), QStringLiteral("settings")});
    ASSERT_TRUE(opened.finished && opened.exitCode == 0) << opened.error.toStdString() << program.log().toStdString();
    const auto settledAt = settledSettingsWindow(desktop, program);
    ASSERT_TRUE(settledAt) << program.log().toStdString();
    const QRect frame = *settledAt;

    // The "Reminders" row of the sidebar; its pane is shown once the header's tile is orange.
    ASSERT_TRUE(desktop.click(frame.topLeft() + QPoint(80, 127)));
    const QRect tile(252, 18, 18, 18);
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = desktop.grab(frame);
        return shareOf(shot, tile, [](QColor c) { return c.red() > 200 && c.green() > 100 && c.green() < 200 && c.blue() < 80; }) > 0.3;
    })) << program.log().toStdString();
    // The drift switch, on, at the right end of the pane's first row; drawn as the style draws it.
    const QRect switchArea(700, 88, 56, 24);
    // A click as a hand gives it, a press then a release a moment later (one given in the same
    // instant as its press turned the switch the first time only), then the pointer away, so that
    // the switch is not drawn as under it.
    const QPoint toggle = frame.topLeft() + QPoint(735, 100);
    const auto flip = [&] {
        return desktop.movePointer(toggle) && xdotool({QStringLiteral("click"), QStringLiteral("1")}) &&
               desktop.movePointer(frame.topLeft() + QPoint(110, 560));
    };
    // The switch as it shows once it has settled: two pictures in a row alike.
    const auto settled = [&] {
        QImage last;
        waitUntil([&] {
            const QImage now = desktop.grab(frame).copy(switchArea);
            return changedShare(std::exchange(last, now), now) == 0;
        });
        return last;
    };
    const QImage on = settled();
    // The notice's place, under the pane: red text in a red frame.
    const QRect notice(248, 540, 524, 66);
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 140 && c.blue() < 140; };
    const auto reds = [&](const QImage& image) {
        return static_cast<int>(std::lround(shareOf(image, notice, red) * notice.width() * notice.height()));
    };
    EXPECT_EQ(reds(desktop.grab(frame)), 0);

    auto readOnly = std::make_unique<platform::testing::UnwritableFolder>(program.configFolder());
    if (!readOnly->holds()) GTEST_SKIP() << "no folder here stops this process making files";
    ASSERT_TRUE(flip());
    const bool told = waitUntil([&] { return reds(desktop.grab(frame)) > 500; });
    const QImage off = settled();
    shot = desktop.grab(frame);
    saveArtifact(shot, QStringLiteral("settings-switch-not-saved"));
    ASSERT_TRUE(told) << "no notice drawn\n" << program.log().toStdString();
    EXPECT_GT(reds(shot), 500);
    EXPECT_GT(changedShare(on, off), 0.1) << "the switch went back";
    EXPECT_EQ(program.defaultsValue("driftRemindersEnabled"), std::nullopt);

    // Saved: the notice goes, and the file has the switch as the window shows it.
    readOnly.reset();
    ASSERT_TRUE(flip());
    EXPECT_TRUE(waitUntil([&] {
        shot = desktop.grab(frame);
        return reds(shot) == 0 && changedShare(on, shot.copy(switchArea)) < 0.02;
    })) << program.log().toStdString();
    saveArtifact(shot, QStringLiteral("settings-switch-saved"));
    EXPECT_EQ(program.defaultsValue("driftRemindersEnabled"), platform::DefaultsValue(true));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// Every window opened by its address and closed through the window manager, round after round,
// then a quit: what each window makes and drops on the way, and the bus connections the program
// lets go as it quits, go without a sanitizer's report, and the program ends cleanly.
// QUENLOT_WINDOW_ROUNDS sets the count for a longer run by hand.
TEST(WindowsJourneyTests, WindowsOpenedByAddressAndClosedRoundAfterRoundLeaveACleanQuit) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const char* asked = std::getenv("QUENLOT_WINDOW_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 3;
    const std::vector<std::pair<QString, QString>> windows{
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("history"), QStringLiteral("History")},
        {QStringLiteral("onboarding"), QStringLiteral("Welcome")},
        {QStringLiteral("whatsNew"), QStringLiteral("What’s New")},
        {QStringLiteral("update"), QStringLiteral("Update")},
    };
    for (int round = 0; round < rounds; ++round) {
        for (const auto& window : windows) {
            const QString& id = window.first;
            const QString& title = window.second;
            const auto where = [&] {
                return "round " + std::to_string(round) + ", " + id.toStdString() + "\n" +
                       program.log().right(4000).toStdString();
            };
            // Both ways a user names a window: its address, and the open command.
            const auto opened = program.run(round % 2 == 0 ? QStringList{QStringLiteral("quenlot://") + id}
                                                           : QStringList{QStringLiteral("open"), id},
                                            60000);
            ASSERT_TRUE(opened.finished) << opened.error.toStdString() << where();
            ASSERT_EQ(opened.exitCode, 0) << opened.error.toStdString() << where();
            const auto shown = desktop.waitForWindow(
                [&](const WindowInfo& info) { return info.pid == program.pid() && info.title == title; }, 60000);
            ASSERT_TRUE(shown.has_value()) << where();
            ASSERT_TRUE(desktop.close(shown->id)) << where();
        }
    }
    // One left open, as the quit that crashed had it.
    ASSERT_TRUE(program.run({QStringLiteral("quenlot://history")}).finished);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Sanitizer")) << program.log().toStdString();
}

} // namespace
