#include "notch/NotchController.h"
#include "notch/NotchControllerShared.h"

#include "notch/NotchMetrics.h"
#include "notch/NotchViewModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointF>

#include <cmath>
#include <utility>

namespace quenlot {

using notch_controller::orderOutDelay;
using notch_controller::takesTyping;

namespace {

// How long the old card's closing animation plays before a card of another kind comes in.
constexpr Duration swapDelay = 0.3;
// A re-layout for another surface style settles before the card is presented.
constexpr Duration restyleDelay = 0.03;
// The closed card is kept this long for its closing animation.
constexpr Duration forgetDelay = 0.45;
// After a close, the compact layout comes back this long later.
constexpr Duration compactRelayoutDelay = 0.6;
// A pill-look switcher ignores the pointer's first moves, made while it was opening.
constexpr Duration hoverTickGrace = 0.5;

} // namespace

NotchController::NotchController(platform::Scheduler& scheduler, platform::Screens& screens,
                                 platform::DesktopFocus& focus, platform::HapticFeedback& haptics, const QUrl& rootView,
                                 platform::Logger logger)
    : scheduler_(scheduler), screens_(screens), focus_(focus), haptics_(haptics), logger_(std::move(logger)),
      model_(scheduler.clock()), hoverSensor_(screens), panel_(std::make_unique<NotchPanel>()) {
    hostingView_ = std::make_unique<NotchHostingView>(*panel_, engine_, rootView, model_);

    model_.onHaptic = [this](NotchHaptic haptic) { performHaptic(haptic); };
    model_.onSurfaceFrame = [this] { updateSurface(); };
    hoverSensor_.extraZone = [this] { return extraHoverZone(); };
    hoverSensor_.onMove = [this](platform::Point position) { updateMousePassThrough(position); };
    // The view reported its surface before anyone listened.
    updateSurface();

    coordinates_ = NotchCoordinates::of(screens_.screens());
    connect(&screens_, &platform::Screens::screensChanged, this, [this] {
        coordinates_ = NotchCoordinates::of(screens_.screens());
        screenParametersDidChange();
    });
    connect(&focus_, &platform::DesktopFocus::workspaceChanged, this, &NotchController::activeSpaceDidChange);
    connect(panel_.get(), &QWindow::activeChanged, this, [this] {
        if (!panel_->isActive()) panelDidResignKey();
    });
}

NotchController::~NotchController() {
    // The view's bindings write into the model and the panel while they are taken down.
    model_.onSurfaceFrame = nullptr;
    model_.onHaptic = nullptr;
    if (filteringInput_) QCoreApplication::instance()->removeEventFilter(this);
    disconnect(panel_.get(), nullptr, this, nullptr);
    hostingView_.reset();
}

double NotchController::panelHeight(const NotchContent& content) { return metrics::panelHeight(content); }

void NotchController::show(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
                           std::optional<Duration> countdown) {
    swapTask_.cancel();
    orderOutTask_.cancel();
    forgetTask_.cancel();

    // A closed notch that must take another look on the target screen is laid out first, and
    // the card comes once the new frame has settled.
    if (!model_.content() && screen) {
        const auto placement = NotchGeometry::notchGeometry(*screen, forcePill);
        if (placement.style != model_.style()) {
            layoutPanel(*screen, forcePill, panelHeight(content));
            orderFront();
            swapTask_ = scheduler_.after(restyleDelay, [this, content = std::move(content), screen, forcePill, haptics,
                                                        countdown]() mutable {
                present(std::move(content), std::move(screen), forcePill, haptics, countdown);
                if (std::exchange(activateAfterSwap_, false)) activateInput();
            });
            return;
        }
    }

    const std::optional<NotchContent>& shown = model_.content() ? model_.content() : model_.lastContent();
    if (!shown || shown->index() == content.index()) {
        present(std::move(content), std::move(screen), forcePill, haptics, countdown);
        return;
    }

    // Another kind of card is open or still closing: it closes first.
    if (model_.content()) {
        if (!takesTyping(content)) endInput();
        dismissTask_.cancel();
        closingSince_ = now();
        model_.setContent(std::nullopt);
        model_.setCountdown(std::nullopt);
        panel_->setIgnoresMouseEvents(true);
    }
    const Duration wait = closingSince_ ? swapDelay - (now() - *closingSince_) : 0;
    swapTask_ = scheduler_.after(std::max(wait, 0.0), [this, content = std::move(content), screen, forcePill,
                                                        countdown]() mutable {
        model_.setLastContent(std::nullopt);
        present(std::move(content), std::move(screen), forcePill, false, countdown);
        if (std::exchange(activateAfterSwap_, false)) activateInput();
    });
}

void NotchController::present(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
                              std::optional<Duration> countdown) {
    closingSince_.reset();
    if (screen) {
        layoutPanel(*screen, forcePill, panelHeight(content));
        hoverAnchor_ = hoverAnchorOn(*screen);
        openScreenID_ = screen->id.empty() ? std::nullopt : std::optional<std::string>(screen->id);
        openForcePill_ = forcePill;
    }
    if (takesTyping(model_.content()) && !takesTyping(content)) endInput();
    orderFront();

    const bool opening = !model_.content();
    const bool isSwitcher = std::holds_alternative<TaskSwitcher>(content);
    // The switcher is shown because the pointer is on the notch.
    model_.setIsHovering(isSwitcher);
    model_.setContent(std::move(content));

    updateHoverMonitoring();
    updateMousePassThrough(pointer());

    model_.setCountdown(countdown ? std::optional<Countdown>(Countdown::starting(*countdown, now())) : std::nullopt);
    // The rows report the pointer in Qt's desktop coordinates: the same here, or the guard against
    // a pointer that has not moved never matches.
    const platform::Point mouse = NotchGeometry::toQt(screens_.pointerPosition(), panelScale_);
    model_.setLastTickMouse(QPointF(mouse.x, mouse.y));
    model_.setHoverTicksAfter(model_.style() == NotchStyle::pill ? now() + hoverTickGrace : Date::distantPast());

    if (isSwitcher) startSwitcherHoverWatch();
    else restartCountdownWatch();

    if (haptics && opening && hapticsEnabled) haptics_.perform(platform::HapticPattern::levelChange);
    logger_.info(LogText::notchExpanded, name(model_.style()));
}

void NotchController::close() {
    swapTask_.cancel();
    activateAfterSwap_ = false;
    dismissTask_.cancel();
    endInput();
    if (model_.content()) closingSince_ = now();
    model_.setContent(std::nullopt);
    model_.setCountdown(std::nullopt);
    model_.setIsHovering(false);
    updateMousePassThrough(pointer());
    updateHoverMonitoring();
    scheduleForget();

    const bool compactWanted = compactScreen_ && (model_.compact() || model_.showsIsland());
    if (!compactWanted) {
        // Replacing the field cancels an earlier order-out, which could otherwise fire later and
        // hide a compact activity shown in between; the task also checks again when it wakes.
        orderOutTask_ = scheduler_.after(orderOutDelay, [this] {
            const bool compactShown = compactScreen_ && (model_.compact() || model_.showsIsland());
            if (!model_.content() && !compactShown) orderOut();
        });
        return;
    }
    const platform::Rect frame = panelFrame();
    const bool onCompactScreen = compactScreen_->frame.contains({frame.midX(), frame.midY()});
    if (onCompactScreen && (model_.style() == NotchStyle::pill) == compactForcePill_) return;
    orderOutTask_ = scheduler_.after(compactRelayoutDelay, [this] {
        if (model_.content() || !compactScreen_) return;
        layoutPanel(*compactScreen_, compactForcePill_, compactHeight);
    });
}

void NotchController::scheduleForget() {
    forgetTask_ = scheduler_.after(forgetDelay, [this] {
        if (!model_.content()) model_.setLastContent(std::nullopt);
    });
}

void NotchController::performHaptic(NotchHaptic haptic) {
    if (!hapticsEnabled) return;
    switch (haptic) {
    case NotchHaptic::open:
        haptics_.perform(platform::HapticPattern::levelChange);
        break;
    case NotchHaptic::confirm:
        haptics_.perform(platform::HapticPattern::generic);
        break;
    case NotchHaptic::tick:
        haptics_.perform(platform::HapticPattern::alignment);
        break;
    }
}

void NotchController::orderFront() { panel_->orderFront(); }

void NotchController::orderOut() { panel_->hide(); }

void NotchController::updateSurface() {
    // The drawn shape's corners, as the views round them: the island, the glass island and the
    // pill all round; the notch hangs from the top edge and rounds its bottom only.
    const auto* view = hostingView_ ? hostingView_->viewModel() : nullptr;
    const metrics::Surface shape = view ? view->surfaceMetrics() : metrics::Surface();
    panel_->setSurface(model_.surfaceFrame(), shape.bottomRadius, model_.style() == NotchStyle::notch);
    updateMousePassThrough(pointer());
}

NotchDesktop NotchController::desktop() const { return NotchDesktop::read(screens_); }

platform::Point NotchController::pointer() const {
    return coordinates_.pointer(screens_.pointerPosition());
}

platform::Rect NotchController::panelFrame() const {
    const QRect g = panel_->geometry();
    const platform::Rect desktop =
        panelDesktopFrame_.value_or(platform::Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())});
    // Asked on every pointer move over the island: the coordinates as of the last screen change,
    // not a fresh copy of the screen list.
    return coordinates_.toNotch(desktop);
}

platform::Rect NotchController::surfaceOnScreen() const {
    const QRectF surface = model_.surfaceFrame();
    if (surface.isEmpty()) return {};
    // The views draw in points; the screen counts device pixels.
    const double ratio = panelScale_.ratio > 0 ? panelScale_.ratio : 1;
    const platform::Rect frame = panelFrame();
    return {frame.minX() + surface.x() * ratio, frame.maxY() - surface.bottom() * ratio, surface.width() * ratio,
            surface.height() * ratio};
}

} // namespace quenlot

#include "moc_NotchController.cpp"
