// The quenlot program on the headless desktop: one copy per session, a later launch handing
// its command to it, a clean end on Ctrl+C with the store in place, the tray menu driven as a
// tray host drives it, and a one-line refusal without a display.
#include "journey/Journey.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

TEST(ProgramDesktopTests, ASecondLaunchHandsItsCommandToTheFirstAndCtrlCEndsTheFirstCleanly) {
    Program first;
    ASSERT_TRUE(first.start()) << first.log().toStdString();

    // The second copy parks through the first, prints its answer and ends.
    const auto parked = first.run({QStringLiteral("park"), QStringLiteral("call the bank")});
    ASSERT_TRUE(parked.finished) << first.report(parked);
    EXPECT_EQ(parked.exitCode, 0) << first.report(parked);
    EXPECT_EQ(parked.output, "Parked for later.\n") << first.report(parked);
    const auto plain = first.run({});
    ASSERT_TRUE(plain.finished) << first.report(plain);
    EXPECT_EQ(plain.exitCode, 0) << first.report(plain);
    EXPECT_TRUE(first.isRunning());

    EXPECT_TRUE(first.stop()) << first.log().toStdString();
    // This desktop has no tray: the menu is on the notch's island, and the log says so.
    const auto log = first.log();
    EXPECT_TRUE(log.contains("Pas de zone de notification")) << log.toStdString();
    EXPECT_FALSE(log.contains("Vue de l'encoche introuvable")) << log.toStdString();
    EXPECT_FALSE(log.contains("Session Wayland")) << "an X11 session is what it is made for";

    // The store stayed on disk, with the thought in it, and the name is free again.
    EXPECT_TRUE(std::filesystem::exists(first.storeFile()));
    EXPECT_TRUE(waitUntil([] { return !busNameOwnerPid().has_value(); }));
}

// Ctrl+C the moment the program can be reached (its name owned, as start() returns) ends it
// cleanly: nothing it inherits ignores the signal, and its handler is in place before that.
TEST(ProgramDesktopTests, CtrlCRightAfterTheStartEndsTheProgramCleanly) {
    // What the headless desktop hands its command, and so this test when run directly (ctest
    // puts the defaults back for the tests it runs).
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line) && !line.starts_with("SigIgn:")) {
    }
    ASSERT_TRUE(line.starts_with("SigIgn:"));
    const auto ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << line;
    for (int round = 0; round < 3; ++round) {
        Program program;
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        EXPECT_TRUE(program.stop()) << "round " << round << ": " << program.log().toStdString();
    }
}

// In a Wayland session only XWayland's windows can be seen: the log says so once, at start.
TEST(ProgramDesktopTests, InAWaylandSessionTheLogSaysOnlyXWaylandWindowsAreSeen) {
    ProgramOptions options;
    options.environment[QStringLiteral("XDG_SESSION_TYPE")] = QStringLiteral("wayland");
    Program program(options);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("Session Wayland")) << program.log().toStdString();
    // A second launch is answered once the first runs its event loop, with Ctrl+C taken.
    const auto plain = program.run({});
    EXPECT_TRUE(plain.finished) << program.report(plain);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_EQ(program.log().count("Session Wayland : seules les fenêtres XWayland sont suivies"), 1)
        << program.log().toStdString();
}

