#include "DocumentHints.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>

namespace platform::atspi {
namespace {

namespace fs = std::filesystem;

// A folder of real files, removed afterwards.
class Files : public ::testing::Test {
protected:
    Files() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("quenlot-hints-" + std::to_string(random()));
        fs::create_directories(root_ / "docs" / "sub");
        fs::create_directories(root_ / "home" / "notes");
    }
    ~Files() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path make(const fs::path& relative) {
        auto path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }

    const fs::path& root() const { return root_; }
    fs::path home() const { return root_ / "home"; }

private:
    fs::path root_;
};

using TitlePaths = Files;

TEST_F(TitlePaths, FindTheFileATitleNamesInFullOrByNameAndFolder) {
    const auto plain = make("docs/notes.txt");
    const auto spaced = make("docs/my notes - draft (2).txt");
    const auto inHome = make("home/notes/today.md");
    const auto report = make("docs/sub/report.txt");
    const std::string r = root().string();

    struct Case {
        std::string title;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases{
        {r + "/docs/notes.txt - Mousepad", plain},
        {"*" + r + "/docs/notes.txt - Mousepad", plain},           // the edited mark
        {r + "/docs/my notes - draft (2).txt - Mousepad", spaced}, // dashes and brackets inside the name
        {"Editing " + r + "/docs/notes.txt", plain},
        {"~/notes/today.md — Editor", inHome},
        {"report.txt (" + r + "/docs/sub) - gedit", report},
        {"*report.txt (" + r + "/docs/sub) - gedit", report},
        {"today.md (~/notes) - gedit", inHome},
        {"user@host: " + r + "/docs", std::nullopt}, // a folder is no document
        {r + "/docs/missing.txt - Mousepad", std::nullopt},
        {"a/b testing - Notes", std::nullopt},
        {"notes.txt - Mousepad", std::nullopt}, // a bare name is for the recent list
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(documentPathInTitle(c.title, home()), c.expected) << c.title;
    }
}

TEST_F(TitlePaths, ALongTitleCostsABoundedNumberOfLookUps) {
    std::string title;
    for (int i = 0; i < 500; ++i) title += " /x/y z";
    int lookUps = 0;
    EXPECT_EQ(documentPathInTitle(title, home(),
                                  [&](const fs::path&) {
                                      ++lookUps;
                                      return false;
                                  }),
              std::nullopt);
    EXPECT_LE(lookUps, 64);
}

std::string bookmark(const std::string& href, const std::string& modified) {
    return "<bookmark href=\"" + href + "\" added=\"2024-01-01T08:00:00Z\" modified=\"" + modified +
           "\" visited=\"2024-01-01T08:00:00Z\"><info><metadata owner=\"http://freedesktop.org\">"
           "<mime:mime-type type=\"text/plain\"/></metadata></info></bookmark>\n";
}

std::string xbel(const std::string& bookmarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           bookmarks + "</xbel>\n";
}

std::string fileHref(const fs::path& path) { return "file://" + path.string(); }

using RecentFiles = Files;

TEST_F(RecentFiles, TheNewestExistingFileWhoseNameTheTitleShowsWins) {
    const auto older = make("docs/report.txt");
    const auto newer = make("docs/sub/report.txt");
    const auto other = make("docs/my-report.txt");
    const auto gone = root() / "docs/old/report.txt"; // listed, since deleted
    const auto files = parseRecentlyUsed(xbel(
        bookmark(fileHref(older), "2024-03-01T10:00:00Z") + bookmark(fileHref(gone), "2024-05-01T10:00:00.5Z") +
        bookmark(fileHref(newer), "2024-04-01T10:00:00.123456Z") + bookmark(fileHref(other), "2024-06-01T10:00:00Z") +
        bookmark("https://example.com/report.txt", "2024-07-01T10:00:00Z")));
    ASSERT_EQ(files.size(), 4u) << "only local files are kept";
    EXPECT_EQ(files[1].fileName, "report.txt");

    EXPECT_EQ(newestRecentFileInTitle("report.txt - Mousepad", files), newer);
    EXPECT_EQ(newestRecentFileInTitle("*report.txt (~/docs) - gedit", files), newer);
    EXPECT_EQ(newestRecentFileInTitle("my-report.txt - Mousepad", files), other) << "a longer name is another file";
    EXPECT_EQ(newestRecentFileInTitle("report.txt.bak - Mousepad", files), std::nullopt);
    EXPECT_EQ(newestRecentFileInTitle("Reports - Files", files), std::nullopt);
}

TEST_F(RecentFiles, EscapedNamesAreDecodedAndABrokenListKeepsWhatCameBeforeTheFault) {
    const auto spaced = make("docs/été notes.txt");
    const std::string text =
        xbel(bookmark("file://" + root().string() + "/docs/%C3%A9t%C3%A9%20notes.txt", "2024-03-01T10:00:00Z"));
    const auto broken = text.substr(0, text.find("</xbel>")) + "<bookmark href=";
    const auto files = parseRecentlyUsed(broken);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, spaced);
    EXPECT_EQ(newestRecentFileInTitle("été notes.txt - Mousepad", files), spaced);
}

TEST_F(RecentFiles, TheListIsReadAgainWhenItsFileChanges) {
    const auto first = make("docs/first.txt");
    const auto second = make("docs/second.txt");
    const auto list = root() / "recently-used.xbel";
    std::ofstream(list) << xbel(bookmark(fileHref(first), "2024-03-01T10:00:00Z"));
    RecentlyUsed recent(list);
    EXPECT_EQ(recent.fileInTitle("first.txt - Mousepad"), first);
    EXPECT_EQ(recent.fileInTitle("second.txt - Mousepad"), std::nullopt);

    std::ofstream(list) << xbel(bookmark(fileHref(first), "2024-03-01T10:00:00Z") +
                                bookmark(fileHref(second), "2024-03-02T10:00:00Z"));
    fs::last_write_time(list, fs::last_write_time(list) + std::chrono::seconds(2));
    EXPECT_EQ(recent.fileInTitle("second.txt - Mousepad"), second);

    fs::remove(list);
    EXPECT_EQ(recent.fileInTitle("first.txt - Mousepad"), std::nullopt) << "no list, no guess";
    // A named pipe in its place (opening it would wait for a writer) is no list either.
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    EXPECT_EQ(recent.fileInTitle("first.txt - Mousepad"), std::nullopt);
}

} // namespace
} // namespace platform::atspi
