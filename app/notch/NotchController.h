#pragma once

// The one object that puts cards into the notch. It owns the notch model, the hover sensor and
// the panel with its view, and decides when the panel is shown and hidden, how tall it is, on
// which screen it sits, and how one card gives way to another: a card of the same kind is
// updated in place, one of another kind waits for the old card's closing animation, and a
// closed panel leaves the screen only after that animation, unless the compact activity or the
// idle island beside the notch must stay.
//
// Every delay is a scheduler timer held in one field; replacing a timer cancels the old one,
// and each re-reads the notch state when it fires. Lives on the GUI thread.
#ifndef Q_MOC_RUN
#include "notch/AbstractNotchController.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchPanel.h"
#include "storage/Log.h"

#include "platform/DesktopFocus.h"
#include "platform/Haptics.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#endif

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quenlot {

class NotchController final : public QObject, public AbstractNotchController {
    Q_OBJECT
public:
    // The panel's width, and its height when it shows only the compact activity or the island.
    static constexpr double panelWidth = 560;
    static constexpr double compactHeight = 80;

    // The platform services must outlive the controller. `rootView` is the QML root drawn over
    // the model (it gets the model as its `notch` property).
    NotchController(platform::Scheduler& scheduler, platform::Screens& screens, platform::DesktopFocus& focus,
                    platform::HapticFeedback& haptics, const QUrl& rootView, platform::Logger logger = Log::notch());
    ~NotchController() override;

    NotchModel& model() override { return model_; }
    NotchHoverSensor& hoverSensor() override { return hoverSensor_; }
    NotchPanel& panel() { return *panel_; }
    QQmlEngine& engine() { return engine_; }
    // Why the root view could not be made, when it could not.
    const QList<QQmlError>& viewErrors() const { return hostingView_->errors(); }
    NotchViewModel* viewModel() const { return hostingView_->viewModel(); }

    // ---- cards ------------------------------------------------------------------------------
    void show(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
              std::optional<Duration> countdown) override;
    void close() override;
    void performHaptic(NotchHaptic haptic) override;
    static double panelHeight(const NotchContent& content);

    // ---- typing -----------------------------------------------------------------------------
    void activateInput() override;
    // Ends typing and gives the keyboard back to the window that had it.
    void endInput();
    // The panel stopped being the active window.
    void panelDidResignKey();

    // ---- layout, the compact activity, screens ---------------------------------------------
    void layoutPanel(const NotchScreen& screen, bool forcePill, double height);
    void setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen> screen, bool forcePill,
                    bool showIsland) override;
    void screenParametersDidChange();
    void relayoutAfterScreenChange();
    void activeSpaceDidChange();

    // ---- pointer, hover and the watches ----------------------------------------------------
    void updateHoverMonitoring() override;
    // `pointer` in notch coordinates.
    void updateMousePassThrough(platform::Point pointer);
    std::optional<platform::Rect> extraHoverZone() const;
    void restartCountdownWatch();
    void startSwitcherHoverWatch();

    // Qt's screens and their scale, read at each layout; tests give their own.
    std::function<std::vector<ScreenScale>()> qtScreens = NotchGeometry::qtScreenScales;

    // ---- what tests read ---------------------------------------------------------------------
    bool swapPending() const { return swapTask_.isActive(); }
    bool dismissWatchRunning() const { return dismissTask_.isActive(); }
    platform::Rect hoverAnchor() const { return hoverAnchor_; }
    // The panel's frame in notch coordinates, device pixels.
    platform::Rect panelFrame() const;
    // The scale of the screen the panel was last laid out on.
    const ScreenScale& panelScale() const { return panelScale_; }
    std::optional<platform::WindowHandle> previousWindow() const { return previousWindow_; }

private:
    // Shows the card at once (show's last step, and the swaps').
    void present(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
                 std::optional<Duration> countdown);
    void scheduleForget();
    // Shown, raised above other windows, the keyboard left where it is.
    void orderFront();
    void orderOut();
    void updateSurface();
    // The drawn surface in notch coordinates; empty when nothing is drawn.
    platform::Rect surfaceOnScreen() const;
    // `zone` grown up to the screen's top edge above it.
    platform::Rect upToTheTopEdge(const platform::Rect& zone) const;
    platform::Point pointer() const;
    // The notch or island on `screen` as drawn there, in device pixels: where hovering opens it.
    platform::Rect hoverAnchorOn(const NotchScreen& screen) const;
    NotchDesktop desktop() const;
    Date now() const { return scheduler_.clock().now(); }
    // Whether the panel has, or has been asked to take, the keyboard.
    bool panelIsKey() const;
    // Whether the top of the panel, where cards hang from, is on one of the screens.
    bool panelIsOnScreen() const;
    // Follows the input method's composition while typing.
    bool eventFilter(QObject* watched, QEvent* event) override;

    platform::Scheduler& scheduler_;
    platform::Screens& screens_;
    platform::DesktopFocus& focus_;
    platform::HapticFeedback& haptics_;
    platform::Logger logger_;

    QQmlEngine engine_;
    NotchModel model_;
    NotchHoverSensor hoverSensor_;
    std::unique_ptr<NotchPanel> panel_;
    std::unique_ptr<NotchHostingView> hostingView_;

    std::optional<Date> closingSince_;
    std::optional<platform::WindowHandle> previousWindow_;
    bool activateAfterSwap_ = false;
    bool hasMarkedText_ = false;
    bool filteringInput_ = false;
    platform::Rect hoverAnchor_;
    // Where the last layout put the panel (desktop coordinates, device pixels) and how Qt scales
    // it there: the panel takes no other place, as no window manager moves it.
    std::optional<platform::Rect> panelDesktopFrame_;
    ScreenScale panelScale_;
    NotchCoordinates coordinates_;
    std::optional<NotchScreen> compactScreen_;
    bool compactForcePill_ = false;
    std::optional<std::string> openScreenID_;
    bool openForcePill_ = false;

    // Last, so that no timer outlives what it reads.
    platform::Timer dismissTask_;
    platform::Timer orderOutTask_;
    platform::Timer forgetTask_;
    platform::Timer screenChangeTask_;
    platform::Timer swapTask_;
};

} // namespace quenlot
