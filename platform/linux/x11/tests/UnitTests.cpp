// The X11 backend's parts that need no display: property text, EDID, grouping windows into
// applications, naming a window's application, the desktop entries, an unreachable display.
#include "ApplicationIdentity.h"
#include "DesktopEntries.h"
#include "Edid.h"
#include "ProcessWindows.h"
#include "PropertyText.h"
#include "Struts.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/VirtualScheduler.h"
#include "platform/linux/X11Desktop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace platform::x11;

namespace {

// GLib reads the XDG folders and the language once, at its first use: main sets them first.
fs::path testRoot;

void writeEntry(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
}

} // namespace

// ---- property text ------------------------------------------------------------------------------

TEST(PropertyText, DecodesEachEncodingToNfc) {
    struct Case {
        std::string bytes;
        PropertyEncoding encoding;
        std::string expected;
    };
    const Case cases[] = {
        {"Cafe\xCC\x81", PropertyEncoding::utf8, "Caf\xC3\xA9"},             // decomposed é composed
        {"caf\xE9", PropertyEncoding::latin1, "caf\xC3\xA9"},                // xterm's WM_NAME
        {"Renomm\xC3\xA9", PropertyEncoding::latin1, "Renomm\xC3\xA9"},      // UTF-8 under the Latin-1 type
        {"\xC0 \xA0\xFF", PropertyEncoding::latin1, "\xC3\x80 \xC2\xA0\xC3\xBF"},  // the ends of Latin-1
        {"bad \xFF byte", PropertyEncoding::utf8, "bad \xEF\xBF\xBD byte"},  // U+FFFD in its place
        {std::string("name\0\0", 6), PropertyEncoding::utf8, "name"},        // trailing NULs
        {"\x1B\x2D\x4C\xBF", PropertyEncoding::compoundText, "\xD0\x9F"},    // ISO 8859-5 "П"
        {"", PropertyEncoding::utf8, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePropertyText(c.bytes, c.encoding), c.expected) << c.bytes;
}

TEST(PropertyText, SplitsListsAtNul) {
    EXPECT_EQ(decodePropertyTexts(std::string("xterm\0XTerm\0", 12), PropertyEncoding::latin1),
              (std::vector<std::string>{"xterm", "XTerm"}));
    EXPECT_EQ(decodePropertyTexts(std::string("\0Only\0", 6), PropertyEncoding::latin1),
              (std::vector<std::string>{"", "Only"}));
    EXPECT_TRUE(decodePropertyTexts("", PropertyEncoding::latin1).empty());
}

// ---- EDID ---------------------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> edidBlock() {
    std::vector<std::uint8_t> edid(128, 0);
    const std::uint8_t header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), edid.begin());
    edid[8] = 0x10;  // "DEL": 4, 5, 12 in three five-bit letters
    edid[9] = 0xac;
    edid[10] = 0xb1;  // product 0xa0b1, little-endian
    edid[11] = 0xa0;
    edid[12] = 0x39;  // serial 12345
    edid[13] = 0x30;
    edid[54] = 0x01;  // a timing descriptor, not text
    auto text = [&](std::size_t at, std::uint8_t tag, std::string_view value) {
        edid[at + 3] = tag;
        std::string padded(value);
        padded += '\n';
        padded.resize(13, ' ');
        std::copy(padded.begin(), padded.end(), edid.begin() + std::ptrdiff_t(at + 5));
    };
    text(72, 0xfc, "DELL U2720Q");
    text(90, 0xff, "CN0123");
    return edid;
}

} // namespace

TEST(Edid, ReadsMakerProductSerialAndName) {
    const auto identity = parseEdid(edidBlock());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->manufacturer, "DEL");
    EXPECT_EQ(identity->product, 0xa0b1);
    EXPECT_EQ(identity->serial, 12345u);
    EXPECT_EQ(identity->name, "DELL U2720Q");
    EXPECT_EQ(edidKey(*identity), "DEL-a0b1-CN0123");

    auto withoutSerialText = *identity;
    withoutSerialText.serialText.reset();
    EXPECT_EQ(edidKey(withoutSerialText), "DEL-a0b1-12345");
}

TEST(Edid, RefusesWhatIsNotAnEdidBlock) {
    auto edid = edidBlock();
    EXPECT_FALSE(parseEdid(std::span(edid).first(100)));
    edid[0] = 0x42;
    EXPECT_FALSE(parseEdid(edid));
    EXPECT_FALSE(parseEdid({}));
}

// ---- windows into applications ------------------------------------------------------------------

