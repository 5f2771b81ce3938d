// The installed applications as users' folders hold them: among the desktop entries, files that
// are none (a named pipe, a sparse gigabyte). The real program starts, draws its island, names
// the application in front by its entry, answers a command and ends on SIGTERM; watched from
// outside (the screen, its answers, its store, its log).
#include "journey/Journey.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;
namespace fs = std::filesystem;

// The newest activity the program stored (in the table of the latest day): "bundle id|name",
// or empty.
QString lastActivity(StoreReader& store) {
    const QString table = store.value(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'ActivityDay*' "
        "ORDER BY length(name) DESC, name DESC LIMIT 1"));
    if (table.isEmpty()) return {};
    return store.value(QStringLiteral("SELECT bundleID || '|' || appName FROM \"%1\" ORDER BY id DESC LIMIT 1").arg(table));
}

// A named pipe and a sparse gigabyte among the entries: reading either whole on the GUI thread
// held the program for good (the pipe waits for a writer) or swelled it by a gigabyte. The island
// shows, the terminal in front is named by the user's own entry beside them, a thought is parked
// at once, and SIGTERM ends the program.
TEST(ApplicationsJourney, APipeAndASparseGigabyteAmongTheEntriesHoldNothing) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    Program program;
    const auto applications = program.dataFolder().parent_path() / "applications";
    fs::create_directories(applications);
    ASSERT_EQ(::mkfifo((applications / "fifo.desktop").c_str(), 0600), 0);
    std::ofstream(applications / "sparse.desktop").close();
    fs::resize_file(applications / "sparse.desktop", std::uintmax_t(1) << 30);
    // The user's own entry for the terminal, over the system's of the same id.
    std::ofstream(applications / "debian-xterm.desktop")
        << "[Desktop Entry]\nType=Application\nName=Journey Terminal\nExec=xterm\nStartupWMClass=XTerm\n";

    // A light window in front, so that the island shows dark over it.
    TestWindow terminal(desktop);
    ASSERT_TRUE(terminal.maximize());
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(program.start()) << "the program did not start\n" << program.log().toStdString();
    const auto panel = waitForPanel(desktop, program);
    ASSERT_TRUE(panel) << "no panel\n" << program.log().toStdString();
    const QRect island = waitForIsland(desktop, panel->frame);
    saveArtifact(desktop.grab(QRect(panel->frame.x(), 0, panel->frame.width(), 60)),
                 QStringLiteral("applications-pipe-and-sparse-island"));
    ASSERT_FALSE(island.isEmpty()) << "no island drawn\n" << program.log().toStdString();

    // The entry beside the pipe and the gigabyte was read, and names the terminal in front.
    StoreReader store(program.storeFile());
    EXPECT_TRUE(waitUntil([&] { return lastActivity(store) == QStringLiteral("debian-xterm|Journey Terminal"); }))
        << "the terminal is stored as \"" << lastActivity(store).toStdString() << "\"\n" << program.log().toStdString();

    QElapsedTimer answered;
    answered.start();
    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("hello")}, 15000);
    ASSERT_TRUE(parked.finished) << "the program does not answer\n" << program.report(parked);
    EXPECT_EQ(parked.exitCode, 0) << program.report(parked);
    EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    std::cout << "park answered in " << answered.elapsed() << " ms\n";
    EXPECT_EQ(store.value(QStringLiteral("SELECT text || '|' || bundleID FROM ParkedThought")),
              QStringLiteral("hello|debian-xterm"))
        << store.error().toStdString();

    // Said once each, with why.
    const QByteArray log = program.log();
    for (const auto& [file, why] : {std::pair{"fifo.desktop", "pas un fichier ordinaire"},
                                    std::pair{"sparse.desktop", "trop volumineux"}}) {
        const QByteArray line = "Entrée d'application " + QByteArray((applications / file).c_str()) +
                                " laissée de côté : " + why;
        EXPECT_EQ(log.count(line), 1) << line.toStdString() << "\n" << log.toStdString();
    }

    ::kill(static_cast<pid_t>(program.pid()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning(); })) << "SIGTERM did not end it";
    EXPECT_TRUE(program.stop()) << "exit status " << program.exitCode() << "\n" << program.log().toStdString();
}

