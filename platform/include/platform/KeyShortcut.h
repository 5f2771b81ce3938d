#pragma once

// A keyboard combination as the global shortcuts keep it: modifiers and one key, with a stored
// text form and a text for people, both in the Linux desktop's names ("Alt+Super+J"). No Qt
// and no X: the recorder makes one from its key events, the X11 backend grabs it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct KeyShortcut {
    enum Modifier : std::uint8_t { control = 1, alt = 2, shift = 4, super = 8 };

    // A combination of Modifier flags.
    std::uint8_t modifiers = 0;
    // The key's canonical name: an upper-case letter, a digit, "F1" to "F35", or an X key name
    // such as "space", "Return", "Page_Up" or "minus".
    std::string key;

    // "Ctrl+Alt+Shift+Super+K" in any order and letter case. Modifiers: Ctrl or Control, Alt or
    // Option, Shift, Super, Meta, Win or Cmd (all three are the Super key here). Keys: the
    // canonical names and a few common spellings ("Esc", "Enter", "PgUp", "+" as the last key).
    // None for an unknown key, a repeated key or no key.
    static std::optional<KeyShortcut> parse(std::string_view text);

    // The stored form: the modifiers in the order Ctrl, Alt, Shift, Super, then the canonical
    // key name, joined by "+"; parse reads it back to the same value.
    std::string text() const;
    // For people: the same order, named keys spelled out ("Page Up", "Space", "-").
    std::string displayText() const;

    // Safe to take system-wide: a function key, or a key held with Ctrl, Alt or Super. A plain
    // letter (or Shift and a letter) would swallow ordinary typing.
    bool isUsableGlobally() const;

    // The canonical name of a key name, in any letter case, or none for an unknown key.
    static std::optional<std::string> canonicalKey(std::string_view name);

    friend bool operator==(const KeyShortcut&, const KeyShortcut&) = default;
};

} // namespace platform
