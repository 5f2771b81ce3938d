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
    notch_->setCompact(std::move(activity), homeScreen(),
                       settings_->notchAppearance() == AppSettings::NotchAppearance::pill, prompts);
}

void AppModel::showParkedDigest(ParkedDigest::Moment moment, Date since) {
    const auto thoughts = store_.openParkedThoughts(since);
    if (thoughts.empty()) return;
    // Not kept for later: a card on screen wins.
    if (notch_->model().content()) return;
    ParkedDigest digest{moment, {}};
    digest.items.reserve(thoughts.size());
    for (const auto& thought : thoughts) digest.items.push_back(ParkedDigest::Item{thought.uuid, thought.text, false});
    platform::detach([](AppModel* model, ParkedDigest digest) -> platform::Task<> {
        auto presenting = model->present(std::move(digest), parkedDigestCountdown, false);
        co_await std::move(presenting);
    }(this, std::move(digest)));
}

} // namespace quenlot