TEST(ProgramDesktopTests, AThoughtParkedWhileTheDataFolderCannotBeWrittenIsToldAsNotSaved) {
    TrayHost tray;
    ASSERT_TRUE(tray.isReady());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_FALSE(tray.waitForItem().isEmpty()) << program.log().toStdString();
    const auto park = [&](const char* text) { return program.run({QStringLiteral("park"), QString::fromUtf8(text)}); };
    const auto thoughts = [&] {
        StoreReader store(program.storeFile());
        QStringList texts;
        for (const auto& row : store.rows(QStringLiteral("SELECT text FROM ParkedThought ORDER BY createdAt")))
            texts << row.value(0);
        return texts;
    };
    const auto first = park("first");
    ASSERT_EQ(first.output, "Parked for later.\n") << program.report(first);

    // The data folder removed while it runs is made again, with what was saved before.
    std::filesystem::remove_all(program.dataFolder());
    const auto second = park("second");
    ASSERT_EQ(second.output, "Parked for later.\n") << program.report(second);
    EXPECT_EQ(thoughts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // A file where the folder should be: nothing can be written, and the user is told.
    std::filesystem::remove_all(program.dataFolder());
    { std::ofstream(program.dataFolder()) << "in the way"; }
    const auto notSaved = park("third");
    ASSERT_TRUE(notSaved.finished) << program.report(notSaved);
    EXPECT_EQ(notSaved.exitCode, 1) << program.report(notSaved);
    EXPECT_EQ(notSaved.output, "") << program.report(notSaved);
    EXPECT_EQ(notSaved.error, "quenlot: Not saved: Quenlot can\u2019t write to its data folder.\n")
        << program.report(notSaved);
    EXPECT_TRUE(program.waitForLog("Sauvegarde impossible")) << program.log().toStdString();
    const QString failing = QStringLiteral("Notes and Thoughts Aren\u2019t Being Saved");
    EXPECT_TRUE(waitUntil([&] { return tray.menu().contains(failing); })) << program.log().toStdString();

    // Once the folder can be made again, the next thought is saved; the one the user was told
    // was not saved stays out, so parking it again does not make two.
    std::filesystem::remove(program.dataFolder());
    const auto fourth = park("fourth");
    ASSERT_EQ(fourth.output, "Parked for later.\n") << program.report(fourth);
    EXPECT_EQ(thoughts(), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("fourth")}));
    EXPECT_TRUE(waitUntil([&] { return !tray.menu().contains(failing); })) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A data folder that cannot be made at start: the program runs in memory and says nothing is
// being saved; once the folder can be made, the store moves into its file and the menu stops
// saying so. The thought the user was told was not saved is not among what moves in.
TEST(ProgramDesktopTests, AStoreThatStartedInMemoryMovesIntoItsFileOnceTheFolderCanBeMade) {
    TrayHost tray;
    ASSERT_TRUE(tray.isReady());
    Program program;
    std::filesystem::create_directories(program.dataFolder().parent_path());
    { std::ofstream(program.dataFolder()) << "in the way"; }
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_FALSE(tray.waitForItem().isEmpty()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("Ouverture du store impossible")) << program.log().toStdString();
    const auto park = [&](const char* text) { return program.run({QStringLiteral("park"), QString::fromUtf8(text)}); };

    const auto notSaved = park("while it could not");
    ASSERT_TRUE(notSaved.finished) << program.report(notSaved);
    EXPECT_EQ(notSaved.exitCode, 1) << program.report(notSaved);
    EXPECT_EQ(notSaved.error, "quenlot: Not saved: Quenlot can\u2019t write to its data folder.\n")
        << program.report(notSaved);
    const QString failing = QStringLiteral("Notes and Thoughts Aren\u2019t Being Saved");
    EXPECT_TRUE(waitUntil([&] { return tray.menu().contains(failing); })) << program.log().toStdString();

    std::filesystem::remove(program.dataFolder());
    const auto parked = park("once it could");
    ASSERT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    StoreReader store(program.storeFile());
    QStringList texts;
    for (const auto& row : store.rows(QStringLiteral("SELECT text FROM ParkedThought ORDER BY createdAt")))
        texts << row.value(0);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("once it could")}));
    EXPECT_TRUE(program.waitForLog("Store ouvert après le repli en mémoire")) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !tray.menu().contains(failing); })) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// "quenlot park TEXT" with no copy running starts one, which parks the thought and says how
