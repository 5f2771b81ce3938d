// Two outputs around the cards: what the closed notch shows beside itself (a pending drift
// nudge, the focus session's countdown or a meeting about to start), and the digest of the
// thoughts parked during a focus session or the day.
#include "model/AppModel.h"

namespace quenlot {

namespace {

// A meeting this close shows its countdown beside the notch.
constexpr Duration meetingCompactLead = 900;
// A digest withheld over a full-screen window is tried again this much later.
constexpr Duration withheldDigestRetry = 30;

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
    // The digest slot is this path's own unless a digest waits for a question.
    const bool owned = !digest_ || digest_->phase == PendingDigest::Phase::released ||
                       digest_->phase == PendingDigest::Phase::presenting;
    const auto thoughts = store_.openParkedThoughts(since);
    if (thoughts.empty()) {
        if (owned) digest_.reset();
        return;
    }
    // A card on screen wins for now; the thoughts wait for the next free moment.
    if (notch_->model().content()) {
        if (owned) holdDigest(moment, since, PendingDigest::Phase::released);
        return;
    }
    std::vector<ParkedDigest::Item> items;
    items.reserve(thoughts.size());
    for (const auto& thought : thoughts) items.push_back(ParkedDigest::Item{thought.uuid, thought.text, false});
    if (owned) holdDigest(moment, since, PendingDigest::Phase::presenting);
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, ParkedDigest::Moment moment,
                        std::vector<ParkedDigest::Item> items) -> platform::Task<> {
        auto presenting = model->presentParkedDigest(moment, std::move(items));
        const bool shown = co_await std::move(presenting);
        if (!*alive) co_return;
        auto& digest = model->digest_;
        if (!digest || digest->phase != PendingDigest::Phase::presenting) co_return;
        if (shown) {
            digest.reset();
        } else {
            // Withheld over a full-screen window: tried again a while later.
            digest->phase = PendingDigest::Phase::released;
            digest->notBefore = model->services_.clock.now() + withheldDigestRetry;
        }
    }(this, alive_, moment, std::move(items)));
}

void AppModel::holdDigest(ParkedDigest::Moment moment, Date since, PendingDigest::Phase phase) {
    // Assigned rather than emplaced: clang takes the nested type, with its member initializers,
    // for not default-constructible inside the model.
    digest_ = PendingDigest{};
    digest_->moment = moment;
    digest_->since = since;
    digest_->phase = phase;
    digest_->notBefore = services_.clock.now();
}

void AppModel::showReleasedDigest() {
    if (!digest_ || digest_->phase != PendingDigest::Phase::released) return;
    showParkedDigest(digest_->moment, digest_->since);
}

void AppModel::offerReleasedDigest(Date now) {
    if (!digest_) return;
    auto& digest = *digest_;
    const auto& content = notch_->model().content();
    if (digest.phase == PendingDigest::Phase::question && digest.questionShown) {
        // Another card pushed its question out unanswered: the digest is owed all the same.
        const auto* question = content ? std::get_if<ResumeQuestion>(&*content) : nullptr;
        if (!question || *question != *digest.question) {
            digest.phase = PendingDigest::Phase::released;
            digest.question.reset();
            digest.notBefore = now;
        }
    }
    if (digest.phase != PendingDigest::Phase::released || now < digest.notBefore) return;
    if (content || !mayPrompt() || isIdle_) return;
    showReleasedDigest();
}

} // namespace quenlot
