#pragma once

// Global shortcuts for tests: combinations another application "holds" are refused, and a test
// releases a combination to run its action.
#include "platform/HotKeys.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace platform::fake {

class FakeHotKeys final : public HotKeys {
public:
    // Combinations (stored text) that other applications hold.
    std::set<std::string> heldElsewhere;
    int suspensions = 0;

    Binding bind(const KeyShortcut& shortcut, std::function<void()> onRelease) override {
        if (heldElsewhere.contains(shortcut.text())) return {Outcome::heldElsewhere, 0};
        const Id id = ++lastId_;
        bindings_[id] = {shortcut, std::move(onRelease)};
        return {Outcome::bound, id};
    }
    void unbind(Id id) override { bindings_.erase(id); }
    void suspend() override { ++suspensions; }
    void resume() override { --suspensions; }

    // The combinations taken now, as stored text; none while suspended.
    std::set<std::string> grabbed() const {
        std::set<std::string> out;
        if (suspensions > 0) return out;
        for (const auto& [id, binding] : bindings_) out.insert(binding.first.text());
        return out;
    }
    // The user presses and releases the combination; false when nothing took it.
    bool release(const KeyShortcut& shortcut) {
        if (suspensions > 0) return false;
        for (const auto& [id, binding] : bindings_) {
            if (binding.first == shortcut) {
                auto action = binding.second;
                action();
                return true;
            }
        }
        return false;
    }

private:
    Id lastId_ = 0;
    std::map<Id, std::pair<KeyShortcut, std::function<void()>>> bindings_;
};

} // namespace platform::fake