// that went on the terminal, as a second launch is told, and why when it was not saved. It runs
// on either way; a thought not saved gives it, at its end, the status a second launch gets.
TEST(ProgramDesktopTests, AParkAsTheFirstLaunchSaysWhetherTheThoughtWasSaved) {
    enum class Folder { writable, unwritable, damaged };
    const std::pair<Folder, QByteArray> cases[] = {
        {Folder::writable, ""},
        {Folder::unwritable, "quenlot: Not saved: Quenlot can\u2019t write to its data folder.\n"},
        {Folder::damaged, "quenlot: Not saved: Quenlot\u2019s data file is damaged.\n"},
    };
    for (const auto& [folder, notSaved] : cases) {
        SCOPED_TRACE(static_cast<int>(folder));
        ProgramOptions options;
        options.arguments = {QStringLiteral("park"), QStringLiteral("call"), QStringLiteral("the bank")};
        Program program(options);
        if (folder == Folder::unwritable) {
            // A file where the folder should be: no one, root included, can make the folder.
            std::filesystem::create_directories(program.dataFolder().parent_path());
            std::ofstream(program.dataFolder()) << "in the way";
        } else if (folder == Folder::damaged) {
            std::filesystem::create_directories(program.dataFolder());
            std::ofstream(program.storeFile()) << std::string(8192, 'x');
        }
        ASSERT_TRUE(program.start()) << program.log().toStdString();
        if (folder == Folder::writable) {
            EXPECT_TRUE(waitUntil([&] { return program.output() == "Parked for later.\n"; }))
                << program.output().toStdString() << program.log().toStdString();
            StoreReader store(program.storeFile());
            EXPECT_EQ(store.value(QStringLiteral("SELECT group_concat(text, '|') FROM ParkedThought")),
                      QStringLiteral("call the bank"))
                << store.error().toStdString();
            EXPECT_FALSE(program.log().contains("Not saved"));
        } else {
            EXPECT_TRUE(program.waitForLog(notSaved)) << program.log().toStdString();
            EXPECT_EQ(program.output(), "");
        }
        if (folder == Folder::unwritable) {
            EXPECT_FALSE(std::filesystem::is_directory(program.dataFolder()));
        }
        EXPECT_TRUE(program.isRunning());
        program.stop();
        EXPECT_FALSE(program.isRunning());
        EXPECT_EQ(program.exitCode(), folder == Folder::writable ? 0 : 1) << program.log().toStdString();
    }
}

// An address of the program's own scheme, as the desktop hands it over on a second launch,
// opens the window it names in the running copy.
TEST(ProgramDesktopTests, AQuenlotAddressOpensTheWindowItNames) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program first;
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    const auto opened = first.run({QStringLiteral("quenlot://history")});
    ASSERT_TRUE(opened.finished) << first.report(opened);
    EXPECT_EQ(opened.exitCode, 0) << first.report(opened);
    const auto history = desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == first.pid() && info.title == QStringLiteral("History"); });
    EXPECT_TRUE(history.has_value()) << first.log().toStdString();
    const auto refused = first.run({QStringLiteral("https://example.org")});
    ASSERT_TRUE(refused.finished) << first.report(refused);
    EXPECT_EQ(refused.exitCode, 2) << first.report(refused);
    EXPECT_TRUE(first.stop()) << first.log().toStdString();
}

