// Reading one calendar file: the nesting libical would build is measured before it parses, a
// TZID reaches the system's zone data only by a name of its form, and what the file's events
// pass on is bounded.
#include "IcsExpansion.h"
#include "IcsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform::ics {
namespace {

using ::testing::SizeIs;

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(IcsFile, MeasuresTheNestingAsLibicalWouldBuildIt) {
    struct Case {
        std::string name;
        std::string content;
        std::size_t depth;
    };
    const std::vector<Case> cases{
        {"a calendar, an event, its alarm",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nBEGIN:VALARM\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 3},
        {"calendars side by side", repeated("BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n", 50), 2},
        {"the issue's calendars in calendars",
         repeated("BEGIN:VCALENDAR\r\n", 50'000) + repeated("END:VCALENDAR\r\n", 50'000), 9},
        {"any case, white space before the colon, parameters",
         "begin:VCALENDAR\nBegin ;X=1:VEVENT\nBEGIN\t:VALARM\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n", 3},
        {"a BEGIN folded in two", "BEGIN:VCALENDAR\nBEG\n IN:VEVENT\nBEGIN:VALARM\n", 3},
        {"an END libical may not take for one, indented after an empty line",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\n\n END:VEVENT\nBEGIN:VALARM\n", 3},
        {"an END line libicals of today pass over", "BEGIN:VCALENDAR\nEND:VCALENDAR" + std::string(9000, 'x') +
                                                        "\nBEGIN:VCALENDAR\n",
         2},
        {"an END before any BEGIN", "END:VCALENDAR\nEND:VCALENDAR\nBEGIN:VCALENDAR\nBEGIN:VEVENT\n", 2},
        {"a NUL byte ends what libical reads", "BEGIN:VCALENDAR\n" + std::string(1, '\0') + "BEGIN:VEVENT\n", 1},
        {"BEGIN as a value, not a name", "BEGIN:VCALENDAR\nDESCRIPTION:BEGIN:VEVENT\nX-BEGIN:VEVENT\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nestingDepth(c.content), c.depth);
    }
}

// A file nested deeper than any calendar is refused before libical parses it, and so before
// libical's recursion (parse, free) or any walk of ours meets it.
TEST(IcsFile, RefusesAFileNestedDeeperThanAnyCalendar) {
    auto nested = [](std::size_t levels) {
        return repeated("BEGIN:VCALENDAR\r\n", static_cast<int>(levels - 1)) +
               "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20250310T090000Z\r\nEND:VEVENT\r\n" +
               repeated("END:VCALENDAR\r\n", static_cast<int>(levels - 1));
    };
    EXPECT_TRUE(std::holds_alternative<ReadCalendar>(readCalendar(nested(maxNesting))));
    EXPECT_TRUE(std::holds_alternative<TooDeep>(readCalendar(nested(maxNesting + 1))));
    EXPECT_TRUE(std::holds_alternative<TooDeep>(readCalendar(nested(50'000))));
    EXPECT_TRUE(std::holds_alternative<Unparsable>(readCalendar("Not a calendar.\n")));
}

// libical looks for a zone name it does not list as a file under the zone data's folder and
// reads what is there: a name that climbs out of it to a pipe blocked the reading for ever. Such a
// name reads as floating (the user's zone); the names of the zone data, bare or behind the prefix
// libical once gave them, read as the system's zone.
TEST(IcsFile, ATzidReachesOnlyTheSystemsZoneNames) {
    const auto fifo = std::filesystem::temp_directory_path() / ("ics-zone-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string climb = "../../../../../../../.." + fifo.string();
    struct Case {
        std::string tzid;
        bool system;
    };
    const std::vector<Case> cases{
        {"Europe/Berlin", true},
        {"/freeassociation.sourceforge.net/Tzfile/Europe/Berlin", true},
        {climb, false},
        {"/freeassociation.sourceforge.net/" + climb, false},
        {"Europe//Berlin", false},
        {"Not a zone", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tzid);
        const auto read = readCalendar("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nDTSTART;TZID=\"" + c.tzid +
                                       "\":20250310T090000\nEND:VEVENT\nEND:VCALENDAR\n");
        const auto& start = std::get<ReadCalendar>(read).data->groups.at(0).masters.at(0).start;
        EXPECT_EQ(start.zone != nullptr, c.system);
        EXPECT_EQ(start.fileZone, nullptr);
    }
    std::filesystem::remove(fifo);
}

// What an event passes on to each of its occurrences is bounded, whatever the file holds: a
// description of megabytes is kept to what the meeting rule could find a link in.
TEST(IcsFile, KeepsBoundedFacts) {
    std::string attendees;
    for (int i = 0; i < 3000; ++i) attendees += "ATTENDEE:mailto:guest" + std::to_string(i) + "@example.org\n";
    const auto read = readCalendar(
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:" + std::string(5000, 'u') + "\nDTSTART:20250310T090000Z\nSUMMARY:" +
        std::string(5000, 't') + "\nDESCRIPTION:Join https://meet.jit.si/x " + std::string(2 * 1024 * 1024, 'n') +
        "\nLOCATION:Room \xFF 4\nURL:https://example.org/" + std::string(5000, 'p') + "\n" + attendees +
        "ATTENDEE;PARTSTAT=DECLINED:mailto:ana@example.org\nEND:VEVENT\nEND:VCALENDAR\n");
    const auto& facts = *std::get<ReadCalendar>(read).data->groups.at(0).masters.at(0).facts;
    EXPECT_THAT(facts.identifier, SizeIs(maxIdentifierBytes));
    EXPECT_THAT(*facts.title, SizeIs(maxTitleBytes));
    EXPECT_THAT(*facts.notes, SizeIs(maxNotesBytes));
    EXPECT_TRUE(facts.notes->starts_with("Join https://meet.jit.si/x"));
    EXPECT_THAT(*facts.url, SizeIs(maxLinkBytes));
    EXPECT_EQ(facts.location, "Room \xEF\xBF\xBD 4") << "invalid UTF-8 becomes U+FFFD";

    // The user's answer is passed on, last among thousands.
    UserIdentity user;
    user.configured.insert("ana@example.org");
    const auto event = resolvedFacts(facts, user);
    ASSERT_THAT(event.attendees, SizeIs(maxAttendees));
    EXPECT_EQ(event.attendees.back(), (CalendarAttendee{.isCurrentUser = true, .declined = true}));
}

// Texts from the file: ill-formed UTF-8 becomes U+FFFD, one for each maximal ill-formed part,
// and a text is cut at a character's end within its bound.
TEST(IcsFile, KeepsValidUtf8WithinItsBound) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::size_t bound;
        std::optional<std::string> kept;
    };
    const std::vector<Case> cases{
        {"Réunion ☕ 🙂", 100, "Réunion ☕ 🙂"},
        {"", 100, std::nullopt},
        {"a\xFF" "b", 100, "a" + fffd + "b"},
        {"\xC0\xAF", 100, fffd + fffd},                  // an overlong '/'
        {"\xED\xA0\x80", 100, fffd + fffd + fffd},          // a surrogate
        {"\xF4\x90\x80\x80", 100, fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"x\xE2\x98", 100, "x" + fffd},                   // cut short at the end
        {"x\xF0\x9F\x99" "y", 100, "x" + fffd + "y"},
        {"ab☕", 4, "ab"},  // the cup takes 3 bytes
        {"ab☕", 5, "ab☕"},
        {std::string(50, 'n'), 8, std::string(8, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keptText(c.text.c_str(), c.bound), c.kept);
    }
}

} // namespace
} // namespace platform::ics
