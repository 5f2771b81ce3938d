#include "platform/FileUserDefaults.h"

#include "platform/testing/Unprivileged.h"
#include "platform/testing/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <sstream>

using namespace platform;
using quenlot::Date;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// JSON to compare whatever the order of members: a member's place in an object means nothing.
nlohmann::json unordered(const quenlot::Json& j) { return nlohmann::json::parse(j.dump()); }
nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

unsigned mode(const fs::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 0777;
}

// The id of a process that has ended: what a crashed writer leaves in its temporary's name.
std::string endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

// A private folder per test, so nothing touches the real home.
struct DefaultsFolder : ::testing::Test {
    fs::path root;
    fs::path folder;
    quenlot::ManualClock clock{Date::fromUnix(1'714'558'500)};  // 2024-05-01T10:15:00Z
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlot-defaults-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        folder = root / "config" / "com.example.app";
    }
    void TearDown() override { fs::remove_all(root); }

    FileUserDefaults open() {
        return FileUserDefaults(folder, clock, Logger("com.example.app", "Persistence", {LogLevel::debug, false, sink}));
    }
    std::vector<fs::path> filesInFolder() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DefaultsFolder, EveryTypeSurvivesAReopen) {
    const DefaultsValue::Dictionary nested{
        {"list", DefaultsValue::Array{DefaultsValue(1), DefaultsValue("deux"), DefaultsValue(false)}},
        {"empty", DefaultsValue::Dictionary{}}};
    const std::vector<std::pair<std::string, DefaultsValue>> values{
        {"bool", true},
        {"int", std::int64_t{-9'007'199'254'740'993}},  // beyond a double's exact integers
        {"double", 0.1},
        {"infinite", -std::numeric_limits<double>::infinity()},
        {"string", "Café \"cité\"\n"},
        {"data", DefaultsValue::Data{0x00, 0xff, 0x10, 0x80, 0x7f}},
        {"date", Date(736'000'000.25)},
        {"array", DefaultsValue::Array{DefaultsValue("a"), DefaultsValue(2.5)}},
        {"dictionary", nested},
    };
    {
        auto defaults = open();
        for (const auto& [key, value] : values) defaults.set(key, value);
        defaults.set("gone", 1);
        defaults.remove("gone");
    }
    auto reopened = open();
    for (const auto& [key, value] : values) EXPECT_EQ(reopened.value(key), value) << key;
    EXPECT_EQ(reopened.value("gone"), std::nullopt);
    EXPECT_EQ(reopened.value("never"), std::nullopt);
    // A double that holds a whole number is still a double, and an integer is no double.
    reopened.set("whole", 2.0);
    EXPECT_NE(open().value("whole")->real(), nullptr);
    EXPECT_EQ(open().value("int")->real(), nullptr);
    EXPECT_TRUE(sink->entries().empty());
}

TEST_F(DefaultsFolder, TheFileIsOwnerOnlyAndSoIsTheFolderItMakes) {
    open().set("k", 1);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder / "defaults.json"), 0600u);

    // A folder the user set up keeps the mode the user gave it, read-only included.
    for (const unsigned userMode : {0755u, 0500u}) {
        fs::permissions(folder, fs::perms(userMode));
        open().set("k", 2);
        EXPECT_EQ(mode(folder), userMode);
        fs::permissions(folder, fs::perms(0700));
    }
}

TEST_F(DefaultsFolder, LeftoverTemporaryNeverReplacesTheGoodFile) {
    open().set("sensitivity", "strict");
    // What a crash between writing a temporary file and renaming it leaves behind, as named
    // now and by earlier versions.
    writeFile(folder / ("defaults.json.quenlot-" + endedProcess() + "-Ab12Cd"),
              R"({"version":1,"values":{"sensitivity":{"type":"string","value":"gentle"}}})");
    writeFile(folder / "defaults.json.tmp-Zz99Zz", R"({"vers)");

    auto defaults = open();
    EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strict"));
    defaults.set("focusMinutes", 25);
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
    auto reopened = open();
    EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
    EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
}

// A write that fails tells the caller why, each time; the log hears of it once, until a write
// succeeds (some values are written every minute).
TEST_F(DefaultsFolder, AFailedWriteIsToldToEachCallerAndToTheLogOnce) {
    fs::create_directories(folder.parent_path());
    writeFile(folder, "a file where the folder should be");
    auto defaults = open();
    const DefaultsWrite notAFolder{std::system_category().message(ENOTDIR)};
    EXPECT_EQ(defaults.set("k", true), notAFolder);
    EXPECT_EQ(defaults.set("lastActive", 1), notAFolder);
    EXPECT_EQ(defaults.remove("k"), notAFolder);
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].level, LogLevel::error);
    EXPECT_EQ(readFile(folder), "a file where the folder should be");

    // Once the folder can be made, a write goes through; a failure after that is logged.
    fs::remove(folder);
    EXPECT_EQ(defaults.set("k", false), DefaultsWrite{});
    EXPECT_EQ(open().value("k"), DefaultsValue(false));
    fs::remove_all(folder);
    writeFile(folder, "in the way again");
    EXPECT_EQ(defaults.set("k", true), notAFolder);
    EXPECT_EQ(sink->entries().size(), 2u);
}

