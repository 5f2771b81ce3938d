// Parking a thought: without a card (the intent), and the parking cards other operations
// start: the park card, the confirmation, the digest and the close of a finished digest.
#include "model/ActionSupport.h"
#include "model/AppModel.h"

#include <QString>

namespace quenlot {

void AppModel::parkThought(const std::string& text) {
    const std::string thought = QString::fromStdString(text).trimmed().toStdString();
    if (thought.empty()) return;
    const auto& context = engine_.anchor() ? engine_.anchor() : engine_.foreground();
    ParkedThought parked(thought, services_.clock.now(), context);
    store_.insert(parked);
    store_.save();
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
