#include "sensing/AppName.h"

namespace quenlot {

std::string appNameForBundleID(const platform::Workspace& workspace, const std::string& bundleID) {
    auto name = workspace.applicationName(bundleID);
    if (!name) return bundleID;
    constexpr std::string_view suffix = ".app";
    if (name->ends_with(suffix)) name->resize(name->size() - suffix.size());
    return *name;
}

} // namespace quenlot
