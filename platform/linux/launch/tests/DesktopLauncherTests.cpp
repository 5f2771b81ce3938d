// Real launches of a desktop entry that this test owns, from a throw-away XDG_DATA_HOME: the
// entry runs a small script that writes the arguments it got into a file of its own.
#include "platform/linux/DesktopLauncher.h"

#include "platform/Clock.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The launcher's answer, kept where the test reads it; shared, so that an answer that comes only
// as the launcher goes (it abandons its calls) writes into nothing that has gone.
template <class T>
using Answer = std::shared_ptr<std::optional<T>>;
template <class T>
Task<> keep(Task<T> task, Answer<T> into) {
    *into = co_await std::move(task);
}
template <class T>
Answer<T> asked(Task<T> task) {
    auto answer = std::make_shared<std::optional<T>>();
    detach(keep(std::move(task), answer));
    return answer;
}

// The launcher answers every call within its deadline, "no answer" at the latest: a test waits for
// that answer, however slow a loaded machine makes the launch, rather than giving up before it.
constexpr Duration launcherDeadline = 30;
constexpr int answerWaitMs = 2 * 1000 * int(launcherDeadline) + 10000;  // two calls queued at most

class DesktopLauncherTest : public ::testing::Test {
protected:
    static inline fs::path root;

    // Before anything asks GIO: it reads the data folders once per process.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "quenlot-launch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "data" / "applications");
        fs::create_directories(root / "runs");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("QUENLOT_TEST_RUNS", (root / "runs").c_str(), 1);

        // Each run writes its arguments, NUL-separated, then renames the file into place so the
        // test never reads half of it.
        const auto script = root / "record-arguments";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QUENLOT_TEST_RUNS/.$$\" && "
                                 "mv \"$QUENLOT_TEST_RUNS/.$$\" \"$QUENLOT_TEST_RUNS/run-$$\"\n";
        fs::permissions(script, fs::perms::owner_all);
        const auto applications = root / "data" / "applications";
        std::ofstream(applications / "org.quenlot.TestRecorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string() << " %F\n";
        std::ofstream(applications / "org.quenlot.TestBrowser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << script.string() << " %u\n";
        std::ofstream(applications / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/https=org.quenlot.TestBrowser.desktop\n";
        // Named pipes where entries would be, there before GIO first lists the folder: opening one
        // for reading waits for a writer.
        for (const char* name : {"org.quenlot.Piped.desktop", "org.quenlot.Swapped.desktop"}) {
            ASSERT_EQ(::mkfifo((applications / name).c_str(), 0600), 0);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(root / "runs")) fs::remove(entry.path());
    }

    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    SystemClock clock;
    QtScheduler scheduler{clock};
    DesktopLauncher launcher{scheduler, Logger("test", "Restore", LogConfiguration{LogLevel::debug, false, sink}),
                             launcherDeadline};

    static std::vector<fs::path> runs() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root / "runs")) {
            if (entry.path().filename().string().starts_with("run-")) found.push_back(entry.path());
        }
        return found;
    }
    static std::vector<std::string> argumentsOf(const fs::path& run) {
        std::ifstream file(run, std::ios::binary);
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(file, argument, '\0')) arguments.push_back(argument);
        return arguments;
    }

    LaunchResult open(std::vector<std::string> urls, std::string id = "org.quenlot.TestRecorder") {
        const auto result = asked(launcher.open(std::move(urls), std::move(id), false));
        EXPECT_TRUE(testing::waitUntil([&] { return result->has_value(); }, answerWaitMs));
        return result->value_or(LaunchResult{});
    }
};

TEST_F(DesktopLauncherTest, AFileWithSpacesAndASemicolonArrivesAsOneIntactArgument) {
    const auto document = root / "it's my; notes $(id).txt";
    std::ofstream(document) << "x";
    const auto result = open({"file://" + root.string() + "/it's%20my;%20notes%20$(id).txt"});
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_TRUE(testing::waitUntil([] { return !runs().empty(); }));
    EXPECT_EQ(argumentsOf(runs().front()), std::vector<std::string>{document.string()});
}

TEST_F(DesktopLauncherTest, LaunchingStartsTheEntryWithoutArgumentsAndAnUnknownIdIsNotFound) {
    const auto started = asked(launcher.launch("org.quenlot.TestRecorder.desktop", true));
    const auto unknown = asked(launcher.launch("org.quenlot.NoSuchThing", true));
    ASSERT_TRUE(testing::waitUntil([&] { return *started && *unknown; }, answerWaitMs));
    EXPECT_TRUE((*started)->ok()) << (*started)->error;
    EXPECT_EQ((*unknown)->status, LaunchResult::Status::notFound);
    ASSERT_TRUE(testing::waitUntil([] { return !runs().empty(); }));
    EXPECT_EQ(argumentsOf(runs().front()), std::vector<std::string>{});
}

