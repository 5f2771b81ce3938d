#include "sensing/WorkspaceRestorer.h"

namespace quenlot::WorkspaceRestorer {

platform::Task<bool> launch(Services services, std::string bundleID, bool activates) {
    const auto result = co_await services.workspace.launch(bundleID, activates);
    switch (result.status) {
    case platform::LaunchResult::Status::launched: co_return true;
    case platform::LaunchResult::Status::notFound: co_return false;
    case platform::LaunchResult::Status::failed: break;
    }
    services.logger.error(LogText::activationFailed, bundleID, result.error);
    co_return false;
}

platform::Task<bool> open(Services services, std::vector<Url> urls, std::string bundleID, bool activates) {
    if (urls.empty()) co_return false;
    std::vector<std::string> texts;
    texts.reserve(urls.size());
    for (const auto& url : urls) texts.push_back(url.absoluteString());
    const auto result = co_await services.workspace.open(std::move(texts), bundleID, activates);
    switch (result.status) {
    case platform::LaunchResult::Status::launched: co_return true;
    case platform::LaunchResult::Status::notFound: co_return false;
    case platform::LaunchResult::Status::failed: break;
    }
    services.logger.error(LogText::openFailed, bundleID, result.error);
    co_return false;
}

std::optional<std::string> screenName(const platform::Screens& screens, const platform::Rect& frame) {
    // The screens are in the same top-left coordinates as the frame, so nothing is flipped; the
    // edge rule is that of bottom-up coordinates: a centre on the line between two screens
    // stacked one above the other belongs to the upper one.
    const platform::Point centre{frame.midX(), frame.midY()};
    for (const auto& screen : screens.screens()) {
        const auto& f = screen.frame;
        if (centre.x >= f.minX() && centre.x < f.maxX() && centre.y > f.minY() && centre.y <= f.maxY()) {
            return screen.name;
        }
    }
    return std::nullopt;
}

} // namespace quenlot::WorkspaceRestorer
