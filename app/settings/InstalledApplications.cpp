#include "settings/InstalledApplications.h"

#include "platform/Workspace.h"

#include <algorithm>

namespace quenlot {

std::vector<InstalledApplication> installedApplications(const platform::Workspace& workspace) {
    std::vector<InstalledApplication> result;
    for (auto& app : workspace.installedApplications()) {
        result.push_back({std::move(app.bundleID), std::move(app.name), std::move(app.icon)});
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return result;
}

} // namespace quenlot
