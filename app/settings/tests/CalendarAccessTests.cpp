#include "settings/CalendarAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quenlot;
namespace fs = std::filesystem;
using platform::CalendarAuthorization;

TEST(CalendarAccessRow, EachAccessStateHasItsContent) {
    EXPECT_EQ(calendarRowContent(CalendarAuthorization::fullAccess), CalendarRowContent::granted);
    EXPECT_EQ(calendarRowContent(CalendarAuthorization::notDetermined), CalendarRowContent::allowAccess);
    for (const auto status : {CalendarAuthorization::denied, CalendarAuthorization::restricted,
                              CalendarAuthorization::writeOnly}) {
        EXPECT_EQ(calendarRowContent(status), CalendarRowContent::showFolder);
    }
}

TEST(CalendarAccessRow, ChosenCalendarsAreLinkedIntoTheFolderOnce) {
    char pattern[] = "/tmp/quenlot-calendars-XXXXXX";
    const fs::path temp = ::mkdtemp(pattern);
    const auto folder = temp / "calendars";
    fs::create_directories(folder);
    const auto mine = temp / "mine";
    fs::create_directories(mine / "sub");
    for (const auto& file : {mine / "work.ics", mine / "sub" / "team.ICS", mine / "notes.txt", temp / "work.ics"}) {
        std::ofstream(file) << "BEGIN:VCALENDAR\nEND:VCALENDAR\n";
    }

    // A folder gives its .ics files, below it too; another "work.ics" gets a free name.
    auto result = linkCalendars(folder, {mine, temp / "work.ics", temp / "notes.txt"});
    EXPECT_EQ(result.linked, 3);
    ASSERT_EQ(result.failures.size(), 1u);  // the text file
    EXPECT_NE(result.failures[0].find("notes.txt"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(folder / "work.ics"));
    EXPECT_TRUE(fs::is_symlink(folder / "work 2.ics"));
    EXPECT_TRUE(fs::is_symlink(folder / "team.ICS"));
    EXPECT_EQ(fs::read_symlink(folder / "team.ICS"), fs::canonical(mine / "sub" / "team.ICS"));

    // Choosing them again, or a file already in the folder, adds nothing.
    std::ofstream(folder / "own.ics") << "BEGIN:VCALENDAR\nEND:VCALENDAR\n";
    result = linkCalendars(folder, {mine / "work.ics", folder / "own.ics", mine});
    EXPECT_EQ(result.linked, 0);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);

    fs::remove_all(temp);
}
