// The road of every card the model shows on its own: quiet over a full-screen window, on the
// screen the settings choose, with the user's look and haptics.
#include "model/AppModel.h"

namespace quenlot {

platform::Task<bool> AppModel::present(NotchContent content, std::optional<Duration> countdown, bool userInitiated) {
    const auto alive = alive_;
    std::optional<platform::Rect> frame;
    if (permissions_->isAccessibilityTrusted()) {
        if (const auto front = services_.workspace.frontmostApplication()) {
            auto reading = ax_->focusedWindowInfo(front->pid);
            const auto info = co_await std::move(reading);
            if (!*alive) co_return false;
            if (info) frame = info->frame;
        }
    }
    const auto desktop = NotchDesktop::read(services_.screens);
    if (frame) frame = desktop.coordinates.windowFrame(*frame);

    if (settings_->quietInFullScreen() && !userInitiated && NotchGeometry::isFullScreenWindow(frame, desktop.screens)) {
        services_.loggers.notch.info(LogText::fullScreenQuiet);
        co_return false;
    }

    const auto screen =
        NotchGeometry::screenForTarget(frame, settings_->displayTarget(), desktop.screens, desktop.keyScreen);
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
    auto presenting = present(Breadcrumb{std::move(anchor), leftAt, focusEnd, true}, breadcrumbCountdown, false);
    co_return co_await std::move(presenting);
}

} // namespace quenlot
