#include "platform/BoundedFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace platform;

namespace {

namespace fs = std::filesystem;

class BoundedFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenlot-bounded.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

TEST_F(BoundedFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    using Refusal = BoundedRead::Refusal;
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> make;
        Refusal refusal;
        std::string bytes;
    };
    constexpr std::size_t limit = 16;
    const Case cases[] = {
        {"a small file", [](const fs::path& f) { std::ofstream(f / "a") << "[Desktop Entry]\n"; return f / "a"; },
         Refusal::none, "[Desktop Entry]\n"},
        {"exactly the limit", [](const fs::path& f) { std::ofstream(f / "b") << std::string(16, 'x'); return f / "b"; },
         Refusal::none, std::string(16, 'x')},
        {"a link to a file",
         [](const fs::path& f) {
             std::ofstream(f / "target") << "linked";
             fs::create_symlink(f / "target", f / "link");
             return f / "link";
         },
         Refusal::none, "linked"},
        {"one byte over", [](const fs::path& f) { std::ofstream(f / "c") << std::string(17, 'x'); return f / "c"; },
         Refusal::tooLarge, ""},
        // A gigabyte that takes no room on disk: refused by its size, nothing read.
        {"a sparse gigabyte",
         [](const fs::path& f) {
             std::ofstream(f / "sparse").close();
             fs::resize_file(f / "sparse", std::uintmax_t(1) << 30);
             return f / "sparse";
         },
         Refusal::tooLarge, ""},
        // Opening it for reading would wait for a writer.
        {"a named pipe", [](const fs::path& f) { ::mkfifo((f / "fifo").c_str(), 0600); return f / "fifo"; },
         Refusal::notRegular, ""},
        {"a device", [](const fs::path&) { return fs::path("/dev/zero"); }, Refusal::notRegular, ""},
        {"a folder", [](const fs::path& f) { fs::create_directory(f / "d"); return f / "d"; }, Refusal::notRegular, ""},
        {"nothing there", [](const fs::path& f) { return f / "missing"; }, Refusal::absent, ""},
        {"a link loop",
         [](const fs::path& f) {
             fs::create_symlink(f / "loop", f / "loop");
             return f / "loop";
         },
         Refusal::unreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readBoundedFile(c.make(folder), limit);
        EXPECT_EQ(read.refusal, c.refusal) << read.reason();
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(bool(read), c.refusal == Refusal::none);
    }
}

TEST_F(BoundedFileTest, TheStampIsOfWhatWasReadAndChangesWithTheFile) {
    const auto file = folder / "entry";
    std::ofstream(file) << "one";
    const auto first = readBoundedFile(file, 64);
    ASSERT_TRUE(first);
    EXPECT_EQ(stampOf(file), first.stamp);
    EXPECT_EQ(first.stamp.size, 3u);
    // Written aside and moved in: another inode, though of the same size.
    std::ofstream(folder / "entry.new") << "two";
    fs::rename(folder / "entry.new", file);
    EXPECT_NE(stampOf(file), first.stamp);
    EXPECT_EQ(stampOf(folder / "missing"), std::nullopt);
}

} // namespace