// A change that did not reach the file is undone, whatever the key held (nothing, a value, an
// entry kept as written): readers have it as it was, and so does the file when a write of
// another key goes through later. A switch told "not saved" is not saved a minute after.
TEST_F(DefaultsFolder, AChangeThatWasNotSavedIsUndone) {
    fs::create_directories(folder);
    const std::string odd = R"({"type":"colour","value":"red"})";
    writeFile(folder / "defaults.json",
              R"({"version":1,"values":{"kept":{"type":"integer","value":7},"odd":)" + odd + "}}");
    auto defaults = open();
    const auto aside = root / "aside";
    fs::rename(folder, aside);
    writeFile(folder, "in the way");

    EXPECT_FALSE(defaults.set("remindsWhenDrifting", true).saved());
    EXPECT_FALSE(defaults.set("kept", 8).saved());
    EXPECT_FALSE(defaults.set("odd", true).saved());
    EXPECT_FALSE(defaults.remove("kept").saved());
    EXPECT_FALSE(defaults.remove("odd").saved());
    EXPECT_EQ(defaults.value("remindsWhenDrifting"), std::nullopt);
    EXPECT_EQ(defaults.value("kept"), DefaultsValue(7));
    EXPECT_EQ(defaults.value("odd"), std::nullopt);

    fs::remove(folder);
    fs::rename(aside, folder);
    EXPECT_EQ(defaults.set("lastActive", 1), DefaultsWrite{});
    auto reopened = open();
    EXPECT_EQ(reopened.value("remindsWhenDrifting"), std::nullopt);
    EXPECT_EQ(reopened.value("kept"), DefaultsValue(7));
    EXPECT_EQ(reopened.value("lastActive"), DefaultsValue(1));
    EXPECT_EQ(quenlot::Json::parse(readFile(folder / "defaults.json"))["values"]["odd"], quenlot::Json::parse(odd));
}

// A settings folder that cannot be searched (its mode, a link loop), or a file there that cannot
// be opened (its mode, another user's, a link loop) ends nothing: the store starts empty, the log
// says why once, and every write of the session is refused with that reason, also once it can be
// read again: the file it could not read is there, and a write would replace the user's settings
// with the session's defaults. Nothing there is touched, nor moved aside.
TEST_F(DefaultsFolder, SettingsThatCannotBeReadAreLeftAsTheyWere) {
    const std::string file = R"({"version":1,"values":{"k":{"type":"integer","value":7}}})";
    using Step = std::function<void(const fs::path& folder, const fs::path& real)>;
    const auto loop = [](const fs::path& a, const fs::path& b) {
        fs::create_symlink(b, a);
        fs::create_symlink(a, b);
    };
    const auto linkTo = [](const fs::path& link, const fs::path& target) {
        fs::remove(link);
        fs::create_symlink(target, link);
    };
    struct Case {
        const char* name;
        bool linked; // the user's folder lives elsewhere, and is reached through a link the case breaks
        Step block;
        Step mend;
        std::string what;
        int code;
        bool othersFile = false;
    };
    const Case cases[] = {
        {"a folder its owner cannot search", false,
         [](const fs::path&, const fs::path& real) { fs::permissions(real, fs::perms::none); },
         [](const fs::path&, const fs::path& real) { fs::permissions(real, fs::perms::owner_all); }, "folder",
         EACCES},
        {"a folder link loop", true, [&](const fs::path& folder, const fs::path&) { loop(folder, folder.parent_path() / "loop"); },
         [&](const fs::path& folder, const fs::path& real) { linkTo(folder, real); }, "folder", ELOOP},
        {"a file its owner cannot read", false,
         [](const fs::path&, const fs::path& real) { fs::permissions(real / "defaults.json", fs::perms::none); },
         [](const fs::path&, const fs::path& real) {
             fs::permissions(real / "defaults.json", fs::perms::owner_read | fs::perms::owner_write);
         },
         "file", EACCES},
        {"another user's file", false,
         [](const fs::path&, const fs::path& real) {
             fs::permissions(real / "defaults.json", fs::perms::owner_read | fs::perms::owner_write);
         },
         nullptr, "file", EACCES, true},
        {"a file link loop", true,
         [&](const fs::path& folder, const fs::path&) {
             fs::create_directories(folder);
             loop(folder / "defaults.json", folder / "loop");
         },
         [&](const fs::path& folder, const fs::path& real) { linkTo(folder / "defaults.json", real / "defaults.json"); },
         "file", ELOOP},
        // A file that opens and then fails to read: the process's own memory, whose first page
        // is never mapped.
        {"a file whose read fails", true,
         [&](const fs::path& folder, const fs::path&) {
             fs::create_directories(folder);
             fs::create_symlink("/proc/self/mem", folder / "defaults.json");
         },
         [&](const fs::path& folder, const fs::path& real) { linkTo(folder / "defaults.json", real / "defaults.json"); },
         "file", EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another user's file needs root to make; an unprivileged run has the mode's case.
        if (c.othersFile && ::geteuid() != 0) continue;
        fs::remove_all(root);
        fs::create_directories(root / "config");
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const auto real = c.linked ? root / "dotfiles" : folder;
        fs::create_directories(real);
        writeFile(real / "defaults.json", file);
        c.block(folder, real);

        ASSERT_TRUE(platform::testing::handToUnprivileged(root));
        if (c.othersFile) {
            ASSERT_EQ(::lchown((real / "defaults.json").c_str(), 0, 0), 0);
        }
        const std::string reason = std::system_category().message(c.code);
        const auto unreadable = c.what == "folder" ? folder : folder / "defaults.json";
        const int status = platform::testing::runUnprivileged([&] {
            // Its own memory opens to a child that changed its user only once it says so.
            ::prctl(PR_SET_DUMPABLE, 1);
            sink = std::make_shared<RecordingLogSink>();
            auto defaults = open();
            const DefaultsWrite refused{"the settings " + c.what + " could not be read at start: " + reason};
            std::ostringstream why;
            if (defaults.value("k")) why << "a value was read; ";
            const auto& told = defaults.unreadable();
            if (!told || told->what != c.what || told->path != unreadable || told->reason != reason)
                why << "told: " << (told ? std::string(told->what) + " " + told->path.string() + " " + told->reason : "nothing")
                    << "; ";
            if (defaults.set("k", 8) != refused) why << "the first write: " << defaults.set("k", 8).failure.value_or("saved") << "; ";
            if (c.mend) c.mend(folder, real);
            if (defaults.set("k", 9) != refused || defaults.remove("k") != refused) why << "a write once mended; ";
            const auto entries = sink->entries();
            const std::string logged = (c.what == "folder" ? "Dossier" : "Fichier") + std::string(" des préférences illisible (") +
                                       reason + ") : réglages par défaut pour cette session, rien n'y est écrit";
            if (entries.size() != 1 || entries[0].level != LogLevel::error || entries[0].message != logged)
                why << entries.size() << " log entries, the first: " << (entries.empty() ? "" : entries[0].message);
            if (!why.str().empty()) std::fprintf(stderr, "%s: %s\n", c.name, why.str().c_str());
            return why.str().empty();
        });
        EXPECT_EQ(status, 0);
        if (::geteuid() == 0) ::lchown((real / "defaults.json").c_str(), 0, 0);
        fs::permissions(real, fs::perms::owner_all);
        fs::permissions(real / "defaults.json", fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readFile(real / "defaults.json"), file);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(real)) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"defaults.json"});
    }
}

