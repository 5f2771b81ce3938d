#pragma once

// System-wide keyboard shortcuts: a combination is taken from every other application and its
// action runs when its key is released. Holding the keys runs it once. A combination that
// another application holds already is refused, never stolen.
#include "platform/KeyShortcut.h"

#include <cstdint>
#include <functional>

namespace platform {

class HotKeys {
public:
    using Id = std::uint64_t;

    enum class Outcome {
        bound,          // taken: the action runs on each release
        heldElsewhere,  // another application holds the combination; nothing is taken
        unknownKey,     // no key of the keyboard makes this key
        unavailable,    // no desktop to take keys from
    };
    struct Binding {
        Outcome outcome = Outcome::unavailable;
        Id id = 0;  // for unbind; 0 unless bound (or waiting for resume while suspended)
    };

    virtual ~HotKeys() = default;

    // Takes `shortcut` system-wide; `onRelease` runs on the GUI thread each time the key is
    // released after a press of the combination. While suspended the binding waits, and is
    // reported bound (its grab is tried at resume).
    virtual Binding bind(const KeyShortcut& shortcut, std::function<void()> onRelease) = 0;
    // Gives the combination back; an unknown id is ignored.
    virtual void unbind(Id id) = 0;
    // Gives every combination back until resume(), so that a recorder can see the keys the
    // user types; nested calls count.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

} // namespace platform
