#include "settings/SettingsPane.h"

namespace quenlot {

const std::array<SettingsPaneInfo, 6>& settingsPanes() {
    static const std::array<SettingsPaneInfo, 6> table{{
        {SettingsPane::general, "General", "gearshape.fill", "gray"},
        {SettingsPane::reminders, "Reminders", "arrow.uturn.backward", "orange"},
        {SettingsPane::resume, "Notes", "text.bubble.fill", "blue"},
        {SettingsPane::day, "Your Day", "sun.horizon.fill", "teal"},
        {SettingsPane::privacy, "Privacy", "hand.raised.fill", "indigo"},
        {SettingsPane::about, "About", "info", "gray"},
    }};
    return table;
}

const SettingsPaneInfo& info(SettingsPane pane) {
    for (const auto& entry : settingsPanes()) {
        if (entry.pane == pane) return entry;
    }
    return settingsPanes().front();
}

std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw) {
    for (const auto& entry : settingsPanes()) {
        if (rawValue(entry.pane) == raw) return entry.pane;
    }
    return std::nullopt;
}

} // namespace quenlot
