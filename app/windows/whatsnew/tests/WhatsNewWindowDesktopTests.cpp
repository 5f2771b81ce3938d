// The what's-new window on the headless desktop: the release of the running version with its
// pages (screenshots kept in the build folder), Space pausing without pressing the focused
// button, Return closing; and the window of a version without notes.
#include "windows/whatsnew/WhatsNewWindow.h"

#include "notch/Kit.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace quenlot;
using platform::testing::waitUntil;
using platform::testing::grabWhenDrawn;

namespace {

QQuickItem* findIn(QQuickItem* item, const QString& name) {
    return platform::testing::findItem(item, name, platform::testing::Visibility::shownOnly);
}

struct WhatsNewDesktop : ::testing::Test {
    platform::VirtualClock clock{Date(800'000'000)};
    platform::VirtualScheduler scheduler{clock};
    platform::fake::FakeDesktop desktop;
    QQmlEngine engine;
    std::unique_ptr<WhatsNewWindow> whatsNew;
    int activations = 0;

    void open(const char* version) {
        Kit::install(&clock, &desktop.workspace);
        WhatsNewWindow::Services services{desktop.workspace, desktop.screens, scheduler};
        services.shortVersion = QString::fromLatin1(version);
        services.activate = [this] { ++activations; };
        whatsNew = std::make_unique<WhatsNewWindow>(std::move(services), engine);
        whatsNew->show();
        ASSERT_TRUE(whatsNew->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(whatsNew->window()));
    }
    void TearDown() override {
        whatsNew.reset();
        Kit::install(nullptr, nullptr);
    }

    QQuickItem* find(const char* name) { return findIn(whatsNew->window()->contentItem(), QString::fromLatin1(name)); }
    void play(double seconds) {
        for (long i = 0; i < std::lround(seconds / WhatsNewView::step); ++i) scheduler.advance(WhatsNewView::step);
    }
    void shoot(const char* name) {
        const QImage shot = grabWhenDrawn(whatsNew->window());
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/whatsnew-%1.png").arg(QLatin1String(name))));
    }
};

TEST_F(WhatsNewDesktop, TheReleasePagesPauseAndClose) {
    open("1.1.0");
    EXPECT_EQ(activations, 1);
    WhatsNewView* view = whatsNew->view();
    ASSERT_TRUE(find("summary"));
    ASSERT_TRUE(find("pageBars"));
    EXPECT_EQ(find("highlightTitle")->property("text").toString(), "Reminders that wait for proof");
    play(4);  // the breadcrumb over the focus timer
    QTest::qWait(700);
    shoot("1-reminder");

    // Space with "Get Back to Work" focused pauses and presses nothing.
    QQuickItem* done = find("getBackToWork");
    ASSERT_TRUE(done);
    done->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return done->hasActiveFocus(); }));
    QTest::keyClick(whatsNew->window(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view->isPaused(); }));
    EXPECT_TRUE(whatsNew->window()->isVisible());
    const double frozen = view->elapsed();
    play(2);
    EXPECT_EQ(view->elapsed(), frozen);
    // A click on the screen resumes.
    QQuickItem* screen = find("screenFrame");
    QTest::mouseClick(whatsNew->window(), Qt::LeftButton, {},
                      screen->mapToScene(QPointF(100, 120)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !view->isPaused(); }));

    // The bar of the last page jumps there.
    QQuickItem* bar = find("pageBar2");
    ASSERT_TRUE(bar);
    QTest::mouseClick(whatsNew->window(), Qt::LeftButton, {},
                      bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return view->page() == 2; }));
    play(3);
    QTest::qWait(700);
    shoot("3-week");

    QTest::keyClick(whatsNew->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return whatsNew->window() == nullptr; }));
}

TEST_F(WhatsNewDesktop, AVersionWithoutNotesShowsTheNameAndTheButtonOnly) {
    open("1.2.0");
    EXPECT_EQ(find("summary"), nullptr);
    EXPECT_EQ(find("screenFrame"), nullptr);
    EXPECT_EQ(find("pageBars"), nullptr);
    EXPECT_EQ(find("notes"), nullptr);
    EXPECT_TRUE(find("getBackToWork"));
    EXPECT_EQ(findIn(find("versionTitle"), "version")->property("text").toString(), "v1.2.0");
    shoot("no-release");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlot"));
    return RUN_ALL_TESTS();
}