class CorruptFile : public DefaultsFolder, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorruptFile, IsKeptAsideAndReadingStartsEmpty) {
    fs::create_directories(folder);
    writeFile(folder / "defaults.json", GetParam());

    auto defaults = open();
    EXPECT_EQ(defaults.value("sensitivity"), std::nullopt);
    const auto aside = folder / "defaults.json.corrupt-20240501T101500Z";
    EXPECT_EQ(readFile(aside), GetParam());
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].level, LogLevel::error);
    EXPECT_EQ(sink->entries()[0].message,
              "Préférences illisibles, mises de côté sous defaults.json.corrupt-20240501T101500Z : <private>");

    // The store starts afresh beside the kept file, and a second bad file in the same second
    // does not overwrite the first one kept.
    defaults.set("k", 1);
    EXPECT_EQ(open().value("k"), DefaultsValue(1));
    writeFile(folder / "defaults.json", "{");
    open();
    EXPECT_EQ(readFile(aside), GetParam());
    EXPECT_EQ(readFile(folder / "defaults.json.corrupt-20240501T101500Z-2"), "{");
}

// A file that cannot be set aside, since no name for the copy can be looked at (here the folder's
// path leaves room for the file's name, not for the copy's): it is kept, every write is refused,
// and the log says what failed.
TEST_F(DefaultsFolder, AFileWhoseCopysNameCannotBeLookedAtIsKeptAndSaysWhy) {
    // The file's path fits in what the system takes (4,095 bytes), the copy's does not.
    const std::size_t length = 4095 - std::string("/defaults.json").size() - 10;
    while (folder.string().size() + 1 < length)
        folder /= std::string(std::min<std::size_t>(200, length - folder.string().size() - 1), 'd');
    fs::create_directories(folder);
    writeFile(folder / "defaults.json", "not json at all");

    FileUserDefaults defaults(folder, clock, Logger("com.example.app", "Persistence", {LogLevel::debug, true, sink}));
    EXPECT_EQ(defaults.set("k", 1), DefaultsWrite{"an unreadable settings file is in the way"});
    ASSERT_FALSE(sink->entries().empty());
    EXPECT_EQ(sink->entries()[0].level, LogLevel::fault);
    EXPECT_NE(sink->entries()[0].message.find(" / looking at defaults.json.corrupt-20240501T101500Z: " +
                                              std::system_category().message(ENAMETOOLONG)),
              std::string::npos)
        << sink->entries()[0].message;
    EXPECT_EQ(readFile(folder / "defaults.json"), "not json at all");
}

// Arrays and objects `depth` deep: the parser and every copy of the parsed value would recurse
// through them.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A valid file far larger than any the program writes.
std::string tooLarge() {
    return R"({"version":1,"values":{"k":{"type":"string","value":")" + std::string(5 * 1024 * 1024, 'x') + R"("}}})";
}

