#include "settings/SettingsPane.h"

#include <gtest/gtest.h>

using namespace quenlot;

TEST(SettingsPane, SidebarOrderRawValuesAndLooks) {
    const auto& panes = settingsPanes();
    std::vector<std::string_view> raw;
    for (const auto& pane : panes) raw.push_back(rawValue(pane.pane));
    EXPECT_EQ(raw, (std::vector<std::string_view>{"general", "reminders", "resume", "day", "privacy", "about"}));
    // The raw value and the title differ for two of them.
    EXPECT_EQ(info(SettingsPane::resume).title, "Notes");
    EXPECT_EQ(info(SettingsPane::resume).symbol, "text.bubble.fill");
    EXPECT_EQ(info(SettingsPane::resume).color, "blue");
    EXPECT_EQ(info(SettingsPane::day).title, "Your Day");
    for (const auto& pane : panes) EXPECT_EQ(settingsPaneFromRawValue(rawValue(pane.pane)), pane.pane);
}

TEST(SettingsPane, OnlyTheSixRawValuesMakeAPane) {
    for (const std::string_view text : {"", "General", "notes", "Your Day", "resume ", "privacy\n", "aboutx"}) {
        EXPECT_EQ(settingsPaneFromRawValue(text), std::nullopt) << text;
    }
}
