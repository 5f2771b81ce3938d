#include "platform/linux/X11HotKeys.h"

#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace platform {

namespace {

// A reply, error or event of the server, freed with it; not copied.
template <class T>
struct Freed {
    T* p = nullptr;
    explicit Freed(T* pointer) : p(pointer) {}
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

constexpr std::uint16_t modifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL |
                                       XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 |
                                       XCB_MOD_MASK_5;
constexpr std::uint8_t badAccess = 10;
// A release followed this soon by nothing is a real release; X sends an auto-repeat's press
// together with its release, so a shorter wait would do, but events can be read in two parts.
constexpr Duration releaseSettle = 0.03;

std::uint16_t xModifiers(std::uint8_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & KeyShortcut::control) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & KeyShortcut::alt) mask |= XCB_MOD_MASK_1;
    if (modifiers & KeyShortcut::shift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & KeyShortcut::super) mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

struct X11HotKeys::State {
    Scheduler& scheduler;
    Logger logger;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    std::unique_ptr<QSocketNotifier> notifier;

    struct Entry {
        KeyShortcut shortcut;
        std::function<void()> onRelease;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        bool grabbed = false;
        bool pressed = false;
    };
    std::map<Id, Entry> entries;
    Id lastId = 0;
    int suspensions = 0;

    // A release that may still turn out to be half of an auto-repeat pair.
    struct PendingRelease {
        Id id;
        xcb_keycode_t keycode;
        xcb_timestamp_t time;
    };
    std::optional<PendingRelease> pending;
    Timer settle;

    State(Scheduler& scheduler, Logger logger) : scheduler(scheduler), logger(std::move(logger)) {}
    ~State() {
        settle.cancel();
        notifier.reset();
        if (connection) xcb_disconnect(connection);
    }

    std::array<std::uint16_t, 4> lockVariants() const {
        return {0, XCB_MOD_MASK_LOCK, numLockMask, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask)};
    }

    // The first keycode whose symbols hold `sym`, in either of the first two columns (the
    // letter keys carry the lower-case symbol first).
    std::optional<xcb_keycode_t> keycodeOf(xcb_keysym_t sym) const {
        const auto* setup = xcb_get_setup(connection);
        const auto first = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        Freed<xcb_get_keyboard_mapping_reply_t> mapping{
            xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, count), nullptr)};
        if (!mapping) return std::nullopt;
        const auto* syms = xcb_get_keyboard_mapping_keysyms(mapping.p);
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code) {
            for (int column = 0; column < std::min(perCode, 2); ++column) {
                if (syms[code * perCode + column] == sym) return static_cast<xcb_keycode_t>(first + code);
            }
        }
        return std::nullopt;
    }

    // The modifier bit that Num Lock sets on this keyboard.
    void readNumLock() {
        const auto numLock = keycodeOf(XK_Num_Lock);
        if (!numLock) return;
        Freed<xcb_get_modifier_mapping_reply_t> mapping{
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr)};
        if (!mapping) return;
        const auto* codes = xcb_get_modifier_mapping_keycodes(mapping.p);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (codes[modifier * perModifier + i] == *numLock) {
                    numLockMask = static_cast<std::uint16_t>(1u << modifier);
                    return;
                }
            }
        }
    }

    // All four variants or none.
    bool grab(Entry& entry) {
        std::vector<std::uint16_t> taken;
        std::optional<std::uint8_t> refusal;
        for (const auto variant : lockVariants()) {
            const auto cookie =
                xcb_grab_key_checked(connection, 1, root, static_cast<std::uint16_t>(entry.modifiers | variant),
                                     entry.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            Freed<xcb_generic_error_t> error{xcb_request_check(connection, cookie)};
            if (error) {
                if (!refusal || error->error_code == badAccess) refusal = error->error_code;
            } else {
                taken.push_back(variant);
            }
        }
        if (refusal) {
            for (const auto variant : taken) {
                xcb_ungrab_key(connection, entry.keycode, root, static_cast<std::uint16_t>(entry.modifiers | variant));
            }
            xcb_flush(connection);
            if (*refusal == badAccess) {
                logger.error("The shortcut %{public}s is held by another application; it stays unbound",
                             entry.shortcut.text());
            } else {
                logger.error("The shortcut %{public}s could not be taken (X error %d); it stays unbound",
                             entry.shortcut.text(), static_cast<int>(*refusal));
            }
            return false;
        }
        xcb_flush(connection);
        entry.grabbed = true;
        return true;
    }

    void ungrab(Entry& entry) {
        if (!entry.grabbed) return;
        for (const auto variant : lockVariants()) {
            xcb_ungrab_key(connection, entry.keycode, root, static_cast<std::uint16_t>(entry.modifiers | variant));
        }
        xcb_flush(connection);
        entry.grabbed = false;
        entry.pressed = false;
    }

    void read() {
        std::vector<std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>> events;
        while (auto* event = xcb_poll_for_event(connection)) events.emplace_back(event, &std::free);
        for (const auto& event : events) handle(event.get());
        if (pending && !settle.isActive()) {
            settle = scheduler.after(releaseSettle, [this] { firePending(); });
        }
    }

    void handle(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // The press half of an auto-repeat pair: the key is still held.
            if (pending && pending->keycode == press->detail && pending->time == press->time) {
                pending.reset();
                settle.cancel();
                return;
            }
            firePending();
            const auto state = static_cast<std::uint16_t>(press->state & modifierMask &
                                                          ~(XCB_MOD_MASK_LOCK | numLockMask));
            for (auto& [id, entry] : entries) {
                if (entry.grabbed && entry.keycode == press->detail && entry.modifiers == state) entry.pressed = true;
            }
            return;
        }
        case XCB_KEY_RELEASE: {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
            firePending();
            for (auto& [id, entry] : entries) {
                if (entry.pressed && entry.keycode == release->detail) {
                    pending = PendingRelease{id, release->detail, release->time};
                    return;
                }
            }
            return;
        }
        default:
            return;
        }
    }

    void firePending() {
        settle.cancel();
        if (!pending) return;
        const auto id = pending->id;
        pending.reset();
        const auto found = entries.find(id);
        if (found == entries.end() || !found->second.pressed) return;
        found->second.pressed = false;
        // The action may unbind or rebind: it runs on a copy.
        auto action = found->second.onRelease;
        if (action) action();
    }
};

