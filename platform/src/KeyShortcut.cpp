#include "platform/KeyShortcut.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct NamedKey {
    std::string_view name;     // canonical: the X key name
    std::string_view display;  // for people
};

// The keys besides letters, digits and function keys that a shortcut may use.
constexpr std::array<NamedKey, 27> namedKeys{{
    {"space", "Space"},        {"Return", "Return"},     {"Escape", "Esc"},         {"Tab", "Tab"},
    {"BackSpace", "Backspace"}, {"Delete", "Delete"},    {"Insert", "Insert"},      {"Home", "Home"},
    {"End", "End"},            {"Page_Up", "Page Up"},   {"Page_Down", "Page Down"}, {"Left", "Left"},
    {"Right", "Right"},        {"Up", "Up"},             {"Down", "Down"},          {"minus", "-"},
    {"equal", "="},            {"comma", ","},           {"period", "."},           {"slash", "/"},
    {"semicolon", ";"},        {"apostrophe", "'"},      {"bracketleft", "["},      {"bracketright", "]"},
    {"backslash", "\\"},       {"grave", "`"},           {"plus", "+"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> aliases{{
    {"esc", "Escape"},
    {"enter", "Return"},
    {"return", "Return"},
    {"backspace", "BackSpace"},
    {"del", "Delete"},
    {"pgup", "Page_Up"},
    {"pgdown", "Page_Down"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::uint8_t> modifierNamed(std::string_view name) {
    const auto n = lower(name);
    if (n == "ctrl" || n == "control") return KeyShortcut::control;
    if (n == "alt" || n == "option") return KeyShortcut::alt;
    if (n == "shift") return KeyShortcut::shift;
    if (n == "super" || n == "meta" || n == "win" || n == "cmd" || n == "command") return KeyShortcut::super;
    return std::nullopt;
}

std::string modifierText(std::uint8_t modifiers) {
    std::string out;
    if (modifiers & KeyShortcut::control) out += "Ctrl+";
    if (modifiers & KeyShortcut::alt) out += "Alt+";
    if (modifiers & KeyShortcut::shift) out += "Shift+";
    if (modifiers & KeyShortcut::super) out += "Super+";
    return out;
}

bool isFunctionKey(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
    int n = 0;
    for (const char c : key.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        n = n * 10 + (c - '0');
    }
    return key[1] != '0' && n >= 1 && n <= 35;
}

} // namespace

std::optional<std::string> KeyShortcut::canonicalKey(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
        if (std::isdigit(c)) return std::string(name);
        if (name == "+") return std::string("plus");
        for (const auto& k : namedKeys) {
            if (k.display == name) return std::string(k.name);
        }
        return std::nullopt;
    }
    const auto n = lower(name);
    if (n[0] == 'f') {
        std::string function = "F" + n.substr(1);
        if (isFunctionKey(function)) return function;
    }
    for (const auto& [alias, key] : aliases) {
        if (alias == n) return std::string(key);
    }
    for (const auto& k : namedKeys) {
        if (lower(k.name) == n) return std::string(k.name);
    }
    return std::nullopt;
}

std::optional<KeyShortcut> KeyShortcut::parse(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto plus = text.find('+', start);
        if (plus == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        // A "+" right after a separator (or at the end) is the key itself.
        if (plus == start && plus + 1 == text.size()) {
            parts.push_back(text.substr(plus, 1));
            break;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    if (parts.empty()) return std::nullopt;
    KeyShortcut shortcut;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto modifier = modifierNamed(parts[i]);
        if (!modifier) return std::nullopt;
        shortcut.modifiers |= *modifier;
    }
    const auto key = canonicalKey(parts.back());
    if (!key) return std::nullopt;
    shortcut.key = *key;
    return shortcut;
}

std::string KeyShortcut::text() const { return modifierText(modifiers) + key; }

std::string KeyShortcut::displayText() const {
    for (const auto& k : namedKeys) {
        if (k.name == key) return modifierText(modifiers) + std::string(k.display);
    }
    return modifierText(modifiers) + key;
}

bool KeyShortcut::isUsableGlobally() const {
    if (key.empty()) return false;
    if (isFunctionKey(key)) return true;
    return (modifiers & (control | alt | super)) != 0;
}

} // namespace platform
