#include "notch/NotchContent.h"

#include <algorithm>
#include <array>

namespace quenlot {

std::int64_t DayPlan::pickedCount() const {
    return std::count_if(items.begin(), items.end(), [](const Item& item) { return item.isPicked; });
}

std::string_view caseName(const NotchContent& content) {
    static constexpr std::array<std::string_view, std::variant_size_v<NotchContent>> names{
        "breadcrumb", "question", "resumeOffer", "toast", "switcher", "morning",
        "park",       "parked",   "dayPlan",     "week",  "gentleSuggestion"};
    return names.at(content.index());
}

std::string_view name(NotchStyle style) {
    switch (style) {
    case NotchStyle::notch: return "notch";
    case NotchStyle::pill: return "pill";
    case NotchStyle::island: return "island";
    case NotchStyle::glassIsland: return "glassIsland";
    }
    return "notch";
}

} // namespace quenlot
