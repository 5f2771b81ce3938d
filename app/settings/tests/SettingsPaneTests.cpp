#include "settings/SettingsPane.h"

#include "notch/Symbols.h"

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

TEST(SettingsPane, EverySymbolThePanesDrawIsInTheSymbolTable) {
    std::vector<std::string_view> names;
    for (const auto& pane : settingsPanes()) names.push_back(pane.symbol);
    // The sensitivity tiles, the key lists, the badges and the never-collected rows.
    for (const std::string_view name : {"leaf", "scope", "bolt", "folder.fill", "globe", "plus", "minus.circle.fill",
                                        "checkmark.circle.fill", "app.dashed", "eye.slash", "camera.metering.none",
                                        "keyboard", "mic.slash", "icloud.slash"}) {
        names.push_back(name);
    }
    for (const auto name : names) {
        EXPECT_TRUE(symbols::isKnown(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))) << name;
    }
}
