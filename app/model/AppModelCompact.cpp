// Two outputs around the cards: what the closed notch shows beside itself (a pending drift
// nudge, the focus session's countdown or a meeting about to start), and the digest of the
// thoughts parked during a focus session or the day.
#include "model/AppModel.h"

namespace quenlot {

namespace {

// A meeting this close shows its countdown beside the notch.
constexpr Duration meetingCompactLead = 900;

} // namespace

void AppModel::refreshCompactActivity() {
    const Date now = services_.clock.now();
    std::optional<CompactActivity> activity;
    if (driftHint_) {
        activity = compactActivity::Drift{driftHint_->anchor.bundleID};
    } else if (focusSession_) {
        activity = compactActivity::Focus{focusSession_->start, focusSession_->end, focusSession_->context.bundleID};
    } else if (settings_->meetingCountdownEnabled() && nextMeeting_ &&
               nextMeeting_->start - now <= meetingCompactLead) {
        // A meeting that has begun counts too.
        activity = compactActivity::Meeting{nextMeeting_->title, nextMeeting_->start};
    }
    const bool prompts = mayPrompt();
    if (!prompts) activity.reset();
    // Paused, the island goes where the tray carries the menu; without a tray it is the only way
    // to the menu, and stays.
    const bool island = prompts || (hasCompletedOnboarding_ && menuOnlyOnIsland_);
    notch_->setCompact(std::move(activity), homeScreen(),
                       settings_->notchAppearance() == AppSettings::NotchAppearance::pill, island);
}

void AppModel::setMenuOnlyOnIsland(bool value) {
    if (menuOnlyOnIsland_ == value) return;
    menuOnlyOnIsland_ = value;
    refreshCompactActivity();
}

void AppModel::showParkedDigest(ParkedDigest::Moment moment, Date since) {
    const auto thoughts = store_.openParkedThoughts(since);
    if (thoughts.empty()) return;
    // Another card took the notch: the digest is not kept for later; the thoughts stay in the
    // menu and the history.
    if (notch_->model().content()) return;
    std::vector<ParkedDigest::Item> items;
    items.reserve(thoughts.size());
    for (const auto& thought : thoughts) items.push_back(ParkedDigest::Item{thought.uuid, thought.text, false});
    platform::detach([](AppModel* model, ParkedDigest::Moment moment,
                        std::vector<ParkedDigest::Item> items) -> platform::Task<> {
        auto presenting = model->presentParkedDigest(moment, std::move(items));
        co_await std::move(presenting);
    }(this, moment, std::move(items)));
}

void AppModel::dropOrphanedDigest() {
    if (!digest_ || !digest_->question || !digest_->questionShown) return;
    const auto& content = notch_->model().content();
    const auto* question = content ? std::get_if<ResumeQuestion>(&*content) : nullptr;
    // Its question was pushed out unanswered: nothing will let the digest out any more.
    if (!question || *question != *digest_->question) digest_.reset();
}

} // namespace quenlot
