// The settings file as users' machines have it: linked by a dotfile manager (to a named pipe, or
// into a folder that cannot be written), grown to many entries, or in a folder that cannot be
// made. The real program starts, answers, keeps what it reads and ends on SIGTERM; watched from
// outside (its answers, its log, its folder).
#include "journey/Journey.h"

#include "platform/testing/UnwritableFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;
namespace fs = std::filesystem;

std::vector<std::string> asideFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("defaults.json.corrupt-")) found.push_back(name);
    }
    return found;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A link to a named pipe where the settings file should be: the start is not held by it, the
// program answers a command, sets the link aside, and SIGTERM ends it cleanly.
TEST(SettingsFileJourney, ALinkToANamedPipeHoldsNeitherTheStartNorTheEnd) {
    ProgramOptions options;
    options.onboardingCompleted = false;
    Program program(options);
    const auto dotfiles = program.configFolder().parent_path().parent_path() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(program.configFolder());
    ASSERT_EQ(::mkfifo((dotfiles / "quenlot.json").c_str(), 0600), 0);
    fs::create_symlink(dotfiles / "quenlot.json", program.configFolder() / "defaults.json");

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("call the bank")});
    ASSERT_TRUE(parked.finished) << "the program does not answer: " << program.report(parked);
    EXPECT_EQ(parked.exitCode, 0) << program.report(parked);
    EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);
    EXPECT_TRUE(program.log().contains("Préférences illisibles, mises de côté sous defaults.json.corrupt-"))
        << program.log().toStdString();
    // The link itself was set aside; the pipe it named is left alone.
    const auto aside = asideFiles(program.configFolder());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_symlink(program.configFolder() / aside[0]));
    EXPECT_EQ(fs::status(dotfiles / "quenlot.json").type(), fs::file_type::fifo);

    ::kill(static_cast<pid_t>(program.pid()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return !program.isRunning(); })) << "SIGTERM did not end it";
    EXPECT_TRUE(program.stop()) << "exit status " << program.exitCode() << "\n" << program.log().toStdString();
}

// A file of 62,500 small entries (about 3 MB, within what is read): a setting switched from the
// command line is written back so that the next start reads it, with every other setting, and
// the welcome tour does not run again.
TEST(SettingsFileJourney, ASettingSwitchedAmongManyEntriesIsThereAtTheNextStart) {
    ProgramOptions options;
    options.onboardingCompleted = false;
    Program program(options);
    fs::create_directories(program.configFolder());
    {
        std::string text = R"({"version":1,"values":{"hasCompletedOnboarding":{"type":"boolean","value":true},)";
        for (int i = 0; i < 62'500; ++i) {
            const auto n = std::to_string(100'000 + i);
            text += "\"recent." + n + R"(":{"type":"string","value":"x)" + n + "\"},";
        }
        text += R"("whatsNewLastSeenVersion":{"type":"string","value":")" QUENLOT_VERSION R"("}}})";
        std::ofstream(program.configFolder() / "defaults.json") << text;
    }

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto switched = program.run({QStringLiteral("focus-filter"), QStringLiteral("on")}, 60000);
    ASSERT_TRUE(switched.finished) << "the program does not answer: " << program.report(switched);
    ASSERT_EQ(switched.exitCode, 0) << program.report(switched);
    ASSERT_TRUE(program.stop()) << program.log().toStdString();

    const auto before = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto parked = program.run({QStringLiteral("park"), QStringLiteral("call the bank")});
    ASSERT_TRUE(parked.finished) << program.report(parked);
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().mid(before).contains("Préférences illisibles")) << program.log().toStdString();
    EXPECT_TRUE(asideFiles(program.configFolder()).empty());
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), platform::DefaultsValue(true));
    EXPECT_EQ(program.defaultsValue("hasCompletedOnboarding"), platform::DefaultsValue(true));
    EXPECT_EQ(program.defaultsValue("recent.162499"), platform::DefaultsValue("x162499"));
}

// A settings folder that is a link to a folder not yet made (dotfiles set up before the first
// start): the switch asked from the command line is saved, in the folder the link names, made
// for it, and the link stays.
TEST(SettingsFileJourney, ASettingsFolderLinkedToAFolderNotYetMadeIsSavedThere) {
    ProgramOptions options;
    options.onboardingCompleted = false;
    Program program(options);
    const auto dotfiles = program.configFolder().parent_path().parent_path() / "dotfiles";
    fs::remove_all(program.configFolder());
    fs::create_directories(program.configFolder().parent_path());
    fs::create_directory_symlink(dotfiles / "quenlot", program.configFolder());

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto switched = program.run({QStringLiteral("focus-filter"), QStringLiteral("on")});
    ASSERT_TRUE(switched.finished) << "the program does not answer: " << program.report(switched);
    EXPECT_EQ(switched.exitCode, 0) << program.report(switched);
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Écriture des préférences impossible")) << program.log().toStdString();
    EXPECT_TRUE(fs::is_symlink(program.configFolder()));
    EXPECT_TRUE(fs::is_regular_file(dotfiles / "quenlot" / "defaults.json"));
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), platform::DefaultsValue(true));
    EXPECT_TRUE(program.defaultsValue("firstLaunchDate").has_value());
}

