#include "platform/UserDefaults.h"

namespace platform {

std::optional<DefaultsValue> MemoryUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

DefaultsWrite MemoryUserDefaults::set(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    return {};
}

DefaultsWrite MemoryUserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    return {};
}

} // namespace platform
