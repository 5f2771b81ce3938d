// Cards that come with the time of day: the day plan once a day, the week review on Friday
// afternoon and the evening question. Each is a latch kept in the user defaults and set when
// the prompt is offered, so a card the full-screen rule withholds still uses up its day or
// week. Also here: the gate every prompt passes, and which screen the notch lives on.
#include "model/AppModel.h"
#include "model/ActionSupport.h"

#include <algorithm>

namespace quenlot {

using actions::distantFuture;

namespace {

// Under the active-window target the notch follows a window to another screen only once it
// has stayed there this long.
constexpr Duration screenChangeDelay = 4;
constexpr int weekReviewHour = 15;

std::optional<std::string> displayID(const std::optional<NotchScreen>& screen) {
    if (!screen || screen->id.empty()) return std::nullopt;
    return screen->id;
}

} // namespace

bool AppModel::mayPrompt() const {
    return hasCompletedOnboarding_ && (!engine_.pausedUntil || services_.clock.now() >= *engine_.pausedUntil);
}

void AppModel::checkScreenChange(Date now) {
    const auto target = settings_->displayTarget();
    const auto desktop = NotchDesktop::read(services_.screens);
    const auto targetID =
        target == AppSettings::DisplayTarget::activeWindow
            ? activeScreenID_
            : displayID(NotchGeometry::screenForTarget(std::nullopt, target, desktop));
    if (!targetID || homeScreenID_ == targetID) {
        pendingScreen_.reset();
        return;
    }
    const bool homeGone = std::ranges::none_of(
        desktop.screens, [&](const NotchScreen& screen) { return homeScreenID_ && screen.id == *homeScreenID_; });
    if (!homeGone && target == AppSettings::DisplayTarget::activeWindow) {
        // A move back before the wait is over cancels it; a third screen starts it again.
        if (!pendingScreen_ || pendingScreen_->id != *targetID) pendingScreen_ = PendingScreen{*targetID, now};
        if (now - pendingScreen_->since < screenChangeDelay) return;
    }
    homeScreenID_ = targetID;
    pendingScreen_.reset();
    refreshCompactActivity();
}

std::optional<NotchScreen> AppModel::homeScreen() const {
    const auto desktop = NotchDesktop::read(services_.screens);
    for (const auto& screen : desktop.screens) {
        if (homeScreenID_ ? screen.id == *homeScreenID_ : screen.id.empty()) return screen;
    }
    return NotchGeometry::screenForTarget(std::nullopt, settings_->displayTarget(), desktop);
}

void AppModel::checkDayPlan(Date now) {
    if (!settings_->dayPlanEnabled() || !mayPrompt() || isIdle_ || notch_->model().content()) return;
    if (now < dayPlanNotBefore_) return;
    if (lastDayPlan_ && calendar_.isSameDay(*lastDayPlan_, now)) return;
    // Offered for the day even when there turns out to be nothing to plan.
    const auto before = lastDayPlan_;
    lastDayPlan_ = now;
    services_.defaults.set(Keys::lastDayPlan, now);
    platform::detach(buildDayPlan(now, false, before));
}

void AppModel::checkWeekReview(Date now) {
    if (!settings_->weekReviewEnabled() || !mayPrompt() || isIdle_ || notch_->model().content()) return;
    if (!WeekSummary::isReviewTime(now, lastWeekShown_, weekReviewHour, calendar_)) return;
    const auto before = lastWeekShown_;
    lastWeekShown_ = now;
    services_.defaults.set(Keys::lastWeekShown, now);
    platform::detach(buildWeekReview(now, false, before));
}

void AppModel::checkEveningQuestion(Date now) {
    if (!settings_->eveningQuestionEnabled() || !mayPrompt() || isIdle_ || notch_->model().content()) return;
    if (!DailyRitual::isDue(now, settings_->eveningMinutes(), lastEveningAsk_, calendar_)) return;
    const auto& foreground = engine_.foreground();
    if (!foreground) return;
    // A day without any task gets no evening question.
    const auto today = calendar_.startOfDay(now);
    if (!engine_.anchor()) {
        updateOpenVisit();
        if (store_.journalVisits(today, distantFuture, JournalEntry::Kind::anchor).empty()) return;
    }

    lastEveningAsk_ = now;
    services_.defaults.set(Keys::lastEveningAsk, now);
    if (settings_->aiSuggestionsEnabled()) suggester_->prepare();
    armDigestAfterQuestion(ParkedDigest::Moment::evening, today);
    const auto context = *foreground;
    askWhereWereYou(context, engine_.currentTitles(), false, questionReason::Evening{});
    platform::detach(capturePendingSnapshot(context.key, now));
}

} // namespace quenlot
