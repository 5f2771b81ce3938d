#pragma once

// The notch's real root view over a model on virtual time, in an offscreen window drawn by Qt
// Quick's software renderer: what the cards send is recorded, and any QML warning fails the test
// that caused it.
#include "notch/Kit.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"

#include "platform/Clock.h"

#include <QPoint>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quenlot::notchtest {

inline QStringList& qmlWarnings() {
    static QStringList w;
    return w;
}

inline void collectQmlWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) qmlWarnings().append(message);
}

// Every item under `item`, delegates included (they have no QObject parent).
inline void collectItems(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        out.push_back(child);
        collectItems(child, out);
    }
}

inline std::vector<QQuickItem*> itemsUnder(QQuickItem* item) {
    std::vector<QQuickItem*> out;
    if (item) collectItems(item, out);
    return out;
}

inline QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A fixture's SetUp calls this base's first, sets the model up, then calls load().
struct RootViewTest : ::testing::Test {
    platform::VirtualClock clock;
    NotchModel model{clock};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    std::vector<NotchAction> sent;

    explicit RootViewTest(Date start) : clock(start) {}

    void SetUp() override {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarning);
        model.onAction = [this](const NotchAction& a) { sent.push_back(a); };
    }

    void TearDown() override {
        root.reset();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
    }

    // The root view on the model, in a shown window of that size.
    void load(QSize windowSize) {
        window.resize(windowSize);
        registerNotchQmlTypes();
        Kit::prepareEngine(engine);
        QQmlComponent component(&engine, NotchHostingView::rootView());
        ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
        QObject* object = component.createWithInitialProperties({{"notch", QVariant::fromValue(&model)}});
        ASSERT_TRUE(object) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem*>(object));
        root->setParentItem(window.contentItem());
        window.show();
    }

    // The surface now shown (a replaced one may linger until deferred deletions run).
    QQuickItem* shownSurface() const { return root->property("surface").value<QQuickItem*>(); }

    // The card in the shown surface, whether or not its entrance has settled.
    QQuickItem* shownCard() const {
        for (QQuickItem* i : itemsUnder(shownSurface()))
            if (i->objectName() == "notchContent") return i->property("card").value<QQuickItem*>();
        return nullptr;
    }
};

} // namespace quenlot::notchtest
