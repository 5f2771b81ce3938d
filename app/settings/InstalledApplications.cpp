#include "settings/InstalledApplications.h"

// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <string_view>

namespace quenlot {

std::vector<InstalledApplication> installedApplications() {
    std::vector<InstalledApplication> result;
    GList* all = g_app_info_get_all();
    for (GList* node = all; node; node = node->next) {
        auto* info = static_cast<GAppInfo*>(node->data);
        if (!g_app_info_should_show(info)) continue;
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_name(info);
        if (!id || !name) continue;
        std::string entryID = id;
        constexpr std::string_view suffix = ".desktop";
        if (entryID.ends_with(suffix)) entryID.resize(entryID.size() - suffix.size());
        InstalledApplication app{std::move(entryID), name, std::nullopt};
        if (GIcon* icon = g_app_info_get_icon(info)) {
            if (G_IS_THEMED_ICON(icon)) {
                const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
                if (names && names[0]) app.icon = names[0];
            } else if (G_IS_FILE_ICON(icon)) {
                if (gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
                    app.icon = path;
                    g_free(path);
                }
            }
        }
        result.push_back(std::move(app));
    }
    g_list_free_full(all, g_object_unref);
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return result;
}

} // namespace quenlot