// Settings that cannot be read, here a link loop at the folder or at the file (a folder's or a
// file's mode does the same to a user, though not to root): the program starts and says once
// what it could not read and why it runs on the defaults, a switch asked from the command line
// says it was not saved and why, and a thought is parked. Once the link is mended, nothing of
// the session is written over the user's file, and no copy of it is made.
TEST(SettingsFileJourney, SettingsThatCannotBeReadAreLeftAsTheyWere) {
    struct Case {
        std::string what;
        std::function<fs::path(const fs::path& folder, const fs::path& kept)> block; // gives what is unreadable
        std::function<void(const fs::path& folder, const fs::path& kept)> mend;
    };
    const auto loop = [](const fs::path& a, const fs::path& b) {
        fs::create_symlink(b, a);
        fs::create_symlink(a, b);
    };
    const Case cases[] = {
        {"folder",
         [&](const fs::path& folder, const fs::path& kept) {
             fs::rename(folder, kept);
             loop(folder, folder.parent_path() / "loop");
             return folder;
         },
         [](const fs::path& folder, const fs::path& kept) {
             fs::remove(folder);
             fs::remove(folder.parent_path() / "loop");
             fs::rename(kept, folder);
         }},
        {"file",
         [&](const fs::path& folder, const fs::path& kept) {
             fs::rename(folder, kept);
             fs::create_directory(folder);
             loop(folder / "defaults.json", folder / "loop");
             return folder / "defaults.json";
         },
         [](const fs::path& folder, const fs::path& kept) {
             fs::remove_all(folder);
             fs::rename(kept, folder);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program program;
        const auto folder = program.configFolder();
        const auto kept = folder.parent_path() / "kept";
        const auto file = readFile(folder / "defaults.json");
        const auto unreadable = c.block(folder, kept);
        const std::string reason = std::system_category().message(ELOOP);

        ASSERT_TRUE(program.start()) << program.log().toStdString();
        const auto switched = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
        ASSERT_TRUE(switched.finished) << "the program does not answer: " << program.report(switched);
        EXPECT_EQ(switched.exitCode, 1) << program.report(switched);
        EXPECT_EQ(switched.error.toStdString(), "quenlot: Not saved: Quenlot can\u2019t write its settings file (the settings " +
                                                    c.what + " could not be read at start: " + reason + ").\n")
            << program.report(switched);
        const auto parked = program.run({QStringLiteral("park"), QStringLiteral("call the bank")});
        EXPECT_EQ(parked.output, "Parked for later.\n") << program.report(parked);

        // The user mends the link: the session's settings still go nowhere.
        c.mend(folder, kept);
        const auto again = program.run({QStringLiteral("focus-filter"), QStringLiteral("on")});
        EXPECT_EQ(again.exitCode, 1) << program.report(again);
        ASSERT_TRUE(program.stop()) << program.log().toStdString();
        const auto told = "quenlot: cannot read the settings " + c.what + " " + unreadable.string() + " (" + reason +
                          "): this session runs on the default settings and writes nothing there\n";
        EXPECT_EQ(program.log().count(QByteArray::fromStdString(told)), 1) << program.log().toStdString();
        const auto logged = (c.what == "folder" ? "Dossier" : "Fichier") + std::string(" des préférences illisible (") + reason + ")";
        EXPECT_EQ(program.log().count(QByteArray::fromStdString(logged)), 1) << program.log().toStdString();
        EXPECT_EQ(readFile(folder / "defaults.json"), file);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"defaults.json"});
    }
}

// A settings folder that cannot be made (a file stands where it should be, which stops root
// too): the switch asked from the command line, at the first launch as at a second, says that
// it was not saved and why, and fails; the program goes on running, and ends with status 1.
TEST(SettingsFileJourney, ASwitchThatCannotBeSavedSaysSo) {
    ProgramOptions options;
    options.arguments = {QStringLiteral("focus-filter"), QStringLiteral("on")};
    Program program(options);
    fs::remove_all(program.configFolder());
    std::ofstream(program.configFolder()) << "in the way";
    const QByteArray notSaved = "quenlot: Not saved: Quenlot can\u2019t write its settings file (";

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog(notSaved)) << program.log().toStdString();
    EXPECT_EQ(program.output(), "");
    const auto second = program.run({QStringLiteral("focus-filter"), QStringLiteral("off")});
    ASSERT_TRUE(second.finished) << "the program does not answer: " << program.report(second);
    EXPECT_EQ(second.exitCode, 1) << program.report(second);
    EXPECT_TRUE(second.error.startsWith(notSaved) && second.error.endsWith(").\n")) << program.report(second);
    EXPECT_EQ(second.output, "") << program.report(second);
    EXPECT_EQ(readFile(program.configFolder()), "in the way");
    EXPECT_TRUE(program.isRunning());
    // The first launch's own command was not saved: its status, given at its end, says so.
    program.stop();
    EXPECT_EQ(program.exitCode(), 1) << program.log().toStdString();
}

