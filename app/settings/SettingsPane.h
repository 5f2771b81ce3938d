#pragma once

// The panes of the settings window with what the sidebar shows of each: the title, the symbol
// of its tile and the tile's colour.
#include "model/ModelTypes.h"

#include <array>
#include <optional>
#include <string_view>

namespace quenlot {

struct SettingsPaneInfo {
    SettingsPane pane;
    std::string_view title;   // English text, the key of the string table
    std::string_view symbol;  // a symbol name of the icon table
    std::string_view color;   // a colour name the views know
};

// In sidebar order.
const std::array<SettingsPaneInfo, 6>& settingsPanes();
const SettingsPaneInfo& info(SettingsPane pane);
// Exactly the six raw values; anything else gives none.
std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw);

} // namespace quenlot
