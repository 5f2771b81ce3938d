#pragma once

// Which of the application's translations the user's languages ask for.
#include <string>
#include <vector>

namespace platform {

// The languages the application ships translations for (language tags such as "fr" or
// "pt-BR"), declared by its entry point, the development language first. None in test
// programs and tools.
void declareLocalizations(std::vector<std::string> tags);

// The declared localizations the user's preferred languages ask for, in the user's order (a
// tag matches by its language, "fr" for "fr-CA"); the development language when none is asked
// for; empty when none is declared.
std::vector<std::string> preferredLocalizations();

} // namespace platform
