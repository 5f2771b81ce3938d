#include "notch/NotchHostingView.h"

#include "notch/NotchModel.h"
#include "notch/NotchPanel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace quenlot {

QUrl NotchHostingView::placeholderRootView() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Quenlot/Notch/PlaceholderRootView.qml"));
}

NotchHostingView::NotchHostingView(NotchPanel& panel, QQmlEngine& engine, const QUrl& rootView, NotchModel& model) {
    QQmlComponent component(&engine, rootView);
    QObject* object = component.createWithInitialProperties({{QStringLiteral("notch"), QVariant::fromValue(&model)}});
    errors_ = component.errors();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        return;
    }
    root_.reset(item);
    item->setParentItem(panel.contentItem());
}

NotchHostingView::~NotchHostingView() = default;

} // namespace quenlot
