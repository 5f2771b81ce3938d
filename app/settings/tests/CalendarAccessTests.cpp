#include "settings/CalendarAccess.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace quenlot;
namespace fs = std::filesystem;
using platform::CalendarAuthorization;

namespace {

// A throw-away folder holding the calendars folder; removed at the end.
struct Folders {
    fs::path temp;
    fs::path calendars;

    Folders() {
        char pattern[] = "/tmp/quenlot-calendars-XXXXXX";
        temp = ::mkdtemp(pattern);
        calendars = temp / "calendars";
        fs::create_directories(calendars);
    }
    ~Folders() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(temp, error)) {
            if (entry.is_directory(error)) fs::permissions(entry.path(), fs::perms::owner_all, error);
        }
        fs::remove_all(temp, error);
    }

    void write(const fs::path& relative) const {
        fs::create_directories((temp / relative).parent_path());
        std::ofstream(temp / relative) << "BEGIN:VCALENDAR\nEND:VCALENDAR\n";
    }
    // Where the calendars folder's links lead, relative to the throw-away folder.
    std::set<std::string> linked() const {
        std::set<std::string> targets;
        for (const auto& entry : fs::directory_iterator(calendars)) {
            if (entry.is_symlink()) targets.insert(fs::read_symlink(entry.path()).lexically_relative(temp).string());
        }
        return targets;
    }
};

// Runs `link` with the rights of another user where the test runs as the superuser, whom modes
// do not bind. The calendars folder takes that user's links.
CalendarLinkResult asAnotherUser(const std::function<CalendarLinkResult()>& link) {
    if (::geteuid() != 0) return link();
    EXPECT_EQ(::seteuid(65534), 0);
    auto result = link();
    EXPECT_EQ(::seteuid(0), 0);
    return result;
}

} // namespace

TEST(CalendarAccessRow, EachAccessStateHasItsContent) {
    EXPECT_EQ(calendarRowContent(CalendarAuthorization::fullAccess), CalendarRowContent::granted);
    EXPECT_EQ(calendarRowContent(CalendarAuthorization::notDetermined), CalendarRowContent::allowAccess);
    for (const auto status : {CalendarAuthorization::denied, CalendarAuthorization::restricted,
                              CalendarAuthorization::writeOnly}) {
        EXPECT_EQ(calendarRowContent(status), CalendarRowContent::showFolder);
    }
}

TEST(CalendarAccessRow, ChosenCalendarsAreLinkedIntoTheFolderOnce) {
    const Folders folders;
    const auto& folder = folders.calendars;
    const auto mine = folders.temp / "mine";
    for (const auto* file : {"mine/work.ics", "mine/sub/team.ICS", "mine/notes.txt", "work.ics"}) folders.write(file);

    // A folder gives its .ics files, below it too; another "work.ics" gets a free name.
    auto result = linkCalendars(folder, {mine, folders.temp / "work.ics", folders.temp / "notes.txt"});
    EXPECT_EQ(result.linked, 3u);
    ASSERT_EQ(result.failures.size(), 1u);  // the text file
    EXPECT_NE(result.failures[0].find("notes.txt"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(folder / "work.ics"));
    EXPECT_TRUE(fs::is_symlink(folder / "work 2.ics"));
    EXPECT_TRUE(fs::is_symlink(folder / "team.ICS"));
    EXPECT_EQ(fs::read_symlink(folder / "team.ICS"), fs::canonical(mine / "sub" / "team.ICS"));
    EXPECT_EQ(linkSummary(result), "Added 3 calendars.");

    // Choosing them again, or a file already in the folder, adds nothing and says so.
    std::ofstream(folder / "own.ics") << "BEGIN:VCALENDAR\nEND:VCALENDAR\n";
    result = linkCalendars(folder, {mine / "work.ics", folder / "own.ics"});
    EXPECT_EQ(result.linked, 0u);
    EXPECT_EQ(result.alreadyAdded, 2u);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(linkSummary(result), "No new calendars: every calendar chosen is already added.");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

// Folder choices in turn, with at most 3 calendars per folder: what each links and what the
// row says of it. Of a folder over the limit the first 3 by path are taken, on every choice, so
// choosing it again adds nothing until its first ones change.
TEST(CalendarAccessRow, AFolderAddsItsFirstCalendarsByNameAndSaysWhatItDid) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Folders folders;
    for (const auto* file : {"big/e.ics", "big/a.ics", "big/sub/b.ics", "big/d.ics", "big/c.ics", "big/notes.txt",
                             "few/x.ics", "few/y.ICS", "empty/notes.txt"}) {
        folders.write(file);
    }
    // Passed over without ending the walk.
    fs::create_symlink("loop.ics", folders.temp / "few" / "loop.ics");
    fs::create_symlink("loop", folders.temp / "loop");
    fs::create_directory(folders.temp / "locked");
    folders.write("locked/z.ics");
    fs::permissions(folders.temp / "locked", fs::perms::none);
    fs::permissions(folders.temp, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folders.calendars, fs::perms::all);
    const std::string leftOut2 = " 2 more in this folder were left out: one folder adds at most 3, the first by name.";

    const struct {
        const char* name;
        std::function<void()> before;
        const char* chosen;
        std::set<std::string> added;  // the links the choice made
        std::string summary;
        std::string failure;
    } cases[] = {
        {"over the limit", {}, "big", {"big/a.ics", "big/c.ics", "big/d.ics"}, "Added 3 calendars." + leftOut2, ""},
        {"already added", {}, "big", {}, "No new calendars: the first 3 in this folder are already added." + leftOut2, ""},
        {"its first ones changed",
         [&] {
             fs::remove(folders.temp / "big" / "c.ics");
             folders.write("big/0.ics");
         },
         "big", {"big/0.ics"}, "Added 1 calendar." + leftOut2, ""},
        {"under the limit", {}, "few", {"few/x.ics", "few/y.ICS"}, "Added 2 calendars.", ""},
        {"without calendars", {}, "empty", {}, "No calendars in this folder: it holds no .ics files.", ""},
        {"unreadable", {}, "locked", {}, "", "Couldn’t read “locked”: Permission denied."},
        {"a link loop", {}, "loop", {}, "", "Couldn’t read “loop”: Too many levels of symbolic links."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before();
        const auto before = folders.linked();
        const auto result =
            asAnotherUser([&] { return linkCalendars(folders.calendars, {folders.temp / c.chosen}, 3); });
        std::set<std::string> added;
        std::ranges::set_difference(folders.linked(), before, std::inserter(added, added.end()));
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(linkSummary(result), c.summary);
        EXPECT_EQ(result.failures, c.failure.empty() ? std::vector<std::string>{} : std::vector{c.failure});
    }
}

// The numbers in the row's words: one in the singular, thousands grouped as the locale groups
// them.
TEST(CalendarAccessRow, TheSummaryCountsInWords) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CalendarLinkResult result;
    result.folderRead = true;
    result.limitPerFolder = 500;
    result.linked = 500;
    result.leftOut = 2500;
    EXPECT_EQ(linkSummary(result),
              "Added 500 calendars. 2,500 more in this folder were left out: one folder adds at most 500, the first by "
              "name.");
    result.linked = 1;
    result.leftOut = 1;
    EXPECT_EQ(linkSummary(result),
              "Added 1 calendar. 1 more in this folder was left out: one folder adds at most 500, the first by name.");
}
