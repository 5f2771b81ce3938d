#include "sensing/ProjectRoots.h"

#include "WorkspaceTesting.h"

#include "platform/linux/LinuxFileSystem.h"
#include "platform/testing/Wait.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quenlot {
namespace {

namespace fs = std::filesystem;
using testing::runToEnd;

struct ProjectRootsTest : testing::DesktopOnVirtualTime {
    platform::fake::FakeFileSystem& files = desktop.files;  // home: /home/ana
    ProjectRoots roots{files, scheduler, platform::SerialWorker::Mode::inline_};

    std::optional<Url> rootOf(const std::string& documentPath) {
        return runToEnd(scheduler, roots.root(Url::fileUrl(documentPath))).value();
    }
};

TEST_F(ProjectRootsTest, TheNearestCheckoutElseTheNearestManifestBelowTheHomeFolder) {
    struct Case {
        std::string name;
        std::vector<std::string> markers;
        std::string document;
        std::optional<std::string> root;
    };
    const std::vector<Case> cases{
        {"checkout", {"/home/ana/code/app/.git"}, "/home/ana/code/app/src/main.c", "/home/ana/code/app"},
        {"manifest only", {"/home/ana/code/lib/Cargo.toml"}, "/home/ana/code/lib/src/lib.rs", "/home/ana/code/lib"},
        {"a checkout beats a nearer manifest",
         {"/home/ana/mono/.git", "/home/ana/mono/pkg/package.json"}, "/home/ana/mono/pkg/src/a.js", "/home/ana/mono"},
        {"the nearest manifest wins", {"/home/ana/a/package.json", "/home/ana/a/b/go.mod"}, "/home/ana/a/b/c/x.go",
         "/home/ana/a/b"},
        {"the last manifest counts too", {"/home/ana/j/pom.xml"}, "/home/ana/j/Main.java", "/home/ana/j"},
        {"a document in the home folder", {"/home/ana/.git"}, "/home/ana/notes.txt", std::nullopt},
        {"a checkout in the home folder", {"/home/ana/.git"}, "/home/ana/code/x.txt", std::nullopt},
        {"fewer than three components", {"/tmp/.git"}, "/tmp/x.txt", std::nullopt},
        {"folders under / are never examined", {"/srv/.git"}, "/srv/projects/x.txt", std::nullopt},
        {"the root folder", {"/.git"}, "/x.txt", std::nullopt},
        {"dot segments", {"/home/ana/code/app/.git"}, "/home/ana/code/app/src/../doc/./a.md", "/home/ana/code/app"},
        {"spaces and accents", {"/home/ana/My Projects/Café/Gemfile"}, "/home/ana/My Projects/Café/lib/x.rb",
         "/home/ana/My Projects/Café"},
        {"a Debian source package", {"/home/ana/pkg/hello/debian/control", "/home/ana/pkg/hello/src/Cargo.toml"},
         "/home/ana/pkg/hello/src/main.rs", "/home/ana/pkg/hello/src"},
        {"a Debian source package's own folder", {"/home/ana/pkg/hello/debian/control"},
         "/home/ana/pkg/hello/README", "/home/ana/pkg/hello"},
        {"a home folder on a network mount", {"/mnt/nas/ana/proj/.git"}, "/mnt/nas/ana/proj/src/a.c",
         "/mnt/nas/ana/proj"},
    };
    for (const auto& c : cases) {
        platform::fake::FakeFileSystem tree;
        tree.markRemote("/mnt/nas");
        for (const auto& marker : c.markers) tree.addPath(marker);
        ProjectRoots fresh(tree, scheduler, platform::SerialWorker::Mode::inline_);
        const auto found = runToEnd(scheduler, fresh.root(Url::fileUrl(c.document))).value();
        const auto expected = c.root ? std::optional<Url>(Url::fileUrl(*c.root)) : std::nullopt;
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST_F(ProjectRootsTest, AFolderIsWalkedOnceAlsoWhenItHasNoRoot) {
    files.addPath("/home/ana/code/app/.git");
    EXPECT_EQ(rootOf("/home/ana/code/app/src/a.c"), Url::fileUrl("/home/ana/code/app"));
    EXPECT_EQ(rootOf("/home/ana/loose/a.txt"), std::nullopt);
    const auto walked = files.lookups();
    EXPECT_EQ(rootOf("/home/ana/code/app/src/b.c"), Url::fileUrl("/home/ana/code/app"));
    EXPECT_EQ(rootOf("/home/ana/loose/b.txt"), std::nullopt);
    // An answer from memory leaves the memory as it was.
    EXPECT_EQ(rootOf("/home/ana/code/app/src/c.c"), Url::fileUrl("/home/ana/code/app"));
    EXPECT_EQ(files.lookups(), walked);
    // Created after the first look: not seen until the program restarts.
    files.addPath("/home/ana/loose/package.json");
    EXPECT_EQ(rootOf("/home/ana/loose/c.txt"), std::nullopt);
}

TEST_F(ProjectRootsTest, TheProjectOfAContextIsItsDocumentsRoot) {
    files.addPath("/home/ana/code/Downloads/.git");
    ContextInfo context;
    context.bundleID = "org.gnome.gedit";
    context.documentURL = Url::fileUrl("/home/ana/code/Downloads/src/a.c");
    EXPECT_EQ(runToEnd(scheduler, roots.project(context, {"ana"})).value(), "Downloads");
    context.documentURL = Url::parse("https://example.com/a");
    EXPECT_EQ(runToEnd(scheduler, roots.project(context, {"ana"})).value(), std::nullopt);
}

// The real file system over a throw-away tree, with its home folder inside the tree.
class HomeIn final : public platform::FileSystem {
public:
    explicit HomeIn(fs::path home) : home_(std::move(home)) {}
    bool exists(const fs::path& path) const override { return real_.exists(path); }
    bool isLocal(const fs::path& path) const override { return real_.isLocal(path); }
    fs::path homeDirectory() const override { return home_; }

private:
    platform::LinuxFileSystem real_;
    fs::path home_;
};

TEST_F(ProjectRootsTest, OnTheRealFileSystemACheckoutFileCountsAndSpacesAreTestedAsAnyName) {
    std::string pattern = (fs::temp_directory_path() / "quenlot-roots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path home = fs::path(pattern) / "home";
    const auto app = home / "My Code" / "Café; app";
    fs::create_directories(app / "pkg" / "src");
    std::ofstream(app / ".git") << "gitdir: /elsewhere\n";  // a linked checkout's marker is a file
    std::ofstream(app / "pkg" / "package.json") << "{}";
    fs::create_directories(home / "plain" / "src");
    std::ofstream(home / "plain" / "Cargo.toml") << "";
    std::ofstream(home / ".git") << "";

    HomeIn tree(home);
    ProjectRoots real(tree, scheduler, platform::SerialWorker::Mode::inline_);
    auto rootOfReal = [&](const fs::path& document) {
        return runToEnd(scheduler, real.root(Url::fileUrl(document.string()))).value();
    };
    EXPECT_EQ(rootOfReal(app / "pkg" / "src" / "index.js"), Url::fileUrl(app.string()));
    EXPECT_EQ(rootOfReal(home / "plain" / "src" / "main.rs"), Url::fileUrl((home / "plain").string()));
    EXPECT_EQ(rootOfReal(home / "notes.txt"), std::nullopt);
    fs::remove_all(pattern);
}

TEST_F(ProjectRootsTest, AHungLookIsAMissAtTheDeadlineAndIsAskedAgainOnceItEnds) {
    files.addPath("/home/ana/code/app/.git");
    ProjectRoots threaded(files, scheduler, platform::SerialWorker::Mode::thread, 1.0);
    files.hangs.hang();

    std::optional<std::optional<Url>> first;
    platform::detach(testing::into(threaded.root(Url::fileUrl("/home/ana/code/app/a.c")), first));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return files.hangs.waiting() == 1; }));
    scheduler.advance(0.99);
    EXPECT_FALSE(first.has_value());
    scheduler.advance(0.01);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::nullopt);

    // While the first look still hangs, the folder is a miss at once, with no second look.
    std::optional<std::optional<Url>> second;
    platform::detach(testing::into(threaded.root(Url::fileUrl("/home/ana/code/app/b.c")), second));
    scheduler.runUntilIdle();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(files.hangs.waiting(), 1);

    files.hangs.release();
    // The miss was not remembered: once the hung look has ended, the folder is looked at again.
    std::optional<Url> found;
    ASSERT_TRUE(platform::testing::waitUntil([&] {
        std::optional<std::optional<Url>> answer;
        platform::detach(testing::into(threaded.root(Url::fileUrl("/home/ana/code/app/c.c")), answer));
        if (!platform::testing::waitUntil([&] { return answer.has_value(); })) return false;
        found = *answer;
        return found.has_value();
    }));
    EXPECT_EQ(found, Url::fileUrl("/home/ana/code/app"));
}

} // namespace
} // namespace quenlot
