// The global shortcuts on a real X server: xdotool plays the user's keys, through the model to
// the park card, and the recorder control records a combination in a real window (a
// screenshot is kept in the build folder).
#include "ModelHarness.h"

#include "shortcuts/ShortcutCenter.h"
#include "shortcuts/ShortcutRecorderField.h"

#include "platform/Scheduler.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/testing/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using platform::KeyShortcut;
using platform::testing::waitUntil;

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

struct ShortcutsDesktopTests : testing::ModelHarness {
    platform::SystemClock systemClock;
    platform::QtScheduler realScheduler{systemClock};
    // Outlives the model, whose shortcut center gives its grabs back when it goes.
    std::unique_ptr<platform::X11HotKeys> hotKeys = platform::X11HotKeys::connect(realScheduler, logger("Shortcuts"));

    int parkCards() const {
        const auto cases = notch->shownCases();
        return static_cast<int>(std::count(cases.begin(), cases.end(), "park"));
    }
    // Lets the X events and the model's virtual-time work run until `condition` holds.
    bool settle(const std::function<bool()>& condition) {
        return waitUntil([&] {
            scheduler.runUntilIdle();
            return condition();
        });
    }
};

TEST_F(ShortcutsDesktopTests, TheParkShortcutOpensTheParkCardOnceEvenWhenHeld) {
    ASSERT_NE(hotKeys, nullptr);
    onboard();
    launch([&](AppServices& s) {
        s.shortcuts = std::make_unique<ShortcutCenter>(hotKeys.get(), defaults, logger("Shortcuts"));
    });
    front(4100, "code", "Code", "engine.cpp — quenlot");

    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(settle([&] { return parkCards() == 1; }));
    const int activations = notch->inputActivations;

    // Held past the auto-repeat delay: one release, so the card on screen just takes typing.
    xdotool({"keydown", "super+alt+k"});
    QThread::msleep(1500);
    xdotool({"keyup", "k"});
    xdotool({"keyup", "super+alt"});
    ASSERT_TRUE(settle([&] { return notch->inputActivations >= activations + 1; }));
    // A last press after everything the hold sent.
    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(settle([&] { return notch->inputActivations >= activations + 2; }));
    EXPECT_EQ(notch->inputActivations, activations + 2);
    EXPECT_EQ(parkCards(), 1);

    // Another application asking for the same keys is refused; ours keep working.
    auto other = platform::X11HotKeys::connect(realScheduler, logger("Other"));
    EXPECT_EQ(other->bind(*KeyShortcut::parse("Alt+Super+K"), [] {}).outcome,
              platform::HotKeys::Outcome::heldElsewhere);
    EXPECT_EQ(countLogged("Other", "The shortcut Alt+Super+K is held by another application"), 1u);
}

TEST_F(ShortcutsDesktopTests, AShortcutHeldByAnotherApplicationIsLeftUnbound) {
    ASSERT_NE(hotKeys, nullptr);
    auto other = platform::X11HotKeys::connect(realScheduler, logger("Other"));
    int otherFired = 0;
    ASSERT_EQ(other->bind(*KeyShortcut::parse("Alt+Super+K"), [&] { ++otherFired; }).outcome,
              platform::HotKeys::Outcome::bound);
    onboard();
    ShortcutCenter* center = nullptr;
    launch([&](AppServices& s) {
        auto made = std::make_unique<ShortcutCenter>(hotKeys.get(), defaults, logger("Shortcuts"));
        center = made.get();
        s.shortcuts = std::move(made);
    });
    EXPECT_EQ(center->status("parkThought"), ShortcutCenter::Status::heldElsewhere);
    EXPECT_EQ(center->status("askResumeNote"), ShortcutCenter::Status::bound);
    EXPECT_EQ(countLogged("Shortcuts", "The shortcut Alt+Super+K is held by another application"), 1u);

    xdotool({"key", "super+alt+k"});
    ASSERT_TRUE(settle([&] { return otherFired == 1; }));
    EXPECT_EQ(parkCards(), 0);
}

// ---- the recorder --------------------------------------------------------------------------

const char* recorderWindow = R"(
import QtQuick
import QtQuick.Window
import Quenlot.Shortcuts