std::unique_ptr<X11HotKeys> X11HotKeys::connect(Scheduler& scheduler, Logger logger,
                                                std::optional<std::string> display) {
    auto state = std::make_unique<State>(scheduler, std::move(logger));
    int screenNumber = 0;
    state->connection = xcb_connect(display ? display->c_str() : nullptr, &screenNumber);
    if (xcb_connection_has_error(state->connection)) {
        state->logger.error("No X display for global shortcuts");
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(state->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return nullptr;
    state->root = screens.data->root;
    state->readNumLock();
    auto* raw = state.get();
    state->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(state->connection),
                                                        QSocketNotifier::Read);
    QObject::connect(state->notifier.get(), &QSocketNotifier::activated, [raw] { raw->read(); });
    return std::unique_ptr<X11HotKeys>(new X11HotKeys(std::move(state)));
}

X11HotKeys::X11HotKeys(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11HotKeys::~X11HotKeys() {
    for (auto& [id, entry] : state_->entries) state_->ungrab(entry);
}

HotKeys::Binding X11HotKeys::bind(const KeyShortcut& shortcut, std::function<void()> onRelease) {
    const auto sym = keysym(shortcut.key);
    const auto keycode = sym ? state_->keycodeOf(*sym) : std::nullopt;
    if (!keycode) {
        state_->logger.error("The shortcut %{public}s names no key of this keyboard", shortcut.text());
        return {Outcome::unknownKey, 0};
    }
    State::Entry entry{shortcut, std::move(onRelease), *keycode, xModifiers(shortcut.modifiers)};
    if (state_->suspensions == 0 && !state_->grab(entry)) return {Outcome::heldElsewhere, 0};
    const Id id = ++state_->lastId;
    state_->entries.emplace(id, std::move(entry));
    return {Outcome::bound, id};
}

void X11HotKeys::unbind(Id id) {
    const auto found = state_->entries.find(id);
    if (found == state_->entries.end()) return;
    state_->ungrab(found->second);
    state_->entries.erase(found);
}

void X11HotKeys::suspend() {
    if (state_->suspensions++ > 0) return;
    for (auto& [id, entry] : state_->entries) state_->ungrab(entry);
}

void X11HotKeys::resume() {
    if (state_->suspensions == 0 || --state_->suspensions > 0) return;
    // What another application took meanwhile stays with it.
    for (auto& [id, entry] : state_->entries) state_->grab(entry);
}

std::optional<std::uint32_t> X11HotKeys::keysym(const std::string& key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'A' && c <= 'Z') return XK_a + (c - 'A');
        if (c >= '0' && c <= '9') return XK_0 + (c - '0');
        return std::nullopt;
    }
    if (key[0] == 'F' && key.size() <= 3) {
        const int n = std::atoi(key.c_str() + 1);
        if (n >= 1 && n <= 35) return XK_F1 + (n - 1);
    }
    static const std::map<std::string, std::uint32_t> named{
        {"space", XK_space},         {"Return", XK_Return},       {"Escape", XK_Escape},
        {"Tab", XK_Tab},             {"BackSpace", XK_BackSpace}, {"Delete", XK_Delete},
        {"Insert", XK_Insert},       {"Home", XK_Home},           {"End", XK_End},
        {"Page_Up", XK_Page_Up},     {"Page_Down", XK_Page_Down}, {"Left", XK_Left},
        {"Right", XK_Right},         {"Up", XK_Up},               {"Down", XK_Down},
        {"minus", XK_minus},         {"equal", XK_equal},         {"comma", XK_comma},
        {"period", XK_period},       {"slash", XK_slash},         {"semicolon", XK_semicolon},
        {"apostrophe", XK_apostrophe}, {"bracketleft", XK_bracketleft}, {"bracketright", XK_bracketright},
        {"backslash", XK_backslash}, {"grave", XK_grave},         {"plus", XK_plus},
    };
    const auto found = named.find(key);
    if (found == named.end()) return std::nullopt;
    return found->second;
}

} // namespace platform
