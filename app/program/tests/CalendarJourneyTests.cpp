// The calendar row's choosers through the real program, reached as a user reaches them: the
// settings window from the command line, a click on Privacy, then the row's buttons. Where the
// desktop offers no chooser of its own (Openbox here), Qt draws its own inside the settings
// window. What is chosen is checked where it lands (the calendars folder) and what the row says
// on screen; the pictures are kept with the journeys' artifacts. And a meeting of a calendar
// reaching the island beside a calendar file made to break the reader.
#include "journey/Journey.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;
namespace fs = std::filesystem;

// The settings window of a program, on its Privacy pane.
struct PrivacyPane {
    const Desktop& desktop;
    QRect frame;

    QImage grab() const { return desktop.grab(frame); }
    // Then the pointer away, over the sidebar's empty lower part, so that nothing is drawn as
    // under it.
    bool click(QPoint at) const {
        return desktop.pressAndRelease(frame.topLeft() + at) && desktop.movePointer(frame.topLeft() + QPoint(110, 560));
    }

    // The calendar row's buttons: the first row of buttons down the pane. Above it the
    // Accessibility row shows "Granted", the headless desktop's accessibility bus being on.
    std::vector<QRect> calendarButtons() const {
        const auto all = buttonsIn(grab());
        if (all.empty()) return {};
        std::vector<QRect> row;
        for (const auto& button : all) {
            if (std::abs(button.top() - all.front().top()) <= 3) row.push_back(button);
        }
        return row;
    }
    // Waits until the calendar row shows `count` buttons; them, else none.
    std::vector<QRect> waitForCalendarButtons(std::size_t count) const {
        std::vector<QRect> row;
        waitUntil([&] { return (row = calendarButtons()).size() == count; });
        return row.size() == count ? row : std::vector<QRect>{};
    }

    // Clicks `button` and waits for the chooser it opens, drawn over the pane: where it shows,
    // in the window; none when nothing the size of a chooser shows.
    std::optional<QRect> openChooser(const QRect& button) const {
        const QImage before = grab();
        if (!click(button.center())) return std::nullopt;
        QRect shown;
        const bool opened = waitUntil([&] {
            shown = changedArea(before, grab());
            return shown.width() >= 400 && shown.height() >= 250;
        });
        return opened ? std::optional(shown) : std::nullopt;
    }
    // Clicks Open in the folder chooser shown at `chooser`: the first of its two buttons side by
    // side at its foot, Open and Cancel. False when they are not found.
    bool clickOpen(const QRect& chooser) const {
        std::vector<QRect> foot;
        for (const auto& button : buttonsIn(grab().copy(chooser))) {
            if (foot.empty() || button.top() > foot.front().top() + 3) foot.clear();
            foot.push_back(button);
        }
        return foot.size() == 2 && click(chooser.topLeft() + foot[0].center());
    }
};

// `program` started, its settings window opened from the command line and showing the Privacy
// pane (its header's tile indigo); none when any step failed.
std::optional<PrivacyPane> openPrivacy(const Desktop& desktop, Program& program) {
    if (!program.start()) return std::nullopt;
    const auto window = openedWindow(desktop, program, QStringLiteral("settings"), QStringLiteral("Settings"));
    if (!window) return std::nullopt;
    const auto frame = desktop.settledFrame(window->id);
    if (!frame) return std::nullopt;
    PrivacyPane pane{desktop, *frame};
    // The sidebar's "Privacy" row, under the application's own heading.
    if (!pane.click(QPoint(80, 280))) return std::nullopt;
    const QRect tile(252, 18, 18, 18);
    const auto indigo = [](QColor c) { return c.blue() > 200 && c.red() < 130 && c.green() < 130; };
    const bool shown =
        waitUntil([&] { return countPixels(pane.grab(), tile, indigo) > tile.width() * tile.height() / 3; });
    return shown ? std::optional(pane) : std::nullopt;
}

// Where each link in the folder leads; empty when there is no folder.
std::set<fs::path> linkTargets(const fs::path& folder) {
    std::set<fs::path> targets;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_symlink()) targets.insert(fs::read_symlink(entry.path()));
    }
    return targets;
}