INSTANTIATE_TEST_SUITE_P(Forms, CorruptFile,
                         ::testing::Values("", "not json at all", "[]", R"({"version":1})",
                                         R"({"version":0,"values":{}})", R"({"version":"2","values":{}})",
                                         R"({"version":1,"values":[]})",
                                         // two sets of values: whichever were read, the first
                                         // write would lose the others
                                         R"({"version":1,"values":{"a":{"type":"integer","value":1}},"values":{}})",
                                         R"({"values":{},"version":1, "valu\u0065s" :{"b":{"type":"integer","value":2}}})",
                                         "[" + nested(100'000) + "]",
                                         // an entry that nests deeply and is never closed
                                         R"({"version":1,"values":{"k":)" + std::string(100'000, '['),
                                         tooLarge()));

TEST_F(DefaultsFolder, BracketsInsideStringsAreNotNesting) {
    fs::create_directories(folder);
    const std::string brackets(1000, '[');
    writeFile(folder / "defaults.json",
              R"({"version":1,"values":{"k":{"type":"string","value":"\")" + brackets + R"("}}})");
    EXPECT_EQ(open().value("k"), DefaultsValue("\"" + brackets));
}

// One bad entry costs that entry only: the others are read, and it is written back as it was.
TEST_F(DefaultsFolder, EntriesThatCannotBeReadAreKeptAsTheyAre) {
    const std::string unreadable[] = {
        R"({"type":"boolean","value":"YES"})", R"({"type":"integer","value":1.5})",
        R"({"type":"data","value":"@@@="})",   R"({"type":"colour","value":"red"})",
        R"(3)",                                R"({"type":"array","value":[{"type":"set","value":[]}]})",
    };
    std::string values = R"("firstLaunchDate":{"type":"date","value":736000000},"sensitivity":{"type":"string","value":"strict"})";
    for (std::size_t i = 0; i < std::size(unreadable); ++i) values += ",\"bad" + std::to_string(i) + "\":" + unreadable[i];
    fs::create_directories(folder);
    // Written by a newer version, with a member this one does not know.
    writeFile(folder / "defaults.json", R"({"version":3,"values":{)" + values + R"(},"profiles":["work"]})");

    auto defaults = open();
    EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strict"));
    EXPECT_EQ(defaults.value("firstLaunchDate"), DefaultsValue(Date(736'000'000)));
    for (std::size_t i = 0; i < std::size(unreadable); ++i) EXPECT_EQ(defaults.value("bad" + std::to_string(i)), std::nullopt);
    ASSERT_EQ(sink->entries().size(), std::size(unreadable));
    EXPECT_EQ(sink->entries()[0].level, LogLevel::notice);
    EXPECT_EQ(sink->entries()[0].message, "Préférence bad0 illisible, conservée telle quelle : <private>");
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});

    defaults.set("focusMinutes", 25);
    defaults.set("bad0", true);  // an entry set again is this version's from then on
    const auto rewritten = quenlot::Json::parse(readFile(folder / "defaults.json"));
    EXPECT_EQ(rewritten["version"], 3);
    EXPECT_EQ(rewritten["profiles"], quenlot::Json::parse(R"(["work"])"));
    for (std::size_t i = 1; i < std::size(unreadable); ++i) {
        EXPECT_EQ(rewritten["values"]["bad" + std::to_string(i)], quenlot::Json::parse(unreadable[i])) << i;
    }
    auto reopened = open();
    EXPECT_EQ(reopened.value("bad0"), DefaultsValue(true));
    EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
    reopened.remove("bad1");
    EXPECT_FALSE(quenlot::Json::parse(readFile(folder / "defaults.json"))["values"].contains("bad1"));
}

// `depth` typed arrays, each the only element of the one around it.
std::string typedArrays(std::size_t depth) {
    std::string value = R"({"type":"array","value":[]})";
    for (std::size_t i = 1; i < depth; ++i) value = R"({"type":"array","value":[)" + value + "]}";
    return value;
}

