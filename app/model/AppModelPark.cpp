// Parking a thought: without a card (the intent), and the parking cards other operations
// start: the park card, the confirmation, the digest and the close of a finished digest.
#include "model/ActionSupport.h"
#include "model/AppModel.h"

#include "ContextCore/Text.h"

#include <QString>

namespace quenlot {

std::string AppModel::keptText(std::string_view text) {
    return text::trimmed(text::boundedText(text::trimmed(text), keptTextCharacters, keptTextBytes));
}

bool AppModel::parkThought(const std::string& text) {
    const std::string thought = keptText(text);
    if (thought.empty()) return false;
    const auto& context = engine_.anchor() ? engine_.anchor() : engine_.foreground();
    ParkedThought parked(thought, services_.clock.now(), context);
    return saveThought(parked);
}

bool AppModel::saveThought(ParkedThought& thought) {
    if (!store_.insert(thought)) return false;
    if (savedToDisk()) return true;
    // The user is told it was not saved, and may park it again: it must not reach the file
    // later either, when the file opens after all or a later save gets through.
    store_.remove(thought);
    return false;
}

bool AppModel::savedToDisk() { return store_.saveNow() && !store_.isFailing(); }

void AppModel::showNotSaved(const char* title) {
    // What was not saved is out of the store already: the user may write it again.
    platform::detach(actions::ignoringResult(
        present(NotchToast{"exclamationmark.triangle.fill", actions::localized(title),
                           actions::localized(problemText(store_.problem()))},
                notSavedToast, true)));
}

platform::Task<bool> AppModel::showParkPrompt() {
    auto presenting = present(ParkPrompt{engine_.foreground()}, std::nullopt, true);
    co_return co_await std::move(presenting);
}

platform::Task<bool> AppModel::confirmParked(std::optional<std::string> detail) {
    auto presenting = present(NotchToast{"tray.and.arrow.down.fill", actions::localized("Parked for later"),
                                         std::move(detail)},
                              parkedToast, true);
    co_return co_await std::move(presenting);
}

platform::Task<bool> AppModel::presentParkedDigest(ParkedDigest::Moment moment, std::vector<ParkedDigest::Item> items) {
    auto presenting = present(ParkedDigest{moment, std::move(items)}, parkedDigestCountdown, false);
    co_return co_await std::move(presenting);
}

platform::Task<> AppModel::closeFinishedDigest() {
    const auto alive = alive_;
    // An interrupted wait counts as finished.
    co_await platform::sleep(services_.scheduler, finishedDigestDelay);
    if (!*alive) co_return;
    // The user may have closed it or opened another card meanwhile.
    const auto& content = notch_->model().content();
    if (content && std::holds_alternative<ParkedDigest>(*content)) notch_->close();
}

} // namespace quenlot
