// The one way out of a focus session, whether its time is up or the user stops it: the journal
// line gets the session's active time (or goes when it was under a minute), the session's own
// pin is released, and the user is asked where they stopped, with the thoughts parked during
// the session to follow. A quit ends the line the same way and asks nothing.
#include "model/AppModel.h"

#include <algorithm>

namespace quenlot {

void AppModel::stopFocusSession() {
    if (!focusSession_) return;
    noticeUnseenTime();
    // Gone before anything else happens, so a second call in the same second does nothing.
    const FocusSessionState session = *focusSession_;
    setFocusSession(std::nullopt);
    setFocusMinutesLeft(std::nullopt);
    refreshCompactActivity();

    const Date now = services_.clock.now();
    // A pin the user made is the user's; only the session's own goes, silently.
    if (pinnedByFocus_) unpin(false);
    const Duration active = finishFocusLine(session, now);

    const auto minutes = std::max<std::int64_t>(1, static_cast<std::int64_t>(active / 60));
    armDigestAfterQuestion(ParkedDigest::Moment::afterFocus, session.start);
    if (settings_->aiSuggestionsEnabled()) suggester_->prepare();
    askWhereWereYou(session.context, engine_.currentTitles(), false, questionReason::FocusEnd{minutes});
    platform::detach(capturePendingSnapshot(session.context.key, now));
}

Duration AppModel::finishFocusLine(const FocusSessionState& session, Date now) {
    // Never longer than planned: a tick that comes late ends it past its end.
    const Duration active = engine_.timeline.activeDuration(session.start, std::min(now, session.end));
    auto entry = session.entry;
    if (active >= minimumFocusEntry) {
        entry.duration = active;
        store_.update(entry);
    } else {
        store_.remove(entry);
    }
    store_.save();
    return active;
}

} // namespace quenlot