// An entry nested too deeply costs that entry only, like any entry that does not decode: the
// settings beside it stay, and the file is not put aside.
TEST_F(DefaultsFolder, AnEntryNestedTooDeeplyReadsAsAbsentAndTheOthersStay) {
    const std::string hostile[] = {
        nested(100'000),
        R"({"type":"array","value":)" + nested(200) + "}",
        typedArrays(66),
        R"({"type":"dictionary","value":{"a":)" + typedArrays(1000) + "}}",
        R"({"type":"string","value":"x","extra":)" + nested(150) + "}",
        R"({"type":"integer","value":"25"})",
    };
    std::string values = R"("hasCompletedOnboarding":{"type":"boolean","value":true},"deepest":)" + typedArrays(65);
    // Their names are written with an escape ("bad00" and on).
    for (std::size_t i = 0; i < std::size(hostile); ++i) values += ",\"bad\\u0030" + std::to_string(i) + "\":" + hostile[i];
    values += R"(,"sensitivity":{"type":"string","value":"[[strict"})";
    fs::create_directories(folder);
    writeFile(folder / "defaults.json",
              R"({"version":1,"values":{)" + values + R"(},"profiles":{"work":)" + nested(1000) + R"(,"home":[1]}})");

    auto defaults = open();
    EXPECT_EQ(defaults.value("hasCompletedOnboarding"), DefaultsValue(true));
    EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("[[strict"));
    // As deep as the program reads.
    ASSERT_TRUE(defaults.value("deepest").has_value());
    for (std::size_t i = 0; i < std::size(hostile); ++i) EXPECT_EQ(defaults.value("bad0" + std::to_string(i)), std::nullopt) << i;
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
    ASSERT_EQ(sink->entries().size(), std::size(hostile));
    // The log says what becomes of each in the file.
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        EXPECT_EQ(sink->entries()[i].level, LogLevel::notice);
        EXPECT_EQ(sink->entries()[i].message,
                  "Préférence bad0" + std::to_string(i) +
                      (i + 1 < std::size(hostile) ? " illisible, remplacée par null dans le fichier : <private>"
                                                  : " illisible, conservée telle quelle : <private>"));
    }

    // Rewritten: the readable entries as they were, the one of a wrong type too, the deep
    // ones as null; and it reads the same again.
    defaults.set("focusMinutes", 25);
    const auto rewritten = quenlot::Json::parse(readFile(folder / "defaults.json"));
    for (std::size_t i = 0; i + 1 < std::size(hostile); ++i) EXPECT_TRUE(rewritten["values"].at("bad0" + std::to_string(i)).is_null()) << i;
    EXPECT_EQ(rewritten["values"]["bad05"], quenlot::Json::parse(hostile[5]));
    EXPECT_EQ(unordered(rewritten["profiles"]), unordered(R"({"work":null,"home":[1]})"));
    auto reopened = open();
    EXPECT_EQ(reopened.value("hasCompletedOnboarding"), DefaultsValue(true));
    EXPECT_EQ(reopened.value("deepest"), defaults.value("deepest"));
    EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    EXPECT_EQ(reopened.value("bad00"), std::nullopt);
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
}

// A value that is no text (bytes that are not UTF-8, an escape that is no character, a raw
// control character) costs that value only, like one nested too deeply: it reads as absent, the
// settings beside it stay, and it is written back as null, as the log says.
TEST_F(DefaultsFolder, AValueThatIsNoTextCostsThatValueOnly) {
    const std::string hostile[] = {
        "{\"type\":\"string\",\"value\":\"caf\xe9\"}",  // Latin-1
        "{\"type\":\"array\",\"value\":[{\"type\":\"string\",\"value\":\"\xc3\"}]}",  // cut short
        R"({"type":"string","value":"\ud800"})",  // half a surrogate pair
        "{\"type\":\"string\",\"value\":\"a\tb\"}",
        "\"\xff\"",  // no typed value either
        "{\"type\":\"string\",\"value\":\"\x80\"}",  // the first byte past ASCII, alone
    };
    std::string values = R"("hasCompletedOnboarding":{"type":"boolean","value":true})";
    for (std::size_t i = 0; i < std::size(hostile); ++i) values += ",\"bad" + std::to_string(i) + "\":" + hostile[i];
    values += R"(,"sensitivity":{"type":"string","value":"strícte \u00e9"})";
    fs::create_directories(folder);
    writeFile(folder / "defaults.json",
              R"({"version":1,"values":{)" + values + "},\"profiles\":{\"work\":\"\xff\",\"home\":[1]},\"note\":\"\xff\"}");

    auto defaults = open();
    EXPECT_EQ(defaults.value("hasCompletedOnboarding"), DefaultsValue(true));
    EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strícte é"));
    for (std::size_t i = 0; i < std::size(hostile); ++i) EXPECT_EQ(defaults.value("bad" + std::to_string(i)), std::nullopt) << i;
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
    ASSERT_EQ(sink->entries().size(), std::size(hostile));
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        EXPECT_EQ(sink->entries()[i].message,
                  "Préférence bad" + std::to_string(i) + " illisible, remplacée par null dans le fichier : <private>");
    }

    defaults.set("focusMinutes", 25);
    const auto rewritten = quenlot::Json::parse(readFile(folder / "defaults.json"));
    for (std::size_t i = 0; i < std::size(hostile); ++i) EXPECT_TRUE(rewritten["values"].at("bad" + std::to_string(i)).is_null()) << i;
    EXPECT_EQ(unordered(rewritten["profiles"]), unordered(R"({"work":null,"home":[1]})"));
    EXPECT_TRUE(rewritten.at("note").is_null());
    auto reopened = open();
    EXPECT_EQ(reopened.value("hasCompletedOnboarding"), DefaultsValue(true));
    EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strícte é"));
    EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
}

// A top-level member whose name is no text cannot be written back under any name: it costs that
// member only, whatever its value and wherever it stands. The settings are read, the file is not
// set aside, and a rewrite leaves the member out and keeps the others.
TEST_F(DefaultsFolder, ATopLevelNameThatIsNoTextCostsThatMemberOnly) {
    const std::string values =
        R"("values":{"hasCompletedOnboarding":{"type":"boolean","value":true},"sensitivity":{"type":"string","value":"strict"}})";
    const std::pair<std::string, std::string> cases[] = {
        // The file as written, and the top-level members other than "version" and "values" kept.
        {R"({"version":1,)" + values + ",\"n\xffote\":1}", "{}"},
        {"{\"n\xffote\": {\"a\":[\"\xff\",\"}\"]} ,\"version\":1," + values + "}", "{}"},
        {R"({"version":1,"profiles":["work"],)" "\"\xfe\":\"caf\xe9\"," + values + R"(,"note":"x"})",
         R"({"profiles":["work"],"note":"x"})"},
        {"{\"\xff\":true , \"\xfe\" : [1,2],\"version\":1," + values + ",\"\xfd\":null}", "{}"},
        {R"({"version":1,)" + values + ",\"caf\xe9\":" + nested(100'000) + R"(,"note":"x"})", R"({"note":"x"})"},
    };
    for (const auto& [text, others] : cases) {
        SCOPED_TRACE(others);
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFile(folder / "defaults.json", text);
        auto defaults = open();
        EXPECT_EQ(defaults.value("hasCompletedOnboarding"), DefaultsValue(true));
        EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strict"));
        EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});

        EXPECT_EQ(defaults.set("focusMinutes", 25), DefaultsWrite{});
        auto rewritten = quenlot::Json::parse(readFile(folder / "defaults.json"));
        rewritten.erase("version");
        rewritten.erase("values");
        EXPECT_EQ(unordered(rewritten), unordered(others.c_str()));
        auto reopened = open();
        EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
        EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    }
    EXPECT_TRUE(sink->entries().empty());
}

