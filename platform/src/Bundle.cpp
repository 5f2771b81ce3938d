#include "platform/Bundle.h"

#include <mutex>

namespace platform {

namespace {

struct Declared {
    std::mutex mutex;
    std::optional<std::string> identifier;
    bool settled = false;
};

Declared& declared() {
    static Declared instance;
    return instance;
}

} // namespace

std::optional<std::string> mainBundleIdentifier() {
    auto& d = declared();
    std::lock_guard lock(d.mutex);
    d.settled = true;  // once read, the answer no longer changes
    return d.identifier;
}

void declareMainBundleIdentifier(std::string identifier) {
    auto& d = declared();
    std::lock_guard lock(d.mutex);
    if (d.settled || identifier.empty()) return;
    d.identifier = std::move(identifier);
    d.settled = true;
}

} // namespace platform