TEST(ProcessWindows, GroupsByProcessInListOrder) {
    const std::vector<ListedWindow> windows{
        {20, false, true, false},             // 0: a normal window
        {10, true, true, false},              // 1: minimised
        {0, false, true, false},              // 2: no process: left out
        {20, true, false, false},             // 3: a second, minimised, non-normal window
        {10, true, true, false},              // 4: minimised too
        {30, false, false, false},            // 5: a panel only
        {40, false, true, true},              // 6: skips the taskbar
        {50, std::nullopt, std::nullopt, std::nullopt},  // 7: unreadable
    };
    const std::vector<ProcessWindows> expected{
        {20, {0, 3}, true, false},
        {10, {1, 4}, true, true},
        {30, {5}, false, false},
        {40, {6}, false, false},
        {50, {7}, false, false},
    };
    EXPECT_EQ(groupByProcess(windows), expected);
    EXPECT_TRUE(groupByProcess({}).empty());
}

// ---- panels' struts ------------------------------------------------------------------------------

TEST(Struts, EachStrutShrinksTheScreenItsInnerEdgeIsOn) {
    using platform::Rect;
    // Two screens side by side, the left one taller.
    const platform::Size desktop{3840, 1200};
    const Rect left{0, 0, 1920, 1200};
    const Rect right{1920, 0, 1920, 1080};
    auto partial = [&](std::vector<std::uint32_t> v) { return *strutFrom(v, desktop); };
    struct Case {
        const char* what;
        Strut strut;
        Rect left;
        Rect right;
    };
    const Case cases[] = {
        {"top panel on the left screen", partial({0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0}), {0, 30, 1920, 1170}, right},
        {"bottom panel on the shorter right screen", partial({0, 0, 0, 160, 0, 0, 0, 0, 0, 0, 1920, 3839}), left,
         {1920, 0, 1920, 1040}},
        // Measured from the desktop's left edge, it lies wholly over the left screen too.
        {"left panel on the right screen", partial({1980, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}), left, {1980, 0, 1860, 1080}},
        {"right panel", partial({0, 50, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0}), left, {1920, 0, 1870, 1080}},
        {"whole bottom edge, old form", partial({0, 0, 0, 40}), {0, 0, 1920, 1160}, right},
        {"beyond every screen", partial({0, 0, 5000, 0, 0, 0, 0, 0, 0, 3839, 0, 0}), left, right},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutStruts(left, {c.strut}, desktop), c.left) << c.what;
        EXPECT_EQ(withoutStruts(right, {c.strut}, desktop), c.right) << c.what;
    }
    const std::uint32_t odd[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(strutFrom(odd, desktop), std::nullopt);
}

// ---- naming a window's application --------------------------------------------------------------

namespace {

class TableCatalog final : public ApplicationCatalog {
public:
    std::set<std::string> ids;
    std::map<std::string, std::string> wmClasses;
    std::map<std::string, std::string> executables;

    bool has(const std::string& id) const override { return ids.contains(id); }
    std::optional<std::string> withStartupWMClass(const std::string& c) const override { return find(wmClasses, c); }
    std::optional<std::string> withExecutable(const std::string& n) const override { return find(executables, n); }
    std::optional<std::string> name(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> icon(const std::string&) const override { return std::nullopt; }

private:
    static std::optional<std::string> find(const std::map<std::string, std::string>& m, const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? std::nullopt : std::optional(it->second);
    }
};

} // namespace

TEST(ApplicationIdentity, TakesTheFirstClueThatNamesAnEntry) {
    TableCatalog catalog;
    catalog.ids = {"org.gnome.gedit", "org.kde.dolphin", "debian-xterm", "firefox-esr", "chromium"};
    catalog.wmClasses = {{"XTerm", "debian-xterm"}, {"firefox-esr", "firefox-esr"}};
    catalog.executables = {{"chromium", "chromium"}, {"xterm", "debian-xterm"}};

    struct Case {
        const char* what;
        WindowClues clues;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"GTK id", {"org.gnome.gedit", {}, "gedit", "Gedit", "/usr/bin/gedit"}, "org.gnome.gedit"},
        {"KDE file as a path", {{}, "/usr/share/applications/org.kde.dolphin.desktop", "dolphin", "dolphin", {}}, "org.kde.dolphin"},
        {"unknown GTK id, then the class", {"org.example.Unknown", {}, "xterm", "XTerm", {}}, "debian-xterm"},
        {"class by its instance part", {{}, {}, "firefox-esr", "Navigator", {}}, "firefox-esr"},
        // A profile of its own changes Chromium's class; the executable still names it.
        {"executable", {{}, {}, "chromium-browser (/tmp/p)", "Chromium-browser", "/usr/lib/chromium/chromium"}, "chromium"},
        {"replaced executable", {{}, {}, {}, {}, "/usr/lib/chromium/chromium (deleted)"}, "chromium"},
        {"no entry: the executable's name", {{}, {}, "tool", "Tool", "/opt/tool/bin/tool"}, "tool"},
        {"no entry nor executable: the GTK id", {"org.example.Unknown", {}, "x", "X", {}}, "org.example.Unknown"},
        {"only a class", {{}, {}, {}, "Xclock", {}}, "Xclock"},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveApplicationId(c.clues, catalog), c.expected) << c.what;
}

