#include "windows/kit/WindowDragArea.h"

#include "platform/linux/X11WindowMove.h"

#include <QMouseEvent>
#include <QQuickWindow>

namespace quenlot {

WindowDragArea::WindowDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

// The window manager is asked on the press, before the pointer moves: it then holds the pointer
// for the whole drag, the window moves with it all the way, and the manager sees the release.
// Asked once a drag had passed its threshold, with the button's grab already ours, every manager
// started the move that far behind the pointer, and some never saw the release: the window went
// on following the pointer and took the next click as the end of the move.
void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (window() && event->button() == Qt::LeftButton) moveAsked_ = window()->startSystemMove();
}

// The release comes to us only when it came before the manager took the pointer (a quick click):
// the manager, waiting for a release that has been, would go on moving the window.
void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (moveAsked_ && window()) platform::x11::cancelSystemMove(*window());
    moveAsked_ = false;
}

void WindowDragArea::mouseUngrabEvent() { moveAsked_ = false; }

} // namespace quenlot
