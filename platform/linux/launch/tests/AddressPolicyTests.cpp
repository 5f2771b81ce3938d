#include "AddressPolicy.h"
#include "platform/linux/DesktopLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace platform::launching {
namespace {

namespace fs = std::filesystem;

// A throw-away folder with a regular file whose name needs escaping, a folder, a link to the
// file and a named pipe.
struct Files : ::testing::Test {
    fs::path root;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlot-address-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::ofstream(root / "my notes; final.txt") << "x";
        std::ofstream(root / "caf\xc3\xa9 100%.txt") << "x";
        fs::create_directory(root / "folder");
        fs::create_symlink(root / "my notes; final.txt", root / "link.txt");
        ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string url(const std::string& escapedName) const { return "file://" + root.string() + "/" + escapedName; }
};

TEST_F(Files, DocumentsAreExistingRegularFilesOfThisMachineOrWebPages) {
    const std::string notes = "file://" + root.string() + "/my%20notes%3B%20final.txt";
    struct Case {
        std::string address;
        Verdict expected;
    };
    const std::vector<Case> cases{
        {url("my%20notes;%20final.txt"), Allowed{notes}},
        {url("my%20notes%3B%20final.txt"), Allowed{notes}},
        {"file://localhost" + root.string() + "/my%20notes%3B%20final.txt", Allowed{notes}},
        // The query and fragment never reach the application: the URL is rebuilt from the path.
        {url("my%20notes%3B%20final.txt?x=1#top"), Allowed{notes}},
        {url("caf%C3%A9%20100%25.txt"), Allowed{url("caf%C3%A9%20100%25.txt")}},
        {url("link.txt"), Allowed{url("link.txt")}},
        {url("folder"), Refused{LaunchLogText::notARegularFile}},
        {url("pipe"), Refused{LaunchLogText::notARegularFile}},
        {url("missing.txt"), Refused{LaunchLogText::notARegularFile}},
        {url("my%20notes%3B%20final.txt%00.png"), Refused{LaunchLogText::notARegularFile}},
        {"file:relative.txt", Refused{LaunchLogText::notARegularFile}},
        {"file://server" + root.string() + "/my%20notes%3B%20final.txt", Refused{LaunchLogText::notALocalFile}},
        {"https://example.com/a?b=c#d", Allowed{"https://example.com/a?b=c#d"}},
        {"HTTP://example.com/", Allowed{"HTTP://example.com/"}},
        {"http:///path-only", Refused{LaunchLogText::missingHost}},
        {"javascript:alert(1)", Refused{LaunchLogText::schemeNotAllowed}},
        {"smb://server/share/report.txt", Refused{LaunchLogText::schemeNotAllowed}},
        {"mailto:ana@example.com", Refused{LaunchLogText::schemeNotAllowed}},
        {"data:text/html,hi", Refused{LaunchLogText::schemeNotAllowed}},
        {"/absolute/path/without/scheme.txt", Refused{LaunchLogText::unreadableAddress}},
        {"file:///with space.txt", Refused{LaunchLogText::unreadableAddress}},
    };
    for (const auto& c : cases) EXPECT_EQ(checkDocument(c.address), c.expected) << c.address;
}

TEST_F(Files, FoldersAreExistingFoldersOfThisMachine) {
    struct Case {
        std::string address;
        Verdict expected;
    };
    const std::vector<Case> cases{
        {url("folder"), Allowed{url("folder")}},
        {url("folder?x=1#top"), Allowed{url("folder")}},
        {"file://localhost" + root.string() + "/folder", Allowed{url("folder")}},
        {url("my%20notes%3B%20final.txt"), Refused{LaunchLogText::notAFolder}},
        {url("missing"), Refused{LaunchLogText::notAFolder}},
        {url("folder%00x"), Refused{LaunchLogText::notAFolder}},
        {"file://server" + root.string() + "/folder", Refused{LaunchLogText::notALocalFile}},
        {"https://example.com/", Refused{LaunchLogText::schemeNotAllowed}},
    };
    for (const auto& c : cases) EXPECT_EQ(checkFolder(c.address), c.expected) << c.address;
    EXPECT_TRUE(isFileAddress(url("folder")));
    EXPECT_TRUE(isFileAddress("FILE:///tmp"));
    EXPECT_FALSE(isFileAddress("https://example.com/"));
}

TEST(AddressPolicy, PagesAreWebAndMailAddressesAndTheProgramsSettingsPages) {
    // The other platform's settings addresses can never open here, so none is allowed.
    EXPECT_TRUE(DesktopLauncher::programSettingsPages().empty());
    const std::string accessibility = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    const std::set<std::string> settings{accessibility};
    struct Case {
        std::string address;
        Verdict expected;
    };
    const std::vector<Case> cases{
        {"https://example.com/", Allowed{"https://example.com/"}},
        {"mailto:ana@example.com?subject=Hi", Allowed{"mailto:ana@example.com?subject=Hi"}},
        {accessibility, Allowed{accessibility}},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Other",
         Refused{LaunchLogText::schemeNotAllowed}},
        {"mailto:", Refused{LaunchLogText::unreadableAddress}},
        {"file:///etc/hostname", Refused{LaunchLogText::schemeNotAllowed}},
        {"javascript:alert(1)", Refused{LaunchLogText::schemeNotAllowed}},
        {"smb://server/share", Refused{LaunchLogText::schemeNotAllowed}},
        {"https://", Refused{LaunchLogText::missingHost}},
    };
    for (const auto& c : cases) EXPECT_EQ(checkPage(c.address, settings), c.expected) << c.address;
}

} // namespace
} // namespace platform::launching