void writeCalendar(const fs::path& path, const std::string& uid) {
    std::ofstream(path) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//journey//EN\r\nBEGIN:VEVENT\r\nUID:" << uid
                        << "\r\nDTSTART:20300101T090000Z\r\nDTEND:20300101T100000Z\r\nSUMMARY:" << uid
                        << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The red of the row's message, as text draws it.
int redPixels(const QImage& image) {
    return countPixels(image, image.rect(), [](QColor c) { return c.red() > 200 && c.green() < 140 && c.blue() < 130; });
}

// "Allow Access…" grants access and opens the file chooser; a calendar file typed into it
// (Ctrl+L, its path, Return) is linked into the calendars folder. "Add Calendars…" does the same
// for a second file; "Add Folder…" opens the folder chooser where the program was started, on the
// one folder there, and its Open button links that folder's calendar.
TEST(CalendarJourney, TheRowsChoosersAddCalendarFilesAndAFolder) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    QTemporaryDir home;
    const fs::path mine = home.path().toStdString();
    writeCalendar(mine / "work.ics", "work");
    writeCalendar(mine / "home.ics", "home");
    fs::create_directory(mine / "Team");
    writeCalendar(mine / "Team" / "team.ics", "team");
    ProgramOptions options;
    options.workingDirectory = home.path();
    Program program(options);
    const auto pane = openPrivacy(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();
    const fs::path calendars = program.dataFolder() / "calendars";

    // "Allow Access…", alone in the row.
    auto row = pane->waitForCalendarButtons(1);
    ASSERT_EQ(row.size(), 1u) << "no Allow Access button\n" << program.log().toStdString();
    auto chooser = pane->openChooser(row[0]);
    saveArtifact(pane->grab(), QStringLiteral("calendar-file-chooser"));
    ASSERT_TRUE(chooser) << "no chooser shows\n" << program.log().toStdString();
    EXPECT_TRUE(fs::is_directory(calendars)) << "access was not granted";
    const auto choose = [&](const fs::path& file) {
        return desktop.key(QStringLiteral("ctrl+l")) && desktop.type(QString::fromStdString(file.string())) &&
               desktop.key(QStringLiteral("Return"));
    };
    ASSERT_TRUE(choose(mine / "work.ics"));
    EXPECT_TRUE(waitUntil([&] { return linkTargets(calendars) == std::set<fs::path>{mine / "work.ics"}; }))
        << program.log().toStdString();

    // Granted: "Add Calendars…" and "Add Folder…".
    row = pane->waitForCalendarButtons(2);
    ASSERT_EQ(row.size(), 2u) << program.log().toStdString();
    chooser = pane->openChooser(row[0]);
    ASSERT_TRUE(chooser) << "Add Calendars… shows no chooser\n" << program.log().toStdString();
    ASSERT_TRUE(choose(mine / "home.ics"));
    EXPECT_TRUE(waitUntil([&] { return linkTargets(calendars).contains(mine / "home.ics"); }))
        << program.log().toStdString();

    row = pane->waitForCalendarButtons(2);
    ASSERT_EQ(row.size(), 2u) << program.log().toStdString();
    chooser = pane->openChooser(row[1]);
    const QImage folderChooser = pane->grab();
    saveArtifact(folderChooser, QStringLiteral("calendar-folder-chooser"));
    ASSERT_TRUE(chooser) << "Add Folder… shows no chooser\n" << program.log().toStdString();
    ASSERT_TRUE(pane->clickOpen(*chooser)) << "no Open and Cancel buttons in the folder chooser";
    EXPECT_TRUE(waitUntil([&] {
        return linkTargets(calendars) ==
               std::set<fs::path>{mine / "work.ics", mine / "home.ics", mine / "Team" / "team.ics"};
    })) << program.log().toStdString();
    saveArtifact(pane->grab(), QStringLiteral("calendar-choosers-done"));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The text block under the calendar row's buttons: the first run of lines in the window's text
// colour below them (the row's caption is drawn lighter), as one rectangle; empty when none.
QRect textUnder(const QImage& pane, const QRect& buttons) {
    const auto ink = [](QColor c) { return std::max({c.red(), c.green(), c.blue()}) < 90; };
    QRect block;
    int firstInked = -1;
    int lastInked = -1;
    // The rows the first line inks, once it ends: in every face the space between two lines of
    // a paragraph is narrower, where a number of pixels would follow one face's line spacing. A
    // run of fewer rows (the dot of an "i") is not a line yet.
    int lineHeight = 0;
    constexpr int fewestRowsOfALine = 4;
    for (int y = buttons.bottom() + 4; y < pane.height(); ++y) {
        const QRect line(250, y, 520, 1);
        if (countPixels(pane, line, ink) < 2) continue;
        if (lastInked >= 0 && y > lastInked + 1) {
            if (lineHeight == 0 && lastInked - firstInked + 1 >= fewestRowsOfALine) lineHeight = lastInked - firstInked + 1;
            // The next row's title lies further down than a line of the same text.
            if (lineHeight > 0 && y - lastInked > lineHeight) break;
        }
        if (firstInked < 0) firstInked = y;
        lastInked = y;
        for (int x = line.left(); x <= line.right(); ++x) {
            if (ink(pane.pixelColor(x, y))) block |= QRect(x, y, 1, 1);
        }
    }
    return block;
}

// The program started in a folder holding one folder of 3,000 calendars, calendar access granted.
// "Add Folder…" on it links the first 500 by name and the row says how many it added and how many
// it left out, and why; choosing the folder again links nothing more and the row says so.
TEST(CalendarJourney, AddFolderSaysWhatItAddedAndWhatItLeftOut) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    QTemporaryDir home;
    const fs::path many = fs::path(home.path().toStdString()) / "Many";
    fs::create_directory(many);
    // Written out of order: which are taken follows their names, not how the folder lists them.
    std::set<fs::path> first500;
    for (int i = 0; i < 3000; ++i) {
        const int n = (i * 7) % 3000;
        char name[16];
        std::snprintf(name, sizeof name, "cal%04d.ics", n);
        writeCalendar(many / name, name);
        if (n < 500) first500.insert(many / name);
    }
    ProgramOptions options;
    options.workingDirectory = home.path();
    Program program(options);
    const fs::path calendars = program.dataFolder() / "calendars";
    fs::create_directories(calendars);
    const auto pane = openPrivacy(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();

    // "Add Folder…", then "Open" in its chooser, opened on the one folder there: the button, once
    // the log counts what the choice did; none when a step failed.
    const auto chooseTheFolder = [&](const char* counts) {
        const auto since = program.log().size();
        const auto row = pane->waitForCalendarButtons(2);
        if (row.size() != 2) return QRect();
        const auto chooser = pane->openChooser(row[1]);
        if (!chooser || !pane->clickOpen(*chooser)) return QRect();
        return program.waitForLog(QByteArray("Calendriers choisis : ") + counts, 20000, since) ? row[1] : QRect();
    };

    const QRect button = chooseTheFolder("500 ajouté(s), 0 déjà là, 2500 laissé(s) de côté (au plus 500 par dossier)");
    ASSERT_FALSE(button.isNull()) << program.log().toStdString();
    EXPECT_EQ(linkTargets(calendars), first500);
    // Two lines of words the width of the row: more than "Adding calendars…" or "Added 500
    // calendars." would draw.
    QRect told;
    EXPECT_TRUE(waitUntil([&] {
        told = textUnder(pane->grab(), button);
        return told.width() > 400 && told.height() > 20;
    })) << "the row says nothing of the calendars left out";
    const QImage overLimit = pane->grab();
    saveArtifact(overLimit, QStringLiteral("calendar-folder-over-limit"));

    // The same folder again: nothing new, said in other words.
    ASSERT_FALSE(chooseTheFolder("0 ajouté(s), 500 déjà là, 2500 laissé(s) de côté (au plus 500 par dossier)").isNull())
        << program.log().toStdString();
    EXPECT_EQ(linkTargets(calendars), first500);
    // Other words in the same place.
    QImage again;
    EXPECT_TRUE(waitUntil([&] {
        const QRect now = textUnder(again = pane->grab(), button);
        const QRect changed = changedArea(overLimit.copy(told), again.copy(told));
        return now.width() > 400 && now.height() > 20 && changed.width() > 200;
    })) << "the row does not say that nothing was added";
    saveArtifact(again, QStringLiteral("calendar-folder-already-added"));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// Where the choosers cannot be made (a module they import is broken, as where it is missing):
// none of the row's three buttons opens one or ends the program. Access is granted, and the row
// says in red why no calendar can be chosen, and where calendar files can go instead.
TEST(CalendarJourney, WhereTheChoosersCannotLoadTheRowSaysWhy) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    // Found before Qt's own: a folder-list module whose one type is no QML at all.
    QTemporaryDir imports;
    const fs::path module = fs::path(imports.path().toStdString()) / "Qt" / "labs" / "folderlistmodel";
    fs::create_directories(module);
    std::ofstream(module / "qmldir") << "module Qt.labs.folderlistmodel\nFolderListModel 6.0 FolderListModel.qml\n";
    std::ofstream(module / "FolderListModel.qml") << "not a QML document\n";
    ProgramOptions options;
    options.environment[QStringLiteral("QML_IMPORT_PATH")] = imports.path();
    Program program(options);
    const auto pane = openPrivacy(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();
    const QImage before = pane->grab();

    const QByteArray refused = "File choosers cannot be shown";
    auto row = pane->waitForCalendarButtons(1);
    ASSERT_EQ(row.size(), 1u) << "no Allow Access button\n" << program.log().toStdString();
    ASSERT_TRUE(pane->click(row[0].center()));
    QImage told;
    EXPECT_TRUE(waitUntil([&] {
        return redPixels(told = pane->grab()) > redPixels(before) + 400 || !program.isRunning();
    })) << "the row says nothing\n" << program.log().toStdString();
    saveArtifact(told, QStringLiteral("calendar-choosers-unavailable"));
    ASSERT_TRUE(program.isRunning()) << program.log().toStdString();
    EXPECT_TRUE(fs::is_directory(program.dataFolder() / "calendars")) << "access was not granted";

    // "Add Calendars…" and "Add Folder…", each refused in its turn.
    row = pane->waitForCalendarButtons(2);
    ASSERT_EQ(row.size(), 2u) << program.log().toStdString();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pane->click(row[std::size_t(i)].center()));
        EXPECT_TRUE(waitUntil([&] { return program.log().count(refused) >= i + 2 || !program.isRunning(); }));
        ASSERT_TRUE(program.isRunning()) << program.log().toStdString();
    }
    const QRect changed = changedArea(told, pane->grab());
    EXPECT_LT(changed.width() * changed.height(), 200 * 100) << "something more than the row changed";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A calendar file that crashed the program at every start (calendars nested 50,000 deep) lies
// beside a calendar whose meeting starts in 8 minutes: the program stays up, says once which file
// it left out, answers a command, and the meeting's countdown shows beside the island (its
// orange calendar symbol and ring).
TEST(CalendarJourney, AHostileCalendarLeavesTheMeetingOfAnotherOnTheIsland) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    TestWindow background(desktop);
    ASSERT_TRUE(background.isShown() && background.maximize() && background.activate());
    Program program;
    const fs::path calendars = program.dataFolder() / "calendars";
    fs::create_directories(calendars);
    auto stamp = [](std::chrono::system_clock::time_point at) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
        std::tm t{};
        gmtime_r(&seconds, &t);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &t);
        return std::string(text);
    };
    const auto start = std::chrono::system_clock::now() + std::chrono::minutes(8);
    std::ofstream(calendars / "work.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//journey//EN\r\nBEGIN:VEVENT\r\nUID:sync\r\nDTSTART:"
        << stamp(start) << "\r\nDTEND:" << stamp(start + std::chrono::minutes(30))
        << "\r\nSUMMARY:Sync\r\nATTENDEE:mailto:bo@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    {
        std::ofstream nested(calendars / "nested.ics");
        for (int i = 0; i < 50'000; ++i) nested << "BEGIN:VCALENDAR\r\n";
        for (int i = 0; i < 50'000; ++i) nested << "END:VCALENDAR\r\n";
    }
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << program.log().toStdString();

    // The calendars are read on their own thread at the first meeting check, which the reading
    // answers, or, done after the check stopped waiting for it, the next one (20 s on).
    const QByteArray refused = "Calendrier nested.ics imbriqué sur plus de 8 niveaux : ignoré";
    ASSERT_TRUE(program.waitForLog(refused, 30000)) << program.log().toStdString();
    const auto orange = [](QColor c) { return c.red() > 220 && c.green() > 120 && c.green() < 190 && c.blue() < 90; };
    QImage shown;
    const bool meeting = waitUntil(
        [&] {
            shown = desktop.grab(panel->frame);
            return countPixels(shown, shown.rect(), orange) > 60 || !program.isRunning();
        },
        25000);
    saveArtifact(shown, QStringLiteral("calendar-meeting-beside-hostile-file"));
    ASSERT_TRUE(program.isRunning()) << program.log().toStdString();
    EXPECT_TRUE(meeting) << "no meeting beside the island\n" << program.log().toStdString();

    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("hello")});
    EXPECT_TRUE(parked.finished && parked.exitCode == 0) << program.report(parked);
    EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    StoreReader store(program.storeFile());
    EXPECT_TRUE(waitUntil([&] { return store.value(QStringLiteral("SELECT text FROM ParkedThought")) == "hello"; }));
    EXPECT_EQ(program.log().count(refused), 1) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
