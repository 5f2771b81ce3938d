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

// The languages the application ships translations for (language tags such as "fr" or
// "pt-BR"), declared by its entry point, the development language first. None in test
// programs and tools.
void declareLocalizations(std::vector<std::string> tags);

// The declared localizations the user's preferred languages ask for, in the user's order (a
// tag matches by its language, "fr" for "fr-CA"); the development language when none is asked
// for; empty when none is declared.
std::vector<std::string> preferredLocalizations();

} // namespace platform
