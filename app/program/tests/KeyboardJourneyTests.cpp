// A card that takes typing, under the window managers users have: the park shortcut opens the
// card over the user's window with the keyboard, the card takes what is typed and Return, the
// thought is parked, and the keyboard goes back to the user's window, which the window manager
// names active again.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

class KeyboardJourney : public ::testing::TestWithParam<WindowManager> {};

TEST_P(KeyboardJourney, AParkCardTakesTheTypingAndGivesTheKeyboardBack) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ReplacedWindowManager windowManager(GetParam());
    ASSERT_TRUE(windowManager.isReady()) << windowManager.failure().toStdString();
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    TestWindow window(desktop, QStringLiteral("the user's window"), QStringLiteral("100x30+0+120"));
    ASSERT_TRUE(window.isShown());
    ASSERT_TRUE(window.activate());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop.hasKeyboard(window.id()); }));

    const auto since = program.log().size();
    ASSERT_TRUE(desktop.key(QStringLiteral("super+alt+k")));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return desktop.hasKeyboard(panel->id); })) << "the card never took the keyboard";
    const QRect area(panel->frame.x(), 0, panel->frame.width(), 300);
    const QRect card = waitForDarkShape(desktop, area, {300, 60});
    ASSERT_FALSE(card.isEmpty()) << "no card drawn";

    const QString thought = QStringLiteral("call the printer people");
    const int before = brightPixels(desktop.grab(card), QRect(QPoint(), card.size()), 150);
    ASSERT_TRUE(desktop.type(thought));
    // What was typed shows in the card's field: light pixels come, until the last letter (the
    // caret blinks meanwhile, so the picture itself never keeps still).
    QImage shot;
    int most = 0;
    QElapsedTimer sinceMore;
    EXPECT_TRUE(waitUntil([&] {
        shot = desktop.grab(card);
        const int now = brightPixels(shot, shot.rect(), 150);
        if (now > most || !sinceMore.isValid()) {
            most = now;
            sinceMore.start();
        }
        return sinceMore.elapsed() >= 1000 && most > before + 150;
    })) << "the typing never showed: " << before << " light pixels before, at most " << most << " after";
    saveArtifact(shot, QStringLiteral("park-card-typed-%1").arg(QString::fromStdString(testName(GetParam()))));
    ASSERT_TRUE(desktop.key(QStringLiteral("Return")));

    StoreReader store(program.storeFile());
    EXPECT_TRUE(waitUntil([&] { return store.value(QStringLiteral("SELECT text FROM ParkedThought")) == thought; }))
        << program.log().toStdString();
    // The keyboard back in the user's window, which the window manager names active again.
    EXPECT_TRUE(waitUntil([&] { return desktop.hasKeyboard(window.id()); })) << "the keyboard stayed in the card";
    EXPECT_TRUE(waitUntil([&] { return desktop.activeWindow() == window.id(); }))
        << "the window manager names " << desktop.activeWindow() << " active, not the user's window";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, KeyboardJourney, ::testing::ValuesIn(windowManagers()),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return testName(info.param); });

} // namespace