// An entry whose name is no text (a byte that is not UTF-8, a raw control character, half a
// surrogate pair) costs that entry only, wherever it stands: the settings beside it are read, the
// file is not set aside, the log says an entry was left out, and a rewrite leaves it out.
TEST_F(DefaultsFolder, AnEntryNameThatIsNoTextCostsThatEntryOnly) {
    const std::string onboarded = R"("hasCompletedOnboarding":{"type":"boolean","value":true})";
    const std::string strict = R"("sensitivity":{"type":"string","value":"strict"})";
    const std::string bad = "{\"type\":\"string\",\"value\":\"x\"}";
    const std::pair<std::string, std::size_t> cases[] = {
        // The values as written, and how many entries are left out.
        {onboarded + ",\"caf\xe9\":" + bad + "," + strict, 1},
        {"\"\xff\":" + bad + "," + onboarded + "," + strict, 1},
        {onboarded + "," + strict + ",\"a\tb\" : " + bad, 1},
        {onboarded + ",\"\x01\":{\"type\":\"array\",\"value\":[" + bad + "]}," + strict, 1},
        {onboarded + R"(,"\ud800":)" + bad + "," + strict, 1},
        {"\"\xfe\":true , \"\xfd\" :" + bad + "," + onboarded + ",\"\xfc\":[\"\xff\"]," + strict, 3},
    };
    for (const auto& [values, leftOut] : cases) {
        SCOPED_TRACE(leftOut);
        fs::remove_all(folder);
        fs::create_directories(folder);
        sink = std::make_shared<RecordingLogSink>();
        writeFile(folder / "defaults.json", R"({"version":1,"values":{)" + values + R"(},"profiles":["work"]})");
        auto defaults = open();
        EXPECT_EQ(defaults.value("hasCompletedOnboarding"), DefaultsValue(true));
        EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strict"));
        ASSERT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
        ASSERT_EQ(sink->entries().size(), leftOut);
        EXPECT_EQ(sink->entries()[0].level, LogLevel::notice);
        EXPECT_EQ(sink->entries()[0].message,
                  "Préférence au nom illisible, retirée du fichier : a name is not valid UTF-8 text");

        EXPECT_EQ(defaults.set("focusMinutes", 25), DefaultsWrite{});
        const auto rewritten = quenlot::Json::parse(readFile(folder / "defaults.json"));
        EXPECT_EQ(unordered(rewritten["values"]).size(), 3u);
        EXPECT_EQ(rewritten["profiles"], quenlot::Json::parse(R"(["work"])"));
        auto reopened = open();
        EXPECT_EQ(reopened.value("hasCompletedOnboarding"), DefaultsValue(true));
        EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
        EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    }
}

