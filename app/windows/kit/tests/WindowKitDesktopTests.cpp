// The window kit on the headless desktop: a sample window built from every block loads
// without errors, the sidebar highlights only the picked row, the search field's clear button
// comes and goes with the text, and a screenshot of the window is kept in the build folder.
#include "windows/kit/WindowKit.h"

#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::testing::waitUntil;
using platform::testing::grabWhenDrawn;
using platform::testing::findItem;

namespace {

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

class WindowKit : public ::testing::Test {
protected:
    void SetUp() override {
        quenlot::registerWindowKit(engine);
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(QUENLOT_SAMPLE_PAGE)));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem* find(const char* name) { return findItem(window->contentItem(), QString::fromLatin1(name)); }

    // Through the visual tree: a repeater's rows are not QObject children of the window.
        QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(WindowKit, SidebarHighlightsOnlyThePickedRow) {
    const char* rows[] = {"item-today", "item-notes", "item-parked"};
    for (const char* row : rows) ASSERT_TRUE(find(row)) << row;
    for (const char* row : rows) EXPECT_FALSE(find(row)->property("isSelected").toBool()) << row;

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(find("item-notes")));
    ASSERT_TRUE(waitUntil([&] { return window->property("selection").toString() == "notes"; }));
    EXPECT_FALSE(find("item-today")->property("isSelected").toBool());
    EXPECT_TRUE(find("item-notes")->property("isSelected").toBool());
    EXPECT_FALSE(find("item-parked")->property("isSelected").toBool());
}

TEST_F(WindowKit, SearchFieldClearButtonFollowsTheText) {
    QQuickItem* clear = find("clearButton");
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());

    window->setProperty("searchText", QStringLiteral("a"));
    EXPECT_TRUE(clear->isVisible());

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(clear));
    ASSERT_TRUE(waitUntil([&] { return window->property("searchText").toString().isEmpty(); }));
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(WindowKit, ScreenshotOfASamplePage) {
    window->setProperty("selection", QStringLiteral("notes"));
    window->setProperty("searchText", QStringLiteral("kit"));
    const QImage shot = grabWhenDrawn(window.get());
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(720, 440) * window->devicePixelRatio());
    EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/window-kit-sample.png")));
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