TEST(ProgramDesktopTests, TheTrayMenuPausesTheModelAndQuitsOverDBusMenu) {
    TrayHost tray;
    Program program;
    auto items = startBesideTray(program, tray, QStringLiteral("Pause for 1 Hour"));
    ASSERT_FALSE(items.empty()) << program.log().toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Quit Quenlot")));
    EXPECT_TRUE(items.contains(QStringLiteral("Version " QUENLOT_VERSION)));
    EXPECT_TRUE(items.contains(QStringLiteral("Where Was I?")));
    EXPECT_FALSE(items.contains(QStringLiteral("Resume Now")));

    // Paused, the menu offers to resume, with the time the pause ends.
    ASSERT_TRUE(tray.aboutToShow());
    ASSERT_TRUE(tray.click(items.at(QStringLiteral("Pause for 1 Hour"))));
    EXPECT_TRUE(waitUntil([&] { return (items = tray.menu()).contains(QStringLiteral("Resume Now")); }))
        << program.log().toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("Pause for 1 Hour")));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const auto& entry) { return entry.first.startsWith(QStringLiteral("Paused until ")); }));

    // Any process may call the menu: a list of the wrong type is refused (it used to end the
    // program), a property the item leaves out is answered, and the menu stays up.
    const auto menuCall = [](QStringList arguments) {
        return busctlCall(QStringList{QStringLiteral("call"), QStringLiteral("com.quenlot.app"), QStringLiteral("/MenuBar"),
                                      QStringLiteral("com.canonical.dbusmenu")} +
                          arguments);
    };
    EXPECT_FALSE(menuCall({QStringLiteral("EventGroup"), QStringLiteral("ai"), QStringLiteral("2"), QStringLiteral("1"),
                           QStringLiteral("2")}));
    ASSERT_TRUE(items.contains(QStringLiteral("Quit Quenlot")));
    const auto quit = QString::number(items.at(QStringLiteral("Quit Quenlot")));
    const auto visible = menuCall({QStringLiteral("GetProperty"), QStringLiteral("is"), quit, QStringLiteral("visible")});
    ASSERT_TRUE(visible);
    // The answer's one variant, as busctl writes it.
    EXPECT_EQ(visible->toArray().at(0).toObject().value(QStringLiteral("data")), QJsonValue(true))
        << QJsonDocument(visible->toArray()).toJson().toStdString();
    EXPECT_TRUE(program.isRunning()) << program.log().toStdString();

    ASSERT_TRUE(items.contains(QStringLiteral("Quit Quenlot")));
    ASSERT_TRUE(tray.aboutToShow());
    ASSERT_TRUE(tray.click(items.at(QStringLiteral("Quit Quenlot"))));
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning(); })) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The focus minutes left show beside the tray icon where the host shows labels: a session started
// from the tray menu puts them there, and stopping it from the command line takes them away.
TEST(ProgramDesktopTests, TheFocusMinutesShowBesideTheTrayIconWhileASessionRuns) {
    // A session needs a task: the window in front.
    Desktop desktop;
    TestWindow window(desktop);
    ASSERT_TRUE(window.activate());
    TrayHost tray;
    Program program;
    auto items = startBesideTray(program, tray, QStringLiteral("25 min"));
    ASSERT_FALSE(items.empty()) << program.log().toStdString();
    EXPECT_EQ(tray.itemProperty(QStringLiteral("XAyatanaLabel")), QJsonValue(QString()));
    EXPECT_EQ(tray.itemProperty(QStringLiteral("Menu")), QJsonValue(QStringLiteral("/MenuBar")));
    // Today's tooltip stays: the name alone while no session runs.
    EXPECT_TRUE(tray.itemProperty(QStringLiteral("ToolTip")).toArray().contains(QStringLiteral("Quenlot")));
    // The icon as the panel draws it, from its largest size (ARGB bytes, alpha first): a square
    // with shapes cut out of it, kept for a look.
    QImage icon;
    for (const auto& size : tray.itemProperty(QStringLiteral("IconPixmap")).toArray()) {
        const auto fields = size.toArray();
        const int side = fields.at(0).toInt();
        const auto bytes = fields.at(2).toArray();
        if (side <= icon.width() || fields.at(1).toInt() != side || bytes.size() != side * side * 4) continue;
        icon = QImage(side, side, QImage::Format_ARGB32);
        for (int i = 0; i < side * side; ++i) {
            icon.setPixel(i % side, i / side,
                          qRgba(bytes[i * 4 + 1].toInt(), bytes[i * 4 + 2].toInt(), bytes[i * 4 + 3].toInt(),
                                bytes[i * 4].toInt()));
        }
    }
    ASSERT_GE(icon.width(), 32);
    saveArtifact(icon, QStringLiteral("tray-item-icon"));
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) > 100 ? 1 : 0;
    }
    EXPECT_GT(opaque, icon.width() * icon.height() * 4 / 10);
    EXPECT_LT(opaque, icon.width() * icon.height() * 9 / 10);
    // The corners are round: transparent.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(icon.width() - 1, icon.height() - 1)), 0);

    // A new session of 25 minutes; a slow machine may already be in its 25th. Clicked again
    // until the program has taken the window in front as the task.
    const auto minutes = [](const QString& label) {
        return label == QStringLiteral("25 min") || label == QStringLiteral("24 min");
    };
    ASSERT_TRUE(waitUntil([&] {
        if (!tray.aboutToShow()) return false;
        items = tray.menu();
        if (!items.contains(QStringLiteral("25 min")) || !tray.click(items.at(QStringLiteral("25 min")))) return false;
        return waitUntil([&] { return minutes(tray.label()); }, 2000);
    })) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !tray.announcedLabels().isEmpty() && minutes(tray.announcedLabels().last()); }))
        << tray.announcedLabels().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(tray.itemProperty(QStringLiteral("XAyatanaLabelGuide")).toString().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        items = tray.menu();
        return std::any_of(items.begin(), items.end(), [](const auto& entry) {
            return entry.first.startsWith(QStringLiteral("Stop Focus Session ("));
        });
    }));

    const auto stopped = program.run({QStringLiteral("stop-focus")});
    ASSERT_TRUE(stopped.finished) << program.report(stopped);
    EXPECT_EQ(stopped.exitCode, 0) << program.report(stopped);
    EXPECT_TRUE(waitUntil([&] { return tray.label().isEmpty(); })) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !tray.announcedLabels().isEmpty() && tray.announcedLabels().last().isEmpty(); }))
        << tray.announcedLabels().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// "quenlot focus-filter on|off" from a second launch switches the Do Not Disturb filter of the
