// The shortcut value: what its text forms read and write, and which combinations may be taken
// system-wide.
#include "platform/KeyShortcut.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct ParseCase {
    std::string text;
    std::optional<std::string> stored;  // none: refused
    std::string display;
};

TEST(KeyShortcutTests, ParsesEverySpellingIntoOneStoredForm) {
    const std::vector<ParseCase> cases{
        {"Alt+Super+J", "Alt+Super+J", "Alt+Super+J"},
        {"Alt+Meta+J", "Alt+Super+J", "Alt+Super+J"},  // the portable spelling of the defaults
        {"super+alt+k", "Alt+Super+K", "Alt+Super+K"},
        {"Control+Shift+F5", "Ctrl+Shift+F5", "Ctrl+Shift+F5"},
        {"ctrl+pgup", "Ctrl+Page_Up", "Ctrl+Page Up"},
        {"Ctrl+Alt+space", "Ctrl+Alt+space", "Ctrl+Alt+Space"},
        {"Ctrl+Esc", "Ctrl+Escape", "Ctrl+Esc"},
        {"Ctrl++", "Ctrl+plus", "Ctrl++"},
        {"Alt+-", "Alt+minus", "Alt+-"},
        {"F12", "F12", "F12"},
        {"Alt+Super+7", "Alt+Super+7", "Alt+Super+7"},
        {"", std::nullopt, ""},
        {"Alt+", std::nullopt, ""},
        {"Hyper+J", std::nullopt, ""},
        {"Alt+F0", std::nullopt, ""},
        {"Alt+F36", std::nullopt, ""},
        {"Alt+J+K", std::nullopt, ""},
        {"Alt+Ünicode", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = KeyShortcut::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.stored.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->text(), *c.stored);
        EXPECT_EQ(parsed->displayText(), c.display);
        EXPECT_EQ(KeyShortcut::parse(parsed->text()), parsed);
    }
}

TEST(KeyShortcutTests, OnlyCombinationsThatLeaveTypingAloneAreTakenSystemWide) {
    EXPECT_TRUE(KeyShortcut::parse("Alt+Super+J")->isUsableGlobally());
    EXPECT_TRUE(KeyShortcut::parse("Ctrl+Shift+1")->isUsableGlobally());
    EXPECT_TRUE(KeyShortcut::parse("F9")->isUsableGlobally());
    EXPECT_FALSE(KeyShortcut::parse("J")->isUsableGlobally());
    EXPECT_FALSE(KeyShortcut::parse("Shift+J")->isUsableGlobally());
    EXPECT_FALSE(KeyShortcut{}.isUsableGlobally());
}

} // namespace
} // namespace platform
