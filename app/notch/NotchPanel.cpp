#include "notch/NotchPanel.h"

#include "platform/linux/X11Panel.h"

#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace quenlot {

namespace {

// Not managed by the window manager: managers stack their docks and top panels above every
// window that merely stays on top, move such windows out of a panel's strut, and raise a panel
// over them when it is clicked. The panel keeps its own place (PanelStacking).
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;

// A rounded rectangle as rows of pixels: each row of a corner inset by where the arc crosses it.
QRegion roundedRegion(const QRectF& r, double radius, bool squareTop) {
    if (r.isEmpty()) return {};
    const QRect box = r.toAlignedRect();
    radius = std::min({radius, box.width() / 2.0, box.height() / 2.0});
    const int band = static_cast<int>(std::ceil(radius));
    if (band <= 0) return QRegion(box);
    QRegion region(box.adjusted(0, squareTop ? 0 : band, 0, -band));
    for (int row = 0; row < band; ++row) {
        // The arc's inset at the middle of the row, counted from the corner's straight edges.
        const double dy = radius - (row + 0.5);
        const int inset = static_cast<int>(std::lround(radius - std::sqrt(std::max(0.0, radius * radius - dy * dy))));
        const int width = box.width() - 2 * inset;
        if (width <= 0) continue;
        if (!squareTop) region += QRect(box.left() + inset, box.top() + row, width, 1);
        region += QRect(box.left() + inset, box.bottom() - row, width, 1);
    }
    if (squareTop) region += QRect(box.left(), box.top(), box.width(), std::max(0, box.height() - band));
    return region;
}

} // namespace

NotchPanel::NotchPanel() {
    setFlags(panelFlags);
    // Off X11 there is nothing to ask; a compositor is assumed so the view draws as designed.
    translucent_ = !platform::x11::available() || platform::x11::compositorRunning();
    if (translucent_) {
        QSurfaceFormat format = requestedFormat();
        format.setAlphaBufferSize(8);
        setFormat(format);
        setColor(Qt::transparent);
    } else {
        // Without a compositor transparent pixels come out black anyway; the notch's shapes are
        // black, and only the surface shows.
        setColor(Qt::black);
    }
    // The native window now, so that its place among windows is settled before it first shows.
    create();
    stacking_ = std::make_unique<platform::x11::PanelStacking>(*this);
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::setAllowsKey(bool allows) {
    if (allows == allowsKey_) return;
    allowsKey_ = allows;
    if (!allows) setFlag(Qt::WindowDoesNotAcceptFocus, true);
    emit allowsKeyChanged();
}

bool NotchPanel::takeKeyboard() {
    if (!allowsKey_) return false;
    setFlag(Qt::WindowDoesNotAcceptFocus, false);
    requestActivate();
    // No window manager hands the keyboard to a window it does not manage.
    platform::x11::takeInputFocus(*this);
    return true;
}

void NotchPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignores == ignoresMouse_) return;
    ignoresMouse_ = ignores;
    applyShapes();
}

void NotchPanel::setSurface(const QRectF& surface, double cornerRadius, bool squareTop) {
    if (surface == surface_ && cornerRadius == cornerRadius_ && squareTop == squareTop_) return;
    surface_ = surface;
    cornerRadius_ = cornerRadius;
    squareTop_ = squareTop;
    applyShapes();
}

QRegion NotchPanel::surfaceRegion() const { return roundedRegion(surface_, cornerRadius_, squareTop_); }

void NotchPanel::setFrame(const QRect& frame) { setGeometry(frame); }

void NotchPanel::orderFront() {
    if (!isVisible()) show();
    // Mapped where it was when hidden, perhaps over a menu opened since: to its place.
    stacking_->restack();
}

bool NotchPanel::event(QEvent* event) {
    const bool handled = QQuickWindow::event(event);
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        applyShapes();
    return handled;
}

void NotchPanel::applyShapes() {
    const QRegion region = surfaceRegion();
    platform::x11::setInputRegion(*this, ignoresMouse_ ? QRegion() : region);
    if (!translucent_) platform::x11::setVisibleRegion(*this, region);
}

} // namespace quenlot

#include "moc_NotchPanel.cpp"
