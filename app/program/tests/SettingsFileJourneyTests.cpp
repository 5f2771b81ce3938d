// The settings file as users' machines have it: linked by a dotfile manager (here to a named
// pipe), or grown to many entries. The real program starts, answers, keeps what it reads and
// ends on SIGTERM; watched from outside (its answers, its log, its folder).
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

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
    ASSERT_TRUE(parked.finished) << "the program does not answer: " << program.log().toStdString();
    EXPECT_EQ(parked.exitCode, 0) << parked.error.toStdString();
    EXPECT_EQ(parked.output, "Parked for later.\n");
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
    ASSERT_TRUE(switched.finished) << "the program does not answer";
    ASSERT_EQ(switched.exitCode, 0) << switched.error.toStdString();
    ASSERT_TRUE(program.stop()) << program.log().toStdString();

    const auto before = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(program.run({QStringLiteral("park"), QStringLiteral("call the bank")}).finished);
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().mid(before).contains("Préférences illisibles")) << program.log().toStdString();
    EXPECT_TRUE(asideFiles(program.configFolder()).empty());
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), platform::DefaultsValue(true));
    EXPECT_EQ(program.defaultsValue("hasCompletedOnboarding"), platform::DefaultsValue(true));
    EXPECT_EQ(program.defaultsValue("recent.162499"), platform::DefaultsValue("x162499"));
}

} // namespace
