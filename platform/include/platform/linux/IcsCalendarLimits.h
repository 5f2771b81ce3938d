#pragma once

// The bounds on reading calendar files, named once for the store, its reader and their tests.
// The files are outside input (invitations, shared calendars, exports): each bound stands far
// above any real calendar and below what would cost the program a core or its memory.
#include <cstddef>
#include <cstdint>

namespace platform::ics {

// One file: more is not read at all.
inline constexpr std::uintmax_t maxFileSize = 10 * 1024 * 1024;
// All the files one reading keeps, the smallest first; a file past it is left out. A shared
// calendar exported with years of history is a few megabytes.
inline constexpr std::uintmax_t maxFolderSize = 64 * 1024 * 1024;
// Components inside components, as BEGIN lines nest them: a real calendar nests three deep (a
// calendar, an event, its alarm or a zone's observance), four at most. libical parses and frees
// a tree by recursion, one frame per level, so a deeper file is refused before it sees it.
inline constexpr std::size_t maxNesting = 8;

// One reading of the whole folder for a window of hours takes at most this many steps, every
// file and cost together: a rule's steps, each occurrence it yields, each moved occurrence,
// excluded and added date, and the expansion of each time zone it uses.
inline constexpr std::size_t defaultReadingBudget = 200'000;
// And the processor time it takes at most, in seconds: a real folder's reading takes milliseconds.
inline constexpr double defaultReadingTime = 2;
inline constexpr std::size_t maxInstancesPerEvent = 1000;
inline constexpr std::size_t maxRecurrenceSteps = 20'000;
inline constexpr std::size_t maxRulesPerEvent = 4;
// The steps libical may take to expand one time zone a file defines, and all of a file's: a
// zone of yearly rules from 1601 takes about 2,000 (libical expands up to 2582).
inline constexpr std::size_t maxZoneSteps = 20'000;
inline constexpr std::size_t maxZoneStepsPerFile = 50'000;

// What one event carries into each occurrence a query answers, in bytes of UTF-8 (cut at a
// character's end). The island shows a line of the title; an identifier is a few dozen bytes.
inline constexpr std::size_t maxTitleBytes = 1024;
inline constexpr std::size_t maxIdentifierBytes = 1024;
// The URL and the location are kept for the meeting rule, which looks in them for a video-call
// host: a join link is under a kilobyte, the longest (with its tokens) well under 2 KB.
inline constexpr std::size_t maxLinkBytes = 2048;
// The notes are kept only for the same search. Invitations write their join link in their first
// lines, or after an agenda of a few paragraphs; 8 KB holds those many times over, where a
// description of megabytes copied into each occurrence would cost gigabytes.
inline constexpr std::size_t maxNotesBytes = 8 * 1024;
// An attendee's address (RFC 5321 allows 254 bytes), and the attendees an event passes on: the
// meeting rule needs the user's own entry and whether anyone else attends.
inline constexpr std::size_t maxAddressBytes = 320;
inline constexpr std::size_t maxAttendees = 1000;
// The events one query answers, earliest first: a query covers an hour or a focus session.
inline constexpr std::size_t maxEventsPerAnswer = 2000;

} // namespace platform::ics