// running copy: the switch is kept where the filter reads it.
TEST(ProgramDesktopTests, TheFocusFilterVerbSwitchesTheRunningCopysFilter) {
    Program first;
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    const auto switchValue = [&] {
        const auto value = first.defaultsValue("remindsWhenDrifting");
        return value && value->boolean() ? std::optional<bool>(*value->boolean()) : std::nullopt;
    };
    const auto on = first.run({QStringLiteral("focus-filter"), QStringLiteral("on")});
    ASSERT_TRUE(on.finished) << first.report(on);
    EXPECT_EQ(on.exitCode, 0) << first.report(on);
    EXPECT_TRUE(waitUntil([&] { return switchValue() == true; })) << first.log().toStdString();
    const auto off = first.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(off.finished) << first.report(off);
    EXPECT_EQ(off.exitCode, 0) << first.report(off);
    EXPECT_TRUE(waitUntil([&] { return switchValue() == false; }));
    const auto wrong = first.run({QStringLiteral("focus-filter"), QStringLiteral("maybe")});
    ASSERT_TRUE(wrong.finished) << first.report(wrong);
    EXPECT_EQ(wrong.exitCode, 2) << first.report(wrong);
    EXPECT_TRUE(wrong.error.contains("focus-filter takes on or off")) << first.report(wrong);
    EXPECT_TRUE(first.stop()) << first.log().toStdString();
}

// Starting Quenlot where its display cannot be opened (none set, or one with no server: a shell
// left from an X server that has gone) ends with status 1 and says why; never Qt's abort and a
// core dump. A command made there with no Quenlot running says first that it was not carried
// out, since Quenlot is not running and this shell cannot start it.
TEST(ProgramDesktopTests, WhereTheDisplayCannotBeOpenedTheStartSaysWhy) {
    struct Case {
        std::optional<QString> display;
        QStringList arguments;
        std::string said;
    };
    const std::string unset = "quenlot: no X display: DISPLAY is not set\n";
    const std::string noServer =
        "quenlot: cannot open the X display :987: no X server answers there, or it turned this user away\n";
    const std::string notRunning = ": Quenlot is not running, and this shell cannot start it\n";
    const QStringList park{QStringLiteral("park"), QStringLiteral("call Anna")};
    const QStringList focus{QStringLiteral("start-focus"), QStringLiteral("25")};
    const Case cases[] = {
        {std::nullopt, {}, unset},
        {QStringLiteral(":987"), {}, noServer},
        {std::nullopt, park, "quenlot: The thought was not parked" + notRunning + unset},
        {QStringLiteral(":987"), park, "quenlot: The thought was not parked" + notRunning + noServer},
        {QStringLiteral(":987"), focus, "quenlot: No focus session was started" + notRunning + noServer},
    };
    ASSERT_TRUE(waitUntil([] { return !busNameOwnerPid().has_value(); })) << "a copy of an earlier test still runs";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or(QStringLiteral("unset")).toStdString() + " " +
                     c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        if (c.display) environment.insert(QStringLiteral("DISPLAY"), *c.display);
        else environment.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUENLOT_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        const auto output = program.readAllStandardOutput().toStdString();
        const auto error = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << error;
        EXPECT_EQ(program.exitCode(), 1) << error;
        EXPECT_EQ(error, c.said);
        EXPECT_EQ(output, "");
    }
}