// Every activity row the program stored, each "bundle id|window title", in the order stored.
QStringList activityRows(StoreReader& store) {
    QStringList rows;
    const auto tables = store.rows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' "
        "AND (name = 'ActivityRecord' OR name GLOB 'ActivityDay[1-9]*') ORDER BY length(name), name"));
    for (const auto& table : tables) {
        for (const auto& row : store.rows(QStringLiteral("SELECT bundleID || '|' || ifnull(windowTitle, '') FROM \"%1\" "
                                                         "ORDER BY id").arg(table.value(0)))) {
            rows << row.value(0);
        }
    }
    return rows;
}

// Started with a terminal in front, its desktop entry among the test desktop's hundreds, and
// 3,000 more of the user's or not: every row of the terminal carries its entry's id, and none is
// stored when the user ignores that id. Named by its class until the entries were read, it was
// stored as "xterm" with its title, ignored or not, and again as "debian-xterm" once they were.
// A window of another program put in front afterwards is stored once all before it is decided.
TEST(ApplicationsJourney, TheApplicationInFrontAtStartIsStoredByItsEntryOrNotAtAllWhenIgnored) {
    struct Case {
        const char* what;
        bool ignored;
        int userEntries;
    };
    for (const auto& c : {Case{"the desktop's entries", false, 0}, Case{"3,000 more", false, 3000},
                          Case{"ignored", true, 0}, Case{"ignored, 3,000 more", true, 3000}}) {
        SCOPED_TRACE(c.what);
        Desktop desktop;
        ASSERT_TRUE(desktop.isConnected());
        ProgramOptions options;
        if (c.ignored) options.defaults.emplace("ignoredBundleIDs", platform::DefaultsValue::Array{"debian-xterm"});
        Program program(options);
        const auto applications = program.dataFolder().parent_path() / "applications";
        fs::create_directories(applications);
        for (int i = 0; i < c.userEntries; ++i) {
            std::ofstream(applications / ("org.example.User" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=User Application " << i << "\nExec=true --user-" << i
                << " %F\nStartupWMClass=User" << i << "\nMimeType=application/x-user-" << i << ";\n";
        }
        TestWindow terminal(desktop, QStringLiteral("journey-front"));
        ASSERT_TRUE(terminal.activate());
        const auto shown = desktop.window(terminal.id());
        ASSERT_TRUE(shown);
        const QString title = shown->title;
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        // The monitor's event of the terminal, stored or not.
        ASSERT_TRUE(program.waitForLog("XTerm: ", 60000)) << program.log().toStdString();

        QProcess other;
        other.start(QStringLiteral(QUENLOT_TEST_WINDOW), {QStringLiteral("--title"), QStringLiteral("journey-other")});
        const auto window =
            desktop.waitForWindow([](const WindowInfo& info) { return info.title == QStringLiteral("journey-other"); });
        ASSERT_TRUE(window) << desktop.describeWindows().toStdString();
        ASSERT_TRUE(desktop.activate(window->id));
        StoreReader store(program.storeFile());
        EXPECT_TRUE(waitUntil([&] { return activityRows(store).contains(QStringLiteral("quenlot-test-window|journey-other")); }))
            << activityRows(store).join(QLatin1Char('\n')).toStdString() << "\n" << program.log().toStdString();

        QStringList terminalRows;
        for (const auto& row : activityRows(store)) {
            if (row.endsWith(QLatin1Char('|') + title)) terminalRows << row;
        }
        const std::string stored = terminalRows.join(QLatin1Char(' ')).toStdString();
        if (c.ignored) {
            EXPECT_EQ(stored, "") << "an ignored application is stored";
        } else {
            EXPECT_EQ(stored, "debian-xterm|" + title.toStdString());
        }
        other.write("quit\n");
        other.waitForFinished(10000);
        EXPECT_TRUE(program.stop()) << program.log().toStdString();
    }
}

} // namespace
