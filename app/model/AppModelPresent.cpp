// The road of every card the model shows on its own: quiet over a full-screen window, on the
// screen the settings choose, with the user's look and haptics.
#include "model/AppModel.h"

#include <QCoreApplication>

namespace quenlot {

namespace {

// The breadcrumb of the onboarding's sample starts this long ago.
constexpr Duration sampleLeftAgo = 240;
constexpr Duration sampleCountdown = 6;
constexpr Duration toastCountdown = 3;

} // namespace

platform::Task<bool> AppModel::present(NotchContent content, std::optional<Duration> countdown, bool userInitiated) {
    const auto alive = alive_;
    std::optional<platform::Rect> frame;
    std::optional<bool> fullScreenState;
    if (permissions_->isAccessibilityTrusted()) {
        if (const auto front = services_.workspace.frontmostApplication()) {
            auto reading = ax_->focusedWindowInfo(front->pid);
            const auto info = co_await std::move(reading);
            if (!*alive) co_return false;
            if (info) {
                frame = info->frame;
                fullScreenState = info->isFullScreen;
            }
        }
    }
    const auto desktop = NotchDesktop::read(services_.screens);
    if (frame) frame = desktop.coordinates.windowFrame(*frame);

    // The window manager knows a full-screen window from a maximized one; the frame is the
    // judge only where it does not tell.
    if (settings_->quietInFullScreen() && !userInitiated &&
        NotchGeometry::isFullScreen(fullScreenState, frame, desktop.screens)) {
        services_.loggers.notch.info(LogText::fullScreenQuiet);
        co_return false;
    }

    const auto screen =
        NotchGeometry::screenForTarget(frame, settings_->displayTarget(), desktop);
    if (screen && !screen->id.empty() && homeScreenID_ != screen->id) {
        homeScreenID_ = screen->id;
        pendingScreen_.reset();
        // The compact activity moves to the new screen before the card opens.
        refreshCompactActivity();
    }
    const bool forcePill = settings_->notchAppearance() == AppSettings::NotchAppearance::pill;
    notch_->show(std::move(content), screen, forcePill, settings_->hapticFeedback(), countdown);
    if (userInitiated) notch_->activateInput();
    co_return true;
}

platform::Task<bool> AppModel::presentBreadcrumb(ContextInfo anchor, Date leftAt) {
    // The focus session's end as it is when the card shows.
    const auto focusEnd = focusSession_ ? std::optional(focusSession_->end) : std::nullopt;
    auto presenting = presentBreadcrumb(Breadcrumb{std::move(anchor), leftAt, focusEnd, true});
    co_return co_await std::move(presenting);
}

platform::Task<bool> AppModel::presentBreadcrumb(Breadcrumb breadcrumb) {
    auto presenting = present(std::move(breadcrumb), breadcrumbCountdown, false);
    co_return co_await std::move(presenting);
}

platform::Task<> AppModel::showToast(std::string symbol, std::string title, std::optional<std::string> detail) {
    auto presenting = present(NotchToast{std::move(symbol), std::move(title), std::move(detail)}, toastCountdown, false);
    co_await std::move(presenting);
}

void AppModel::showSampleReminder() {
    const Date now = services_.clock.now();
    ActivityEvent event;
    event.id = Uuid::random();
    event.timestamp = now;
    event.bundleID = services_.bundleIdentifier.value_or(std::string());
    auto name = QCoreApplication::applicationName();
    event.appName = name.isEmpty() ? std::string("Quenlot") : name.toStdString();
    event.pid = 0;
    event.windowTitle = QCoreApplication::translate("AppModel", "This is how a reminder looks").toStdString();
    Breadcrumb sample{ContextInfo(event), now - sampleLeftAgo, std::nullopt, false};
    // Asked for by the user: shown even over a full-screen window.
    platform::detach([](AppModel* model, Breadcrumb sample) -> platform::Task<> {
        auto presenting = model->present(std::move(sample), sampleCountdown, true);
        co_await std::move(presenting);
    }(this, std::move(sample)));
}

bool AppModel::isInactive() const { return pausedUntil_.has_value() || !permissions_->isAccessibilityTrusted(); }

void AppModel::updateIsInactive() {
    const bool inactive = isInactive();
    if (inactive == lastIsInactive_) return;
    lastIsInactive_ = inactive;
    emit isInactiveChanged();
}

} // namespace quenlot