// What stands at the file's path may be anything a user or a dotfile manager put there. A link
// to a regular file is read through it; anything else (a named pipe, a folder, a device, a link
// to one) is set aside like an unreadable file, at once: a pipe that nobody writes never holds
// the program's start.
TEST_F(DefaultsFolder, OnlyARegularFileIsRead) {
    const auto dotfiles = root / "dotfiles";
    fs::create_directories(dotfiles);
    writeFile(dotfiles / "defaults.json", R"({"version":1,"values":{"k":{"type":"integer","value":7}}})");
    const auto pipe = dotfiles / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto path = folder / "defaults.json";
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"a link to a regular file", [&] { fs::create_symlink(dotfiles / "defaults.json", path); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a named pipe", [&] { fs::create_symlink(pipe, path); }},
        {"a folder", [&] { fs::create_directory(path); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        make();
        sink = std::make_shared<RecordingLogSink>();
        auto reading = std::async(std::launch::async, [this] { return open().value("k"); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the store is still opening its file";
            // A writer that comes and goes lets the blocked open return.
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        }
        const auto k = reading.get();
        if (name == "a link to a regular file") {
            EXPECT_EQ(k, DefaultsValue(7));
            EXPECT_TRUE(sink->entries().empty());
            // A write goes through the link: the dotfile manager's link stays, its file changes.
            open().set("k", 8);
            EXPECT_TRUE(fs::is_symlink(path));
            EXPECT_EQ(open().value("k"), DefaultsValue(8));
            EXPECT_NE(readFile(dotfiles / "defaults.json").find(R"("value":8)"), std::string::npos);
            EXPECT_TRUE(sink->entries().empty());
            continue;
        }
        EXPECT_EQ(k, std::nullopt);
        ASSERT_EQ(sink->entries().size(), 1u);
        EXPECT_EQ(sink->entries()[0].message,
                  "Préférences illisibles, mises de côté sous defaults.json.corrupt-20240501T101500Z : <private>");
        // What was set aside is what stood at the path, a link as a link; then the store writes
        // its own file in its place.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "defaults.json.corrupt-20240501T101500Z")));
        EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
        open().set("k", 8);
        EXPECT_EQ(open().value("k"), DefaultsValue(8));
    }
}

// A settings file or folder that is a link leads into a folder other programs use too. Writing
// through the link keeps the file's mode. A start sweeps there only what this program's writes
// left, once their writer is gone: not another program's file of a like name (earlier versions'
// name included), nor the temporary of a write still running.
TEST_F(DefaultsFolder, InAFolderReachedThroughALinkOnlyWhatThisProgramLeftIsSwept) {
    const auto shared = root / "shared";
    const std::pair<std::string, std::function<fs::path()>> layouts[] = {
        {"a linked file",
         [&] {
             fs::create_directories(folder);
             fs::create_symlink(shared / "quenlot.json", folder / "defaults.json");
             return shared / "quenlot.json";
         }},
        {"a linked folder",
         [&] {
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(shared, folder);
             return shared / "defaults.json";
         }},
    };
    for (const auto& [name, link] : layouts) {
        SCOPED_TRACE(name);
        fs::remove_all(root / "config");
        fs::remove_all(shared);
        fs::create_directories(shared);
        const auto file = link();
        writeFile(file, R"({"version":1,"values":{"k":{"type":"integer","value":7}}})");
        fs::permissions(file, fs::perms(0640));
        const auto gone = endedProcess();
        const std::string left = "defaults.json.quenlot-" + gone + "-Ab12Cd";
        const std::vector<std::string> notOurs{
            "defaults.json.tmp-Ab12Cd",  // no writer named: another program's, as far as is known
            "defaults.json.tmp-foo",
            "defaults.json.quenlot-" + std::to_string(::getpid()) + "-Ab12Cd",  // still being written
            "defaults.json.quenlot-" + gone + "-Ab12C",
            "defaults.json.quenlot-" + gone + "-Ab12Cd.bak",
            "defaults.json.quenlot--Ab12Cd",
        };
        for (const auto& other : notOurs) writeFile(shared / other, "{");
        writeFile(shared / left, "{");

        auto defaults = open();
        EXPECT_FALSE(fs::exists(shared / left));
        for (const auto& other : notOurs) EXPECT_TRUE(fs::exists(shared / other)) << other;
        EXPECT_EQ(defaults.set("k", 8), DefaultsWrite{});
        EXPECT_TRUE(fs::is_symlink(folder) || fs::is_symlink(folder / "defaults.json"));
        EXPECT_EQ(mode(file), 0640u);
        EXPECT_EQ(open().value("k"), DefaultsValue(8));
    }
    // A file the store makes there is its own: owner-only.
    fs::remove(shared / "defaults.json");
    open().set("k", 9);
    EXPECT_EQ(mode(shared / "defaults.json"), 0600u);
    EXPECT_TRUE(sink->entries().empty());
}

// A settings folder that is a link to a folder not yet made (dotfiles set up before the first
// start): the folder it names is made as a missing folder is, owner-only, with the folders above
// it, and the settings are saved there through the link.
TEST_F(DefaultsFolder, ALinkToAFolderNotYetMadeIsFollowedAndTheFolderMade) {
    const auto made = root / "dotfiles" / "config" / "quenlot";
    const std::pair<std::string, std::function<void()>> links[] = {
        {"absolute", [&] { fs::create_directory_symlink(made, folder); }},
        {"relative", [&] { fs::create_directory_symlink("../dotfiles/config/quenlot", folder); }},
        {"with a closing slash", [&] { fs::create_directory_symlink(made.string() + "/", folder); }},
        {"through another link",
         [&] {
             fs::create_directory_symlink(root / "elsewhere", folder);
             fs::create_directory_symlink(made, root / "elsewhere");
         }},
    };
    for (const auto& [name, link] : links) {
        SCOPED_TRACE(name);
        fs::remove_all(root / "config");
        fs::remove_all(root / "dotfiles");
        fs::remove(root / "elsewhere");
        fs::create_directories(folder.parent_path());
        link();
        {
            auto defaults = open();
            EXPECT_EQ(defaults.value("hasCompletedOnboarding"), std::nullopt);
            EXPECT_EQ(defaults.set("hasCompletedOnboarding", true), DefaultsWrite{});
        }
        EXPECT_TRUE(fs::is_symlink(folder));
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_EQ(mode(made), 0700u);
        EXPECT_EQ(mode(made / "defaults.json"), 0600u);
        EXPECT_EQ(open().value("hasCompletedOnboarding"), DefaultsValue(true));
    }
    EXPECT_TRUE(sink->entries().empty());
}

// A link into a folder that cannot be written (a read-only dotfile store, a package's folder):
// the settings go on persisting, in the store's own file that takes the link's place, as the
// log says once; the file linked to is left as it was.
TEST_F(DefaultsFolder, ALinkIntoAFolderThatCannotBeWrittenIsReplacedByTheFile) {
    const auto dotfiles = root / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder);
    const std::string linked = R"({"version":1,"values":{"k":{"type":"integer","value":7}}})";
    writeFile(dotfiles / "quenlot.json", linked);
    fs::create_symlink(dotfiles / "quenlot.json", folder / "defaults.json");
    const platform::testing::UnwritableFolder readOnly(dotfiles);
    if (!readOnly.holds()) GTEST_SKIP() << "no folder here stops this process making files";
    {
        auto defaults = open();
        EXPECT_EQ(defaults.value("k"), DefaultsValue(7));
        EXPECT_EQ(defaults.set("sensitivity", "strict"), DefaultsWrite{});
        EXPECT_EQ(defaults.set("lastActive", 1), DefaultsWrite{});
    }
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].level, LogLevel::error);
    EXPECT_EQ(sink->entries()[0].message,
              "Écriture impossible à travers le lien des préférences, le lien est remplacé par le fichier : <private>");
    EXPECT_FALSE(fs::is_symlink(folder / "defaults.json"));
    EXPECT_EQ(mode(folder / "defaults.json"), 0600u);
    EXPECT_EQ(readFile(dotfiles / "quenlot.json"), linked);
    auto reopened = open();
    EXPECT_EQ(reopened.value("k"), DefaultsValue(7));
    EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
    EXPECT_EQ(reopened.value("lastActive"), DefaultsValue(1));
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
    EXPECT_EQ(sink->entries().size(), 1u);
}

