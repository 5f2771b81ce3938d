#pragma once

// The applications the user can pick for "Add App…": the installed desktop entries that the
// desktop shows in its menus, as the workspace last read them (off the GUI thread; never run),
// sorted by name.
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Workspace;
}

namespace quenlot {

struct InstalledApplication {
    std::string id;    // the desktop-entry id without ".desktop"
    std::string name;  // in the user's language
    std::optional<std::string> icon;  // a theme icon name or an absolute file path
    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

std::vector<InstalledApplication> installedApplications(const platform::Workspace& workspace);

} // namespace quenlot
