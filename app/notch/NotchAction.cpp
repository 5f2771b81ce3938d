#include "notch/NotchAction.h"

#include <array>

namespace quenlot {

std::string_view caseName(const NotchAction& action) {
    static constexpr std::array<std::string_view, std::variant_size_v<NotchAction>> names{
        "submitNote",      "switchTo",       "restoreTask",   "switchToProject", "restoreProject", "pin",
        "pinProject",      "submitPark",     "toggleThought", "toggleDayTask",   "goBack",         "snooze",
        "activateInput",   "dismissQuestion", "restoreWorkspace", "acknowledge", "startFocus",     "stopFocus",
        "acceptGentle",    "unpin",          "notATask",      "partOfTask",      "confirmDay",     "timedOut"};
    return names.at(action.index());
}

} // namespace quenlot
