#pragma once

// An empty area that moves its window when dragged, as a title bar does. It goes under the
// window's content: a press that a control of the content takes never comes down to it.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quenlot {

class WindowDragArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WindowDragArea(QQuickItem* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    // Asked of the window manager, whose release has not come to us.
    bool moveAsked_ = false;
};

} // namespace quenlot
