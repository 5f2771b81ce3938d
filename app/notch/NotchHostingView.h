#pragma once

// Puts a QML root view over the notch model into the panel. The root fills the panel; the
// panel's size comes from its owner, never from the view. The view gets the model as its
// `notch` property.
#include <QList>
#include <QQmlError>
#include <QUrl>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace quenlot {

class NotchModel;
class NotchPanel;
class NotchViewModel;

class NotchHostingView {
public:
    // The notch's root view (NotchRootView.qml), which takes the model as `notch`.
    static QUrl rootView();

    // The engine, the panel and the model must outlive the view.
    NotchHostingView(NotchPanel& panel, QQmlEngine& engine, const QUrl& rootView, NotchModel& model);
    ~NotchHostingView();
    NotchHostingView(const NotchHostingView&) = delete;
    NotchHostingView& operator=(const NotchHostingView&) = delete;

    // None when the view could not be made; errors() tells why.
    QQuickItem* root() const { return root_.get(); }
    // The root view's own view model, which carries what the views report (such as a right
    // click on the island); none without a root or in a root view that has none.
    NotchViewModel* viewModel() const;
    const QList<QQmlError>& errors() const { return errors_; }

private:
    std::unique_ptr<QQuickItem> root_;
    QList<QQmlError> errors_;
};

} // namespace quenlot
