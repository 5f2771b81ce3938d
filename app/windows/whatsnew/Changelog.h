#pragma once

// The built-in release notes: for each version with something to tell, a summary, the
// highlights (each a page of the what's-new window with a scripted demonstration on a miniature
// notch) and the smaller notes. Texts are English keys of the string table ("Changelog"
// context), translated when shown.
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// The scripted demonstrations a highlight can name.
enum class WhatsNewScene { pin, focusSession, timeOnTasks, reminder, yourDay, week };

namespace Changelog {

struct Highlight {
    WhatsNewScene scene;
    const char* title;
    const char* detail;
};

struct Note {
    // A correction; otherwise a new or changed feature.
    bool isFix = false;
    const char* text;
};

struct Release {
    // Exactly as the running version reads ("1.1.0").
    std::string version;
    const char* summary;
    std::vector<Highlight> highlights;
    std::vector<Note> others;
};

// Built once, on first use, never changed.
const std::vector<Release>& releases();
// The first release whose version is equal to `version`, character for character; none
// otherwise.
const Release* release(std::string_view version);
// A text of the table in the user's language.
QString text(const char* key);

} // namespace Changelog

} // namespace quenlot
