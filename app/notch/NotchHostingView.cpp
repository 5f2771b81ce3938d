#include "notch/NotchHostingView.h"

#include "notch/Kit.h"
#include "notch/NotchModel.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace quenlot {

QUrl NotchHostingView::rootView() { return QUrl(QStringLiteral("qrc:/qt/qml/Quenlot/Notch/NotchRootView.qml")); }

NotchHostingView::NotchHostingView(NotchPanel& panel, QQmlEngine& engine, const QUrl& rootView, NotchModel& model) {
    registerNotchQmlTypes();
    Kit::prepareEngine(engine);
    QQmlComponent component(&engine, rootView);
    // Qt 6.4 crashes creating a component that failed to load.
    if (component.isError()) {
        errors_ = component.errors();
        return;
    }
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

NotchViewModel* NotchHostingView::viewModel() const {
    return root_ ? root_->findChild<NotchViewModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace quenlot
