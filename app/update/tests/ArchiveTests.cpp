#include "update/ArchiveExtractor.h"
#include "update/Installer.h"

#include "TestArchives.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace quenlot::update {
namespace {

namespace fs = std::filesystem;
using testing::Entry;

TEST(ArchiveEntries, AcceptOnlyPathsThatStayInTheirFolder) {
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"bin/quenlot", "bin/quenlot"},
        {"./bin/quenlot", "bin/quenlot"},
        {"share/", "share"},
        {"./", ""},
        {".", ""},
        {"...", "..."},
        {"a..b/c", "a..b/c"},
        {"/etc/passwd", std::nullopt},
        {"../escape", std::nullopt},
        {"bin/../../escape", std::nullopt},
        {"bin/..", std::nullopt},
        {"bin//quenlot", std::nullopt},
        {"bin/./quenlot", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const auto path = safeEntryPath(name);
        EXPECT_EQ(path.has_value(), expected.has_value()) << name;
        if (path && expected) {
            EXPECT_EQ(*path, fs::path(*expected)) << name;
        }
    }
    for (const char* target : {"libx.so.1", "sub/libx.so.1", "./libx.so.1"}) EXPECT_TRUE(isSafeLinkTarget(target)) << target;
    for (const char* target : {"", "/etc/passwd", "../lib/libx.so", "sub/../../x", "..", "a//b"}) {
        EXPECT_FALSE(isSafeLinkTarget(target)) << target;
    }
}

class Extraction : public ::testing::Test {
protected:
    // Runs the extractor to its end in small steps, as the updater does.
    ArchiveExtractor::Status extract(const QByteArray& archive, std::uint64_t budget = 4096) {
        const auto path = root() / "update.tar";
        std::ofstream(path, std::ios::binary).write(archive.constData(), archive.size());
        fs::remove_all(destination());
        fs::create_directory(destination());
        ArchiveExtractor extractor(path, destination());
        auto status = ArchiveExtractor::Status::more;
        double last = 0;
        while ((status = extractor.step(budget)) == ArchiveExtractor::Status::more) {
            ++steps;
            EXPECT_GE(extractor.progress(), last);
            last = extractor.progress();
        }
        failure = extractor.failure();
        detail = extractor.failureDetail();
        if (status == ArchiveExtractor::Status::done) {
            EXPECT_EQ(extractor.progress(), 1.0);
        }
        return status;
    }
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    fs::path destination() const { return root() / "new"; }

    QTemporaryDir dir;
    int steps = 0;
    ArchiveExtractor::Failure failure = ArchiveExtractor::Failure::none;
    std::string detail;
};

TEST_F(Extraction, UnpacksFilesFoldersAndInnerLinksWithSafeModes) {
    const std::string big(100'000, 'x');
    const std::vector<Entry> entries{
        testing::folder("./"),
        testing::file("./bin/quenlot", "program", 04755),  // set-user-ID is dropped
        testing::file("lib/libx.so.1", big, 0666),         // so is writing by others
        testing::symlink("lib/libx.so", "libx.so.1"),
        testing::folder("share/empty/"),
    };
    for (const auto compression : {testing::Compression::none, testing::Compression::gzip, testing::Compression::xz}) {
        steps = 0;
        const auto compressed = testing::makeArchive(entries, compression);
        ASSERT_EQ(extract(compressed), ArchiveExtractor::Status::done) << detail;
        EXPECT_GT(steps, 3);  // bounded work per step
        EXPECT_EQ(testing::snapshot(destination()),
                  (std::map<std::string, std::string>{
                      {"bin", "755 folder"},
                      {"bin/quenlot", "755 program"},
                      {"lib", "755 folder"},
                      {"lib/libx.so.1", "644 " + big},
                      {"lib/libx.so", "777 -> libx.so.1"},
                      {"share", "755 folder"},
                      {"share/empty", "755 folder"},
                  }));
    }
}

TEST_F(Extraction, RefusesEveryEntryThatCouldReachOutside) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"a parent folder", {testing::file("../escape", "x")}},
        {"a parent folder further in", {testing::folder("bin"), testing::file("bin/../../escape", "x")}},
        {"an absolute path", {testing::file((fs::temp_directory_path() / "quenlot-escape").string(), "x")}},
        {"a link to an absolute path", {testing::symlink("etc", "/etc")}},
        {"a link going up", {testing::folder("lib"), testing::symlink("lib/up", "../..")}},
        {"a file written through an inner link", {testing::folder("sub"), testing::symlink("d", "sub"), testing::file("d/x", "x")}},
        {"a link to its own folder, then through it",
         {testing::symlink("here", "."), testing::symlink("here/up", "x")}},
        {"a hard link", {testing::file("a", "x"), Entry{Entry::Type::hardlink, "b", "a", 0644}}},
        {"a FIFO", {Entry{Entry::Type::fifo, "pipe", "", 0644}}},
        {"a device", {Entry{Entry::Type::device, "null", "", 0644}}},
        {"an entry replacing an earlier file", {testing::file("a", "first"), testing::file("a", "second")}},
        {"a link replacing an earlier file", {testing::file("a", "first"), testing::symlink("a", "b")}},
        {"a file below a file", {testing::file("a", "x"), testing::file("a/b", "y")}},
        {"a file named like the top folder", {testing::file("./", "x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extract(testing::makeArchive(c.entries)), ArchiveExtractor::Status::failed);
        EXPECT_EQ(failure, ArchiveExtractor::Failure::unsafeEntry) << detail;
        // Nothing appeared beside the destination.
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(root())) beside.push_back(entry.path().filename().string());
        std::ranges::sort(beside);
        EXPECT_EQ(beside, (std::vector<std::string>{"new", "update.tar"}));
    }
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "quenlot-escape"));
}