// ---- desktop entries ----------------------------------------------------------------------------

// The entries on virtual time: their look runs on the test's thread when the scheduler is run,
// as it would on the worker once the GUI thread's loop turns.
class DesktopEntriesTest : public testing::Test {
protected:
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler{clock};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger{"com.quenlot.app", "Activity", {platform::LogLevel::debug, false, sink}};
    int landed = 0;  // indexes that landed
    fs::path user = testRoot / "user" / "applications";

    std::unique_ptr<DesktopEntries> make() {
        auto entries = std::make_unique<DesktopEntries>(scheduler, logger, [this] { ++landed; },
                                                        platform::SerialWorker::Mode::inline_);
        scheduler.runUntilIdle();
        return entries;
    }
    // The answer once the look this lookup asks for has landed.
    template <class Lookup>
    auto afterLook(Lookup lookup) {
        lookup();
        scheduler.runUntilIdle();
        return lookup();
    }
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        for (const auto& entry : sink->entries()) lines.push_back(entry.message);
        return lines;
    }
};

TEST_F(DesktopEntriesTest, FindsEntriesByIdClassAndProgram) {
    DesktopEntries entries(scheduler, logger, [this] { ++landed; }, platform::SerialWorker::Mode::inline_);
    // Nothing is known before the first look lands, and nobody waits for it; lookups in the
    // meantime ask for no more than the one look.
    EXPECT_FALSE(entries.has("org.example.Editor"));
    for (int i = 0; i < 100; ++i) entries.withExecutable("viewer");
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_FALSE(entries.settled());
    scheduler.runUntilIdle();
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(entries.settled());

    EXPECT_TRUE(entries.has("org.example.Editor"));
    EXPECT_FALSE(entries.has("org.example.Editor.desktop"));
    EXPECT_FALSE(entries.has("org.example.Missing"));
    EXPECT_EQ(entries.withStartupWMClass("Editor"), "org.example.Editor");
    EXPECT_EQ(entries.withStartupWMClass("editor"), std::nullopt);
    // In a subfolder, behind "env", with field codes after it.
    EXPECT_EQ(entries.withExecutable("viewer"), "tools-viewer");
    // Two entries run the same program: the one menus show wins.
    EXPECT_EQ(entries.withExecutable("shared"), "org.example.Shown");
    // Nothing changed on disk: the looks these lookups asked for bring no new index.
    scheduler.runUntilIdle();
    EXPECT_EQ(landed, 1);
}

TEST_F(DesktopEntriesTest, NamesInTheUsersLanguageAndIcons) {
    const auto entries = make();
    EXPECT_EQ(entries->name("org.example.Editor"), "Éditeur");  // Name[fr], with LANGUAGE=fr
    EXPECT_EQ(entries->icon("org.example.Editor"), "accessories-text-editor");
    EXPECT_EQ(entries->icon("tools-viewer"), "/opt/viewer/viewer.png");
    // The user's own entry hides the system's of the same id.
    EXPECT_EQ(entries->name("org.example.Overridden"), "Mine");
    EXPECT_EQ(entries->name("org.example.Missing"), std::nullopt);
    EXPECT_EQ(entries->icon("org.example.Shown"), std::nullopt);
    // What menus list: not the entry that asks not to be shown.
    std::set<std::string> listed;
    for (const auto& shown : entries->shown()) listed.insert(shown.id + "=" + shown.name);
    EXPECT_TRUE(listed.contains("org.example.Editor=Éditeur"));
    EXPECT_TRUE(listed.contains("org.example.Shown=Shown"));
    EXPECT_FALSE(listed.contains("org.example.Hidden=Hidden"));
}

