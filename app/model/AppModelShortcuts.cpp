// What the three global shortcuts (and the menu's note and park items) do: when the card asked
// for is on screen already it takes typing; otherwise the request starts what was asked for.
#include "model/ActionSupport.h"
#include "model/AppModel.h"

#include <QString>

namespace quenlot {

namespace {

template <class Card>
bool notchShows(AbstractNotchController& notch) {
    const auto& content = notch.model().content();
    return content && std::holds_alternative<Card>(*content);
}

} // namespace

bool AppModel::askResumeNoteNow() {
    if (notchShows<ResumeQuestion>(*notch_)) {
        notch_->activateInput();
        return true;
    }
    const auto front = engine_.foreground();
    if (!front) return false;
    // The note's workspace is dated by the key press, not by the end of the capture.
    const Date leftAt = services_.clock.now();
    askWhereWereYou(*front, engine_.currentTitles(), true, questionReason::Leaving{});
    platform::detach(capturePendingSnapshot(front->key, leftAt));
    return true;
}

void AppModel::openParkPrompt() {
    if (notchShows<ParkPrompt>(*notch_)) {
        notch_->activateInput();
        return;
    }
    if (notchShows<ResumeQuestion>(*notch_)) answerQuestion(std::nullopt);
    // Text left by an earlier card does not carry over into the park field.
    auto& model = notch_->model();
    model.setDraft(QString());
    model.setUserHasEdited(false);
    model.setDraftIsSuggestion(false);
    platform::detach(actions::ignoringResult(showParkPrompt()));
}

void AppModel::toggleFocusSession() {
    if (focusSession_) {
        stopFocusSession();
    } else {
        startFocusSession(std::nullopt);
    }
}

} // namespace quenlot
