// Without a tray the program's menu opens from the notch's island: a right click on the island
// reports the point of the screen, a left click does not.
#include "notch/Kit.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"
#include "notch/NotchViewModel.h"

#include "platform/Clock.h"
#include "platform/testing/Wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quenlot {
namespace {

using platform::testing::waitUntil;

TEST(IslandMenuTests, ARightClickOnTheIslandAsksForTheMenuAtThatPointOfTheScreen) {
    platform::VirtualClock clock{Date(100'000)};
    NotchModel model{clock};
    model.onAction = [](const NotchAction&) {};
    model.setStyle(NotchStyle::island);
    model.setNotchSize(QSizeF(68, 20));
    model.setIslandTop(4);
    model.setCompact(CompactActivity(compactActivity::Drift{"org.example.editor"}));
    QQmlEngine engine;
    registerNotchQmlTypes();
    Kit::prepareEngine(engine);
    QQuickWindow window;
    window.resize(400, 200);
    window.setPosition(100, 50);
    QQmlComponent component(&engine, NotchHostingView::rootView());
    std::unique_ptr<QQuickItem> root(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"notch", QVariant::fromValue(&model)}})));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* view = root->findChild<NotchViewModel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(view, nullptr);
    QSignalSpy requests(view, &NotchViewModel::menuRequested);
    QQuickItem* surface = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = root->property("surface").value<QQuickItem*>();
        surface = shown ? shown->findChild<QQuickItem*>("surface") : nullptr;
        return surface && surface->opacity() == 1 && surface->width() > 0;
    }));
    const QPoint inside = surface->mapToScene(QPointF(10, 5)).toPoint();

    QTest::mouseClick(&window, Qt::LeftButton, {}, inside);
    QTest::mouseClick(&window, Qt::RightButton, {}, inside);
    ASSERT_TRUE(waitUntil([&] { return !requests.isEmpty(); }));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().first().toPointF().toPoint(), window.mapToGlobal(inside));
}

} // namespace
} // namespace quenlot