// The focus filter's switch as the running program goes by it, asked over the bus.
std::optional<bool> remindsWhenDrifting() {
    auto call = QDBusMessage::createMethodCall(QStringLiteral("com.quenlot.app"), QStringLiteral("/com/quenlot/app/FocusFilter"),
                                               QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("com.quenlot.app.FocusFilter") << QStringLiteral("RemindsWhenDrifting");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// A switch told "not saved" is not saved later either. The first launch switches the filter on
// while the settings folder cannot be written; the folder can be written again before the
// program writes a setting of its own (the day plan's, offered some seconds after the start to
// a user at the computer). The program never goes by the switch, the file never holds it, and
// the next start has it off.
TEST(SettingsFileJourney, ASwitchToldNotSavedIsNotSavedByALaterWrite) {
    ProgramOptions options;
    options.arguments = {QStringLiteral("focus-filter"), QStringLiteral("on")};
    Program program(options);
    auto readOnly = std::make_unique<platform::testing::UnwritableFolder>(program.configFolder());
    if (!readOnly->holds()) GTEST_SKIP() << "no folder here stops this process making files";
    // The user at the computer: a program that finds the desktop idle offers no day plan.
    int moves = 0;
    const auto movePointer = [&] {
        const auto at = QString::number(3 + moves++ % 2);
        return xdotool({QStringLiteral("mousemove"), at, at});
    };
    ASSERT_TRUE(movePointer());

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog("quenlot: Not saved: Quenlot can\u2019t write its settings file (")) << program.log().toStdString();
    readOnly.reset();
    EXPECT_EQ(remindsWhenDrifting(), false);
    QElapsedTimer sinceMove;
    sinceMove.start();
    EXPECT_TRUE(waitUntil(
        [&] {
            if (sinceMove.hasExpired(1000) && movePointer()) sinceMove.restart();
            return program.defaultsValue("lastDayPlan").has_value();
        },
        90000))
        << program.log().toStdString();
    program.stop();
    EXPECT_EQ(program.exitCode(), 1) << program.log().toStdString();
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), std::nullopt);

    QProcess again;
    again.setProcessEnvironment(program.environment());
    again.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(again.waitForStarted(20000));
    ASSERT_TRUE(waitUntil([&] { return busNameOwnerPid() == again.processId() || again.state() == QProcess::NotRunning; }))
        << again.readAllStandardError().toStdString();
    EXPECT_EQ(remindsWhenDrifting(), false);
    ::kill(static_cast<pid_t>(again.processId()), SIGINT);
    EXPECT_TRUE(waitUntil([&] { return again.state() == QProcess::NotRunning || again.waitForFinished(10); }));
}

// The settings file linked into a folder that cannot be written (a read-only dotfile store):
// switches from the command line are done, and the last one is there at the next start, in
// the program's own file that took the link's place, as the log says once. The file linked to
// is left as it was.
TEST(SettingsFileJourney, ASettingLinkedIntoAReadOnlyFolderSurvivesARestart) {
    Program program;
    const auto dotfiles = program.configFolder().parent_path().parent_path() / "dotfiles";
    const auto path = program.configFolder() / "defaults.json";
    fs::create_directories(dotfiles);
    fs::rename(path, dotfiles / "quenlot.json");
    fs::create_symlink(dotfiles / "quenlot.json", path);
    const auto linked = readFile(dotfiles / "quenlot.json");
    const platform::testing::UnwritableFolder readOnly(dotfiles);
    if (!readOnly.holds()) GTEST_SKIP() << "no folder here stops this process making files";
    const QByteArray replaced = "Écriture impossible à travers le lien des préférences, le lien est remplacé par le fichier";

    ASSERT_TRUE(program.start()) << program.log().toStdString();
    for (const auto* value : {"on", "off", "on"}) {
        const auto switched = program.run({QStringLiteral("focus-filter"), QString::fromLatin1(value)});
        ASSERT_TRUE(switched.finished) << "the program does not answer: " << program.report(switched);
        EXPECT_EQ(switched.exitCode, 0) << program.report(switched);
    }
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_EQ(program.log().count(replaced), 1) << program.log().toStdString();
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readFile(dotfiles / "quenlot.json"), linked);

    const auto before = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().mid(before).contains("Préférences")) << program.log().toStdString();
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), platform::DefaultsValue(true));
    EXPECT_EQ(program.defaultsValue("hasCompletedOnboarding"), platform::DefaultsValue(true));
}

} // namespace
