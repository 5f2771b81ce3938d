#include "notch/NotchPanel.h"

#include "platform/linux/X11Panel.h"

#include <QPlatformSurfaceEvent>
#include <QSurfaceFormat>

namespace quenlot {

namespace {

constexpr Qt::WindowFlags panelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

QRegion regionOf(const QRectF& r) { return r.isEmpty() ? QRegion() : QRegion(r.toAlignedRect()); }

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
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::setAllowsKey(bool allows) {
    if (allows == allowsKey_) return;
    allowsKey_ = allows;
    if (!allows && !flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        setFlag(Qt::WindowDoesNotAcceptFocus, true);
        applyPanelState();
    }
    emit allowsKeyChanged();
}

bool NotchPanel::takeKeyboard() {
    if (!allowsKey_) return false;
    if (flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        setFlag(Qt::WindowDoesNotAcceptFocus, false);
        applyPanelState();
    }
    requestActivate();
    return true;
}

void NotchPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignores == ignoresMouse_) return;
    ignoresMouse_ = ignores;
    applyShapes();
}

void NotchPanel::setSurface(const QRectF& surface) {
    if (surface == surface_) return;
    surface_ = surface;
    applyShapes();
}

void NotchPanel::setFrame(const QRect& frame) { setGeometry(frame); }

void NotchPanel::setAboveFullScreen(std::optional<platform::WindowHandle> window) {
    if (window == aboveFullScreen_) return;
    aboveFullScreen_ = window;
    platform::x11::stackAboveOwner(*this, window);
}

bool NotchPanel::event(QEvent* event) {
    const bool handled = QQuickWindow::event(event);
    switch (event->type()) {
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
            applyPanelState();
            applyShapes();
        }
        break;
    case QEvent::Expose:
        // A window manager that frames the panel copies its shapes to the frame only when told
        // of a change, and it first hears of the window when it is shown: the shapes are set
        // again once the panel is on screen, or the frame would swallow the clicks beside the
        // surface.
        if (isExposed() && !shapedSinceShown_) {
            shapedSinceShown_ = true;
            applyShapes();
        }
        break;
    case QEvent::Hide:
        shapedSinceShown_ = false;
        // Qt writes its own transient-for hint when it shows the window again.
        aboveFullScreen_.reset();
        break;
    default:
        break;
    }
    return handled;
}

void NotchPanel::applyPanelState() { platform::x11::makePanel(*this); }

void NotchPanel::applyShapes() {
    platform::x11::setInputRegion(*this, ignoresMouse_ ? QRegion() : regionOf(surface_));
    if (!translucent_) platform::x11::setVisibleRegion(*this, regionOf(surface_));
}

} // namespace quenlot