Window {
    width: 300; height: 110; visible: true; color: "white"
    title: "Recorder"
    Column {
        anchors.centerIn: parent
        spacing: 10
        ShortcutRecorder { objectName: "park"; name: "parkThought"; focus: true }
        ShortcutRecorder { objectName: "focus"; name: "toggleFocus"; width: 260 }
    }
}
)";

struct RecorderDesktopTests : ShortcutsDesktopTests {
    std::unique_ptr<ShortcutCenter> center;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    int parks = 0;

    void SetUp() override {
        ASSERT_NE(hotKeys, nullptr);
        center = std::make_unique<ShortcutCenter>(hotKeys.get(), defaults, logger("Shortcuts"));
        center->onKeyUp(Shortcuts::parkThought, [this] { ++parks; });
        ShortcutCenter::setShared(center.get());
        registerShortcutsQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(recorderWindow, QUrl("qrc:/RecorderWindow.qml"));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    }
    void TearDown() override {
        window.reset();
        center.reset();
        ShortcutsDesktopTests::TearDown();
    }
    ShortcutRecorderField* field(const char* name) const { return window->findChild<ShortcutRecorderField*>(name); }
    void click(ShortcutRecorderField* f) const {
        const auto centre = f->mapToScene(QPointF(f->width() / 2, f->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    QImage screenshot() const { return window->grabWindow(); }
};

TEST_F(RecorderDesktopTests, TheRecorderTakesNoFocusWhenItsWindowActivates) {
    auto* park = field("park");
    ASSERT_NE(park, nullptr);
    // Given a moment for any focus handed over by the activation.
    ASSERT_TRUE(waitUntil([&] { return !park->hasActiveFocus(); }));
    EXPECT_FALSE(park->recording());
    EXPECT_EQ(park->displayText(), "Alt+Super+K");
    EXPECT_EQ(field("focus")->displayText(), "");
    EXPECT_EQ(field("focus")->width(), 260);
    EXPECT_EQ(park->width(), 200);
}

TEST_F(RecorderDesktopTests, ARecordingWritesTheCombinationAndFreesTheKeysMeanwhile) {
    auto* park = field("park");
    ASSERT_NE(park, nullptr);
    const QImage before = screenshot();

    click(park);
    ASSERT_TRUE(waitUntil([&] { return park->recording(); }));
    EXPECT_TRUE(park->hasActiveFocus());
    EXPECT_TRUE(center->isRecording());
    // The grabs are given back while recording: another client may take the keys.
    {
        auto other = platform::X11HotKeys::connect(realScheduler, logger("Other"));
        const auto taken = other->bind(*KeyShortcut::parse("Alt+Super+K"), [] {});
        EXPECT_EQ(taken.outcome, platform::HotKeys::Outcome::bound);
        other->unbind(taken.id);
    }
    QTest::qWait(50);  // a frame of the recording look for the screenshot
    const QImage recording = screenshot();

    // A modifier alone, then a plain letter, wait for more; Ctrl+Alt+P is recorded.
    QTest::keyClick(window.get(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_P);
    EXPECT_TRUE(park->recording());
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(park->recording());
    EXPECT_FALSE(center->isRecording());
    EXPECT_EQ(park->displayText(), "Ctrl+Alt+P");
    ASSERT_TRUE(defaults.value("shortcut.parkThought").has_value());
    EXPECT_EQ(*defaults.value("shortcut.parkThought")->string(), "Ctrl+Alt+P");
    EXPECT_EQ(center->status("parkThought"), ShortcutCenter::Status::bound);

    xdotool({"key", "ctrl+alt+p"});
    ASSERT_TRUE(waitUntil([&] { return parks == 1; }));
    QTest::qWait(50);
    const QImage after = screenshot();

    // Escape ends a recording without a change; the clear button removes the combination.
    click(park);
    ASSERT_TRUE(waitUntil([&] { return park->recording(); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(park->recording());
    EXPECT_EQ(park->displayText(), "Ctrl+Alt+P");
    park->clear();
    EXPECT_EQ(park->displayText(), "");
    EXPECT_EQ(*defaults.value("shortcut.parkThought")->string(), "");

    // The three looks one under the other: as opened, recording, recorded.
    QImage sheet(before.width(), before.height() * 3, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, before);
    painter.drawImage(0, before.height(), recording);
    painter.drawImage(0, before.height() * 2, after);
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/shortcut-recorder.png")));
}

} // namespace
} // namespace quenlot

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