// What the store writes it reads back: a write that would make the file larger than what is
// read is refused, the file as it was is kept, and the change is undone.
TEST_F(DefaultsFolder, WritesNoFileLargerThanItReads) {
    const auto path = folder / "defaults.json";
    auto defaults = open();
    defaults.set("sensitivity", "strict");
    defaults.set("padding", std::string(1000, 'x'));
    // One value grown until the file is exactly as large as what is read.
    const std::string fits(1000 + maximumDefaultsFileBytes - fs::file_size(path), 'x');
    defaults.set("padding", fits);
    ASSERT_EQ(fs::file_size(path), maximumDefaultsFileBytes);
    EXPECT_EQ(open().value("padding"), DefaultsValue(fits));
    EXPECT_TRUE(sink->entries().empty());

    EXPECT_FALSE(defaults.set("padding", fits + "x").saved());
    EXPECT_FALSE(defaults.set("focusMinutes", 25).saved());
    EXPECT_EQ(defaults.value("padding"), DefaultsValue(fits));
    EXPECT_EQ(defaults.value("focusMinutes"), std::nullopt);
    // Said once, not at every write that follows.
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].level, LogLevel::error);
    EXPECT_EQ(sink->entries()[0].message,
              "Écriture des préférences impossible : le fichier dépasserait la taille que le programme relit, "
              "l'ancien est gardé");
    {
        auto reopened = open();
        EXPECT_EQ(reopened.value("padding"), DefaultsValue(fits));
        EXPECT_EQ(reopened.value("sensitivity"), DefaultsValue("strict"));
        EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"defaults.json"});
    }

    // Small enough again, a change is written; too large again, that is said again.
    EXPECT_EQ(defaults.remove("padding"), DefaultsWrite{});
    EXPECT_EQ(defaults.set("focusMinutes", 25), DefaultsWrite{});
    auto reopened = open();
    EXPECT_EQ(reopened.value("padding"), std::nullopt);
    EXPECT_EQ(reopened.value("focusMinutes"), DefaultsValue(25));
    EXPECT_FALSE(defaults.set("padding", fits + "x").saved());
    EXPECT_EQ(sink->entries().size(), 2u);
}

// The file is written compactly, in key order, so that a file read (every one the program
// wrote, and a hand-written compact one) is written back no larger than it was.
TEST(DefaultsCodec, AFileReadIsWrittenBackAsCompactly) {
    const std::string text =
        R"({"version":1,"values":{"a":{"type":"boolean","value":true},"b":{"type":"array","value":[)"
        R"({"type":"integer","value":1},{"type":"string","value":"é\"\n"}]},"c":{"type":"colour","value":"red"}},)"
        R"("profiles":{"work":[1,2]}})"
        "\n";
    EXPECT_EQ(encodeDefaults(decodeDefaults(text)), text);
}

TEST(StandardFolder, FollowsTheXdgRules) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto config = saved("XDG_CONFIG_HOME");
    const auto home = saved("HOME");

    ::setenv("HOME", "/home/test", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(FileUserDefaults::standardFolder("com.example.app"), fs::path("/tmp/xdg/com.example.app"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(FileUserDefaults::standardFolder("com.example.app"), fs::path("/home/test/.config/com.example.app"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FileUserDefaults::standardFolder("com.example.app"), fs::path("/home/test/.config/com.example.app"));

    config ? ::setenv("XDG_CONFIG_HOME", config->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

TEST(LooseBoolean, ReadsWhatTheStoreConverts) {
    const std::vector<std::pair<DefaultsValue, std::optional<bool>>> cases{
        {true, true},           {false, false},         {std::int64_t{0}, false}, {std::int64_t{-2}, true},
        {0.0, false},           {0.5, true},            {"YES", true},            {" true ", true},
        {"y", true},            {"No", false},          {"FALSE", false},         {"1", true},
        {"0", false},           {"+7", true},           {"", std::nullopt},       {"maybe", std::nullopt},
        {"1.5", std::nullopt},  {Date(1), std::nullopt}, {DefaultsValue::Array{}, std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(looseBoolean(value), expected);

    MemoryUserDefaults defaults;
    EXPECT_FALSE(defaults.boolValue("demoMode"));
    defaults.set("demoMode", "YES");
    EXPECT_TRUE(defaults.boolValue("demoMode"));
    defaults.set("demoMode", DefaultsValue::Dictionary{});
    EXPECT_FALSE(defaults.boolValue("demoMode"));
}

} // namespace
