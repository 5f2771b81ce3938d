// The update window on the headless desktop: it opens on an offered update with its version and
// buttons, at the height of its content, Return answers "Update Now" once, a long failure message
// makes it taller, the return to idle closes it, and a screenshot is kept in the build folder.
#include "update/window/UpdateWindow.h"

#include "platform/Clock.h"
#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using platform::testing::waitUntil;
using platform::testing::grabWhenDrawn;
using platform::testing::findItem;

namespace quenlot::update {
namespace {

UpdateItem offer(std::string version) {
    UpdateItem item;
    item.version = version;
    item.displayVersion = version;
    return item;
}

struct UpdateWindowTest : ::testing::Test {
    platform::VirtualClock clock;
    platform::MemoryUserDefaults defaults;
    Updater updater{{}, defaults, clock, platform::Logger("test", "Updates", {})};
    QQmlEngine engine;
    UpdateWindow window{updater, engine, QStringLiteral("1.4")};
    int installs = 0;

    QQuickWindow* shown() {
        window.show();
        QQuickWindow* w = window.window();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
    QQuickItem* find(const char* name) { return findItem(window.window()->contentItem(), QString::fromLatin1(name)); }
};

TEST_F(UpdateWindowTest, AnOfferedUpdateIsAnsweredOnceWithReturn) {
    updater.updateFound(offer("2.0"), {},
                        ChoiceReply([this](std::optional<UserChoice> c) { installs += c == UserChoice::install; }));
    QQuickWindow* w = shown();
    ASSERT_TRUE(w);
    ASSERT_TRUE(find("updateNowButton") && find("laterButton"));
    EXPECT_TRUE(find("updateNowButton")->isVisible());
    EXPECT_EQ(find("versionText")->property("text").toString(), "v2.0");

    // The window takes the height of its content once laid out; grab after a frame at that size.
    QSignalSpy frames(w, &QQuickWindow::frameSwapped);
    const int laidOut = w->height();
    w->contentItem()->update();
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 1 && w->height() == laidOut; }));
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = grabWhenDrawn(w);
        return !w->findChild<QObject*>("phaseChange")->property("running").toBool();
    }));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.height(), laidOut * w->devicePixelRatio());
    EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/update-window-available.png")));
    // Item 1 is the application's own icon (dark, with its white cut-outs), not a plain square.
    QQuickItem* icon = find("appIcon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("status").toInt(), 1) << "the icon did not load";
    const qreal ratio = w->devicePixelRatio();
    EXPECT_GT(platform::testing::shareOfItem(shot, icon, ratio, [](QColor c) { return c.lightness() < 50; }), 0.5);
    EXPECT_GT(platform::testing::shareOfItem(shot, icon, ratio, [](QColor c) { return c.lightness() > 150; }), 0.05);

    w->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return installs == 1; }));
    EXPECT_EQ(installs, 1);
}

// The height the first window shown has as it is shown: before the window manager maps it.
struct HeightAtShow final : QObject {
    HeightAtShow() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeightAtShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* window = qobject_cast<QWindow*>(watched); window && event->type() == QEvent::Show && height < 0)
            height = window->height();
        return false;
    }
    int height = -1;
};

// Mapped at its content's height, it is placed once: one that grows after it shows was placed
// for a shorter window by then, or thrown to the corner.
TEST_F(UpdateWindowTest, ItIsShownAtTheHeightOfItsContent) {
    updater.updateFound(offer("2.0"), {}, ChoiceReply([](std::optional<UserChoice>) {}));
    const HeightAtShow atShow;
    QQuickWindow* w = shown();
    ASSERT_TRUE(w);
    QSignalSpy resized(w, &QWindow::heightChanged);
    QSignalSpy frames(w, &QQuickWindow::frameSwapped);
    w->contentItem()->update();
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 1; }));
    // Whatever layout is still owed, done now.
    QQuickItem* content = find("content");
    ASSERT_TRUE(content);
    QList<QQuickItem*> positioners = content->findChildren<QQuickItem*>();
    positioners.append(content);
    for (QQuickItem* item : positioners) {
        if (item->metaObject()->indexOfMethod("forceLayout()") >= 0) QMetaObject::invokeMethod(item, "forceLayout");
    }
    EXPECT_EQ(atShow.height, w->height());
    EXPECT_EQ(resized.count(), 0);
    // The title row counted beside the icon, the words and the buttons: the layout compared is
    // the whole.
    EXPECT_GT(content->implicitHeight(), 84 + 14 + 6 + 40 + 18 + 44);
}

TEST_F(UpdateWindowTest, ALongFailureMakesItTallerAndIdleClosesIt) {
    QQuickWindow* w = shown();
    ASSERT_TRUE(w);
    const int shortHeight = w->height();
    // The phase's change fades in over a quarter second.
    QObject* fade = w->findChild<QObject*>("phaseChange");
    ASSERT_TRUE(fade);
    ASSERT_TRUE(waitUntil([&] { return !fade->property("running").toBool(); }));
    updater.updaterError({UpdateError::Kind::network, std::string(400, 'x').replace(50, 1, " ").replace(120, 1, " ")
                                                          .replace(200, 1, " ").replace(300, 1, " ")},
                         Acknowledgement());
    EXPECT_TRUE(fade->property("running").toBool());
    EXPECT_EQ(fade->property("duration").toInt(), 250);
    ASSERT_TRUE(waitUntil([&] { return w->height() > shortHeight; }));
    EXPECT_TRUE(find("closeActionButton")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return find("statusText")->opacity() == 1.0; }));

    QPointer<QQuickWindow> watched = w;
    updater.downloadStarted([] {});
    updater.dismissUpdateInstallation();
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
}

} // namespace
} // namespace quenlot::update

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlot"));
    return RUN_ALL_TESTS();
}