TEST_F(DesktopEntriesTest, FindsAnEntryInstalledAfterTheFirstLookup) {
    const auto entries = make();
    ASSERT_FALSE(entries->has("org.example.Later"));
    writeEntry(user / "org.example.Later.desktop",
               "Name=Later\nExec=" + (testRoot / "bin" / "later").string() + "\nStartupWMClass=Later\n");
    EXPECT_TRUE(afterLook([&] { return entries->has("org.example.Later"); }));
    EXPECT_EQ(entries->withStartupWMClass("Later"), "org.example.Later");
    fs::remove(user / "org.example.Later.desktop");
    EXPECT_FALSE(afterLook([&] { return entries->has("org.example.Later"); }));
}

// Reading an entry makes GIO look for its program, and it refuses the entry once the program is
// gone: these tests take the program away to see whether an entry is read again.
TEST_F(DesktopEntriesTest, KeepsAnEntryUntilItsFileOrTheLanguageChanges) {
    const auto program = testRoot / "bin" / "kept";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const auto file = user / "org.example.Kept.desktop";
    writeEntry(file, "Name=Kept\nName[fr]=Gard\xC3\xA9\nIcon=kept\nExec=" + program.string() + "\n");
    const auto entries = make();
    ASSERT_EQ(entries->name("org.example.Kept"), "Gardé");
    fs::remove(program);
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), "Gardé");
    // Nor when another entry comes into its folder, which is listed again.
    writeEntry(user / "org.example.Neighbour.desktop", "Name=Neighbour\nExec=" + (testRoot / "bin" / "later").string() + "\n");
    EXPECT_TRUE(afterLook([&] { return entries->has("org.example.Neighbour"); }));
    EXPECT_EQ(entries->name("org.example.Kept"), "Gardé");
    EXPECT_EQ(entries->icon("org.example.Kept"), "kept");
    fs::remove(user / "org.example.Neighbour.desktop");

    // Another language is another reading, even of the same file.
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    ::setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), "Kept");
    ::setenv("LANGUAGE", "fr", 1);
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), "Gardé");

    // An edit of the same length, and a file put in its place.
    writeEntry(file, "Name=Kept\nName[fr]=Gard\xC3\xA8\nIcon=kept\nExec=" + program.string() + "\n");
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), "Gardè");
    writeEntry(user / "replacement", "Name=Kept\nName[fr]=Remplac\xC3\xA9\nIcon=new\nExec=" + program.string() + "\n");
    fs::rename(user / "replacement", file);
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), "Remplacé");
    EXPECT_EQ(entries->icon("org.example.Kept"), "new");
    fs::remove(file);
    EXPECT_EQ(afterLook([&] { return entries->name("org.example.Kept"); }), std::nullopt);
    fs::remove(program);
}