TEST_F(Extraction, ADamagedArchiveFails) {
    auto archive = testing::makeArchive({testing::file("a", std::string(50'000, 'x'))});
    archive.truncate(archive.size() / 2);
    EXPECT_EQ(extract(archive), ArchiveExtractor::Status::failed);
    EXPECT_EQ(failure, ArchiveExtractor::Failure::unreadable);
    EXPECT_EQ(extract("not an archive at all"), ArchiveExtractor::Status::failed);
}

// A small archive that unpacks into much more than itself (a bomb), or into more entries than
// its size could honestly hold, stops before it fills the disk or the folder.
TEST_F(Extraction, WhatAnArchiveUnpacksIsBoundedByItsOwnLength) {
    const auto bomb = testing::makeArchive({testing::file("zeros", std::string(40u << 20, '\0'))});
    ASSERT_LT(static_cast<std::uint64_t>(bomb.size()) * ArchiveExtractor::unpackedFactor +
                  ArchiveExtractor::unpackedAllowance,
              40u << 20);
    EXPECT_EQ(extract(bomb, 8u << 20), ArchiveExtractor::Status::failed);
    EXPECT_EQ(failure, ArchiveExtractor::Failure::unsafeEntry);
    EXPECT_EQ(detail, "zeros: unpacks far larger than its archive");

    std::vector<testing::Entry> many;
    for (int i = 0; i < 5000; ++i) many.push_back(testing::file("f" + std::to_string(i), ""));
    EXPECT_EQ(extract(testing::makeArchive(many), 1u << 20), ArchiveExtractor::Status::failed);
    EXPECT_EQ(failure, ArchiveExtractor::Failure::unsafeEntry);
    EXPECT_NE(detail.find("more entries than an archive of this size holds"), std::string::npos) << detail;
}

// The updater hands over the descriptor it wrote and hashed; what the path names later does not
// matter.
TEST_F(Extraction, UnpacksFromTheDescriptorItIsGiven) {
    const auto archive = testing::makeArchive({testing::file("bin/quenlot", "the real one", 0755)});
    const auto path = root() / "update.tar";
    std::ofstream(path, std::ios::binary).write(archive.constData(), archive.size());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char byte = 0;
    ASSERT_EQ(::read(fd, &byte, 1), 1);  // not at its start: the extractor rewinds
    const auto swapped = testing::makeArchive({testing::file("bin/quenlot", "swapped", 0755)});
    fs::remove(path);
    std::ofstream(path, std::ios::binary).write(swapped.constData(), swapped.size());
    fs::create_directory(destination());
    ArchiveExtractor extractor(fd, destination());
    auto status = ArchiveExtractor::Status::more;
    while ((status = extractor.step()) == ArchiveExtractor::Status::more) {}
    ASSERT_EQ(status, ArchiveExtractor::Status::done) << extractor.failureDetail();
    std::ifstream in(destination() / "bin" / "quenlot");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the real one");
}

} // namespace
} // namespace quenlot::update
