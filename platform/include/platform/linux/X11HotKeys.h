#pragma once

// Global shortcuts on X11: passive key grabs on the root window over a connection of their own,
// one grab per lock-modifier state (none, Caps Lock, Num Lock, both) so that a shortcut works
// whatever the locks are. The action runs on the key's release; X's auto-repeat, which sends a
// release and a press with the same time stamp while a key is held, is recognised and ignored.
// A grab that another client holds (BadAccess) is logged and the combination left unbound.
#include "platform/HotKeys.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class X11HotKeys final : public HotKeys {
public:
    // Connects to `display` (none: $DISPLAY); none when there is no X server to talk to. The
    // connection is read on the calling thread's event loop.
    static std::unique_ptr<X11HotKeys> connect(Scheduler& scheduler, Logger logger,
                                               std::optional<std::string> display = std::nullopt);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    Binding bind(const KeyShortcut& shortcut, std::function<void()> onRelease) override;
    void unbind(Id id) override;
    void suspend() override;
    void resume() override;

    // The X key symbol of a canonical key name, none for an unknown name.
    static std::optional<std::uint32_t> keysym(const std::string& key);

    struct State;

private:
    explicit X11HotKeys(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
