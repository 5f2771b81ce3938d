#pragma once

// The one window of the notch: frameless, above other windows and top panels, on every
// workspace, out of task bars and pagers, unmovable (no window manager manages it), and never taking the focus from the user's application unless its
// owner allows it (a card that takes typing). Transparent where a compositor runs; without
// one it is black, and only the drawn surface shows.
//
// Only the drawn surface can take the mouse: the panel ignores the mouse at first, and when
// its owner lets it take the mouse, clicks beside the surface still reach the windows below.
// The owner places it (its frame is kept exactly, also over the top panel) and shows and hides
// it; the hosted view never sizes it.
#include "platform/linux/X11Panel.h"

#include <QQuickWindow>
#include <QRectF>

#include <memory>

namespace quenlot {

class NotchPanel final : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool allowsKey READ allowsKey WRITE setAllowsKey NOTIFY allowsKeyChanged)

public:
    NotchPanel();
    ~NotchPanel() override;

    // Whether the panel may take the keyboard; false at first. Clearing it stops the panel from
    // accepting the focus again (handing the focus back is its owner's business).
    bool allowsKey() const { return allowsKey_; }
    void setAllowsKey(bool allows);
    bool canBecomeKey() const { return allowsKey_; }
    // Never the application's main window.
    static constexpr bool canBecomeMain() { return false; }
    // Asks for the keyboard; false, and nothing asked, unless allowed.
    bool takeKeyboard();

    // True at first.
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);

    // The drawn surface in the panel's own coordinates (empty: nothing drawn). It alone takes
    // the mouse, and without a compositor it alone shows.
    QRectF surface() const { return surface_; }
    // `cornerRadius` rounds its corners (the top ones too unless `squareTop`), so that without a
    // compositor the black beyond the rounded surface does not show as square corners.
    void setSurface(const QRectF& surface, double cornerRadius = 0, bool squareTop = false);
    // The region the surface covers, in the panel's coordinates.
    QRegion surfaceRegion() const;

    // Whether the panel's pixels blend with what is below (a compositor runs).
    bool isTranslucent() const { return translucent_; }

    // Places the panel exactly there, in Qt's coordinates: points, counted from the corner of
    // the screen it is on (NotchGeometry::panelLayout gives them for a place on the desktop).
    void setFrame(const QRect& frame);

    // Shown, in its place above the other windows.
    void orderFront();

signals:
    void allowsKeyChanged();

protected:
    bool event(QEvent* event) override;

private:
    void applyShapes();

    bool allowsKey_ = false;
    bool ignoresMouse_ = true;
    bool translucent_ = false;
    QRectF surface_;
    double cornerRadius_ = 0;
    bool squareTop_ = false;
    std::unique_ptr<platform::x11::PanelStacking> stacking_;
};

} // namespace quenlot
