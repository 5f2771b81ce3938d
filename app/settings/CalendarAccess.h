#pragma once

// The calendar access row: what it offers for each access state, and the calendars the user
// chooses for the calendar folder. The folder is the only place the calendar monitor reads; a
// chosen .ics file, or each .ics file in a chosen folder, gets a link there, so the user's
// calendar stays where it is and its later changes are read.
#include "platform/CalendarStore.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quenlot {

enum class CalendarRowContent {
    granted,       // the green badge
    allowAccess,   // "Allow Access…": grant, then choose calendars
    showFolder,    // denied: the folder cannot be read; the user can see it in the file manager
};

CalendarRowContent calendarRowContent(platform::CalendarAuthorization status);

struct CalendarLinkResult {
    int linked = 0;
    // For the user: what could not be linked.
    std::vector<std::string> failures;
};

// Links each chosen .ics file, and each .ics file in or below a chosen folder (at most
// `maxFilesPerFolder` of them), into `folder`. A file already linked or already inside the
// folder is skipped; a name already taken gets " 2", " 3"… before its extension.
CalendarLinkResult linkCalendars(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& chosen,
                                 std::size_t maxFilesPerFolder = 500);

} // namespace quenlot
