#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The identifier of the running application (its desktop-entry id, such as "com.quenlot.app").
// The application's entry point declares it before anything logs; test programs and tools
// declare none, and then there is none.
std::optional<std::string> mainBundleIdentifier();

// The first declaration holds for the life of the process; later ones are ignored, so that
// what was already read (the log subsystem) never disagrees with what is read later.
void declareMainBundleIdentifier(std::string identifier);

} // namespace platform