// A command the running copy does not carry out ends with status 1 and says why, from a shell
// without the display (DISPLAY unset, or naming no server) as from any: a focus session with
// nothing in front to work on or with one running already, none to stop, no note with nothing in
// front. With a window in front they are carried out.
TEST(ProgramDesktopTests, ACommandTheRunningCopyDoesNotCarryOutSaysWhy) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    auto unset = program.environment();
    unset.remove(QStringLiteral("DISPLAY"));
    auto noServer = program.environment();
    noServer.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    StoreReader store(program.storeFile());
    const auto sessions = [&] {
        return store.value(QStringLiteral("SELECT count(*) FROM JournalEntry WHERE kindRaw = 'focus'")).toInt();
    };
    struct Case {
        QStringList arguments;
        const QProcessEnvironment* environment;
        std::string said;
    };
    const std::string noTask = "quenlot: No focus session was started: open what you want to work on first\n";
    const Case nothingInFront[] = {
        {{QStringLiteral("start-focus"), QStringLiteral("25")}, &unset, noTask},
        {{QStringLiteral("start-focus")}, &noServer, noTask},
        {{QStringLiteral("stop-focus")}, &unset, "quenlot: No focus session was stopped: none is running\n"},
        {{QStringLiteral("where-was-i")}, &noServer,
         "quenlot: No note was asked for: no window Quenlot follows is in front\n"},
    };
    for (const auto& c : nothingInFront) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const auto ran = program.run(c.arguments, *c.environment);
        ASSERT_TRUE(ran.finished) << program.report(ran);
        EXPECT_EQ(ran.exitCode, 1) << program.report(ran);
        EXPECT_EQ(ran.error.toStdString(), c.said) << program.report(ran);
        EXPECT_EQ(ran.output, "") << program.report(ran);
    }
    EXPECT_EQ(sessions(), 0) << store.error().toStdString();

    // A window in front: started once the program has taken it as the task, and not twice.
    TestWindow window(desktop);
    ASSERT_TRUE(window.activate());
    CommandResult started;
    ASSERT_TRUE(waitUntil([&] {
        started = program.run({QStringLiteral("start-focus"), QStringLiteral("25")}, unset);
        return started.exitCode != 1 || started.error != noTask.c_str();
    })) << program.report(started);
    EXPECT_EQ(started.exitCode, 0) << program.report(started);
    EXPECT_EQ(started.output + started.error, "") << program.report(started);
    EXPECT_EQ(sessions(), 1) << store.error().toStdString();
    const auto again = program.run({QStringLiteral("start-focus"), QStringLiteral("50")}, noServer);
    EXPECT_EQ(again.exitCode, 1) << program.report(again);
    EXPECT_EQ(again.error.toStdString(), "quenlot: No focus session was started: one is running already\n")
        << program.report(again);
    EXPECT_EQ(sessions(), 1) << store.error().toStdString();
    const auto stopped = program.run({QStringLiteral("stop-focus")}, unset);
    EXPECT_EQ(stopped.exitCode, 0) << program.report(stopped);
    EXPECT_EQ(stopped.output + stopped.error, "") << program.report(stopped);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
