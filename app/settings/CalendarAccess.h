#pragma once

// The calendar access row: what it offers for each access state, and the calendars the user
// chooses for the calendar folder. The folder is the only place the calendar monitor reads; a
// chosen .ics file, or each .ics file in a chosen folder, gets a link there, so the user's
// calendar stays where it is and its later changes are read.
#include "platform/CalendarStore.h"

#include <atomic>
#include <cstddef>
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

// How many calendars one chosen folder adds at most: the calendar monitor reads every file in
// its folder, so a folder of thousands would slow every look at the calendar.
inline constexpr std::size_t maxCalendarsPerFolder = 500;

struct CalendarLinkResult {
    std::size_t linked = 0;
    // Chosen calendars the folder already had (linked before, or kept in it).
    std::size_t alreadyAdded = 0;
    // Calendar files found in the chosen folders, and those of them past the limit per folder.
    std::size_t foundInFolders = 0;
    std::size_t leftOut = 0;
    std::size_t limitPerFolder = 0;
    // Whether a folder was among the choices and could be read.
    bool folderRead = false;
    // For the user: what could not be linked.
    std::vector<std::string> failures;
};

// Links each chosen .ics file, and the .ics files in or below a chosen folder, into `folder`. Of
// a folder's files, the first `maxFilesPerFolder` by path are taken (the same ones on every
// choice) and the others are counted as left out. A file already linked or already inside the
// folder is skipped; a name already taken gets " 2", " 3"… before its extension. Once `stop` is
// set, it stops at the next file it meets or links.
CalendarLinkResult linkCalendars(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& chosen,
                                 std::size_t maxFilesPerFolder = maxCalendarsPerFolder,
                                 const std::atomic<bool>* stop = nullptr);

// What a choice did, for the user: how many calendars were added, or that none was new, and how
// many of a folder's were left out and why. Empty when there is nothing to say beyond the
// failures.
std::string linkSummary(const CalendarLinkResult& result);

} // namespace quenlot