// Once the workspace has read the entries, it says where each is: that entry is launched, an id
// it has none for is not found (GIO's own search would open the pipe of that name and wait on it
// for good), and one that was made a pipe since it was read is not found either.
TEST_F(DesktopLauncherTest, TheWorkspacesEntriesAreLaunchedAndAPipeIsNone) {
    const auto applications = root / "data" / "applications";
    const std::map<std::string, fs::path> entries{
        {"org.quenlot.TestRecorder", applications / "org.quenlot.TestRecorder.desktop"},
        {"org.quenlot.Swapped", applications / "org.quenlot.Swapped.desktop"},
    };
    launcher.setEntryFiles([entries](const std::string& id) {
        const auto it = entries.find(id);
        return DesktopLauncher::EntryFile{true, it == entries.end() ? std::nullopt : std::optional(it->second)};
    });
    const auto started = asked(launcher.launch("org.quenlot.TestRecorder.desktop", true));
    const auto piped = asked(launcher.launch("org.quenlot.Piped", true));
    const auto swapped = asked(launcher.open({}, "org.quenlot.Swapped", true));
    ASSERT_TRUE(testing::waitUntil([&] { return *started && *piped && *swapped; }, answerWaitMs));
    EXPECT_TRUE((*started)->ok()) << (*started)->error;
    EXPECT_EQ((*piped)->status, LaunchResult::Status::notFound) << (*piped)->error;
    EXPECT_EQ((*swapped)->status, LaunchResult::Status::notFound) << (*swapped)->error;
    ASSERT_TRUE(testing::waitUntil([] { return !runs().empty(); }));
    EXPECT_EQ(argumentsOf(runs().front()), std::vector<std::string>{});
}

TEST_F(DesktopLauncherTest, RefusedAddressesStartNothingAndAreLogged) {
    std::ofstream(root / "kept.txt") << "x";
    const std::vector<std::vector<std::string>> refused{
        {"javascript:alert(1)"},
        {"smb://server/share/report.txt"},
        {"file://" + root.string() + "/missing.txt"},
        // One bad address refuses the whole request.
        {"file://" + root.string() + "/kept.txt", "file://" + root.string() + "/missing.txt"},
    };
    for (const auto& urls : refused) {
        const auto result = open(urls);
        EXPECT_EQ(result.status, LaunchResult::Status::failed) << urls.front();
    }
    const auto page = asked(launcher.openURL("javascript:alert(1)"));
    ASSERT_TRUE(testing::waitUntil([&] { return page->has_value(); }, answerWaitMs));
    EXPECT_FALSE(**page);

    // Launches run one after another, so once this one has run, any refused one would have too.
    ASSERT_TRUE(open({"file://" + root.string() + "/kept.txt"}).ok());
    ASSERT_TRUE(testing::waitUntil([] { return !runs().empty(); }));
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(argumentsOf(runs().front()), std::vector<std::string>{(root / "kept.txt").string()});

    std::vector<std::string> lines;
    for (const auto& entry : sink->entries()) lines.push_back(entry.message);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Ouverture refusée (schéma non permis) : <private>",
                         "Ouverture refusée (schéma non permis) : <private>",
                         "Ouverture refusée (pas un fichier ordinaire existant) : <private>",
                         "Ouverture refusée (pas un fichier ordinaire existant) : <private>",
                         "Ouverture refusée (schéma non permis) : <private>",
                     }));
}

TEST_F(DesktopLauncherTest, AWebPageGoesToTheDefaultHandlerOfItsScheme) {
    const auto opened = asked(launcher.openURL("https://example.com/a;b?q=1&r=2"));
    const auto unhandled = asked(launcher.openURL("mailto:ana@example.com"));
    ASSERT_TRUE(testing::waitUntil([&] { return *opened && *unhandled; }, answerWaitMs));
    EXPECT_TRUE(**opened);
    EXPECT_FALSE(**unhandled);  // allowed, but nobody handles mail here
    ASSERT_TRUE(testing::waitUntil([] { return !runs().empty(); }));
    EXPECT_EQ(argumentsOf(runs().front()), std::vector<std::string>{"https://example.com/a;b?q=1&r=2"});
}

} // namespace
} // namespace platform
