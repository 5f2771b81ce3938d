#pragma once

// The name people know an application by, for texts that name it.
#include "platform/Workspace.h"

#include <string>

namespace quenlot {

// The installed application's display name without a trailing ".app"; the identifier itself
// when no application has it. Never fails.
std::string appNameForBundleID(const platform::Workspace& workspace, const std::string& bundleID);

} // namespace quenlot