// A file system's clock may be coarser than two writes apart, and a copy may keep the old time:
// an entry whose size or inode changed is read again though its modification time did not.
TEST_F(DesktopEntriesTest, AnEntryChangedUnderTheSameModificationTimeIsReadAgain) {
    const auto program = testRoot / "bin" / "stamped";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const auto file = user / "org.example.Stamped.desktop";
    const auto entry = [&](const std::string& name) { return "Name=" + name + "\nExec=" + program.string() + "\n"; };
    struct Case {
        const char* what;
        std::string after;
        bool replaced;  // written aside and moved in (another inode), else written in place
    };
    const Case cases[] = {
        {"another size, same inode", "Longer name", false},
        {"another inode, same size", "Redone", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeEntry(file, entry("Before"));
        const auto entries = make();
        ASSERT_EQ(entries->name("org.example.Stamped"), "Before");
        const auto before = fs::last_write_time(file);
        const auto folderBefore = fs::last_write_time(user);
        const auto sizeBefore = fs::file_size(file);
        if (c.replaced) {
            writeEntry(user / "stamped.new", entry(c.after));
            fs::rename(user / "stamped.new", file);
        } else {
            writeEntry(file, entry(c.after));
        }
        fs::last_write_time(file, before);
        // Nor does its folder's: only the entry's own stamp tells.
        fs::last_write_time(user, folderBefore);
        ASSERT_EQ(fs::file_size(file) == sizeBefore, c.replaced);
        EXPECT_EQ(afterLook([&] { return entries->name("org.example.Stamped"); }), c.after);
    }
    fs::remove(file);
    fs::remove(program);
}

// Files others put among the entries: a named pipe (opening it would wait for a writer), a
// sparse gigabyte, a link to a device. The look goes past them at once, finds the entries
// beside them, and says once what it left out and why.
TEST_F(DesktopEntriesTest, LeavesOutWhatIsNotAnEntryOfBoundedSizeAndSaysSoOnce) {
    const auto odd = user / "odd";
    fs::create_directories(odd);
    ASSERT_EQ(::mkfifo((odd / "fifo.desktop").c_str(), 0600), 0);
    std::ofstream(odd / "sparse.desktop").close();
    fs::resize_file(odd / "sparse.desktop", std::uintmax_t(1) << 30);
    fs::create_symlink("/dev/zero", odd / "zero.desktop");
    // Just within the limit, and read.
    writeEntry(odd / "large.desktop", "Name=Large\nExec=" + (testRoot / "bin" / "later").string() + "\nX-Pad=" +
                                          std::string(platform::largestDesktopEntry - 200, 'x') + "\n");
    ASSERT_LE(fs::file_size(odd / "large.desktop"), platform::largestDesktopEntry);

    const auto entries = make();
    EXPECT_TRUE(entries->has("odd-large"));
    EXPECT_TRUE(entries->has("org.example.Editor"));
    for (const char* id : {"odd-fifo", "odd-sparse", "odd-zero"}) EXPECT_FALSE(entries->has(id)) << id;
    const auto said = [&](const std::string& file, const std::string& why) {
        const auto lines = logged();
        return std::count(lines.begin(), lines.end(),
                          "Entrée d'application " + (odd / file).string() + " laissée de côté : " + why);
    };
    EXPECT_EQ(said("fifo.desktop", "pas un fichier ordinaire"), 1);
    EXPECT_EQ(said("sparse.desktop", "trop volumineux"), 1);
    EXPECT_EQ(said("zero.desktop", "pas un fichier ordinaire"), 1);

    // Listed again (an entry installed beside them): not said again.
    writeEntry(odd / "new.desktop", "Name=New\nExec=" + (testRoot / "bin" / "later").string() + "\n");
    ASSERT_TRUE(afterLook([&] { return entries->has("odd-new"); }));
    EXPECT_EQ(said("fifo.desktop", "pas un fichier ordinaire"), 1);
    EXPECT_EQ(said("sparse.desktop", "trop volumineux"), 1);
    fs::remove_all(odd);
}

// ---- the display ----------------------------------------------------------------------------------

TEST(Connection, UnreachableDisplayIsOneLogLineAndNoServices) {
    auto sink = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger("com.example.app", "Activity", {platform::LogLevel::debug, false, sink});
    // A display number whose socket does not exist.
    EXPECT_EQ(platform::x11::openDisplay(logger, ":64999"), nullptr);
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].level, platform::LogLevel::error);
    EXPECT_NE(sink->entries()[0].message.find(":64999"), std::string::npos);
    EXPECT_EQ(platform::x11::openDisplay(logger, "not a display"), nullptr);
    EXPECT_EQ(sink->entries().size(), 2u);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/quenlot-x11-unit.XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    testRoot = pattern;
    // GIO refuses entries whose program cannot be found, so the programs exist.
    const auto bin = testRoot / "bin";
    fs::create_directories(bin);
    for (const char* program : {"editor", "overridden", "viewer", "shared", "later"}) {
        std::ofstream(bin / program) << "#!/bin/sh\n";
        fs::permissions(bin / program, fs::perms::owner_all);
    }
    const auto user = testRoot / "user" / "applications";
    const auto system = testRoot / "system" / "applications";
    const auto exec = [&](const char* program) { return "Exec=" + (bin / program).string(); };
    writeEntry(user / "org.example.Editor.desktop", "Name=Editor\nName[fr]=E\xCC\x81" "diteur\n" + exec("editor") +
                                                        " %F\nIcon=accessories-text-editor\nStartupWMClass=Editor\n");
    writeEntry(user / "org.example.Overridden.desktop", "Name=Mine\n" + exec("overridden") + "\n");
    writeEntry(system / "org.example.Overridden.desktop", "Name=Theirs\n" + exec("overridden") + "\n");
    writeEntry(system / "tools" / "viewer.desktop",
               "Name=Viewer\nExec=env A=1 B=2 " + (bin / "viewer").string() + " %U\nIcon=/opt/viewer/viewer.png\n");
    writeEntry(system / "org.example.Hidden.desktop", "Name=Hidden\n" + exec("shared") + "\nNoDisplay=true\n");
    writeEntry(system / "org.example.Shown.desktop", "Name=Shown\n" + exec("shared") + " --new-window\n");
    ::setenv("XDG_DATA_HOME", (testRoot / "user").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (testRoot / "system").c_str(), 1);
    ::setenv("LANGUAGE", "fr", 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(testRoot, ignored);
    return result;
}
