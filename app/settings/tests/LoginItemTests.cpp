// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "settings/GeneralPaneModel.h"
#include "settings/LoginItem.h"

#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace quenlot;
namespace fs = std::filesystem;

namespace {

struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        char pattern[] = "/tmp/quenlot-login-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TemporaryFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A program that writes its argument vector, NUL-separated, to `out`.
fs::path argvRecorder(const fs::path& folder, const fs::path& out) {
    const auto script = folder / "quenlot";
    writeFile(script, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + out.string() + ".part'\nmv '" + out.string() +
                          ".part' '" + out.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::vector<std::string> readArgv(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> argv;
    std::string item;
    while (std::getline(in, item, '\0')) argv.push_back(item);
    return argv;
}

// Starts the desktop entry the way the desktop does: GIO reads and runs it.
std::vector<std::string> launchThroughGio(const fs::path& entry, const fs::path& out) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    EXPECT_NE(info, nullptr) << entry;
    if (!info) return {};
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    EXPECT_TRUE(launched) << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(info);
    EXPECT_TRUE(platform::testing::waitUntil([&] { return fs::exists(out); }));
    return readArgv(out);
}

LoginItem::Environment environmentIn(const fs::path& autostart, std::optional<fs::path> executable) {
    LoginItem::Environment environment;
    environment.autostartFolder = autostart;
    environment.executable = std::move(executable);
    environment.entryID = "com.quenlot.app";
    return environment;
}

} // namespace

TEST(LoginItem, ExecQuotesEveryReservedCharacterAndPercent) {
    EXPECT_EQ(LoginItem::execValue({"/usr/bin/quenlot"}), "/usr/bin/quenlot");
    EXPECT_EQ(LoginItem::execValue({"/opt/My Apps/quenlot"}), "\"/opt/My Apps/quenlot\"");
    EXPECT_EQ(LoginItem::execValue({"/opt/50%/q"}), "/opt/50%%/q");
    // Inside quotes: \" \` \$ \\ ; then the string value doubles every backslash.
    EXPECT_EQ(LoginItem::execValue({"/a \"b\" `c` $d \\e"}), "\"/a \\\\\"b\\\\\" \\\\`c\\\\` \\\\$d \\\\\\\\e\"");
    EXPECT_EQ(LoginItem::execValue({"/x", ""}), "/x \"\"");
    EXPECT_EQ(LoginItem::execValue({"/x;rm -rf ~"}), "\"/x;rm -rf ~\"");
}

TEST(LoginItem, GioRunsTheWrittenEntryWithTheSameArguments) {
    TemporaryFolder temp;
    const auto out = temp.path / "argv";
    // A folder name that a careless Exec line would split, expand or end early. (No "%" here:
    // GIO looks for the program before it expands "%%", so it would not find it; "%" is tried
    // in an argument below.)
    const auto odd = temp.path / "My Apps's \"best\" $HOME `id` \\ (x); ~";
    fs::create_directories(odd);
    const auto program = argvRecorder(odd, out);

    ::setenv("XDG_CONFIG_HOME", (temp.path / "config").c_str(), 1);
    auto environment = LoginItem::Environment::current("com.quenlot.app", "Quenlot");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(environment.autostartFolder, temp.path / "config" / "autostart");
    environment.executable = program;
    environment.sandboxed = false;
    LoginItem item(environment);

    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_EQ(fs::status(*item.entryPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(launchThroughGio(*item.entryPath(), out), std::vector<std::string>{program.string()});

    // More arguments through the same rules.
    fs::remove(out);
    const std::vector<std::string> argv{program.string(), "", "tab\there", "new\nline", "50% %f", "it's", "a\"b"};
    const auto entry = temp.path / "extra.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Extra\nExec=" + LoginItem::execValue(argv) + "\n");
    EXPECT_EQ(launchThroughGio(entry, out), argv);

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(fs::exists(*item.entryPath()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);  // already gone
}

TEST(LoginItem, StatusFollowsTheDesktopsSwitchesAndTheEnvironment) {
    TemporaryFolder temp;
    const auto autostart = temp.path / "autostart";
    const auto entry = autostart / "com.quenlot.app.desktop";
    LoginItem item(environmentIn(autostart, fs::path("/usr/bin/quenlot")));

    struct Case {
        std::string text;
        LoginItem::Status expected;
    };
    const std::vector<Case> cases{
        {"[Desktop Entry]\nExec=quenlot\n", LoginItem::Status::enabled},
        {"[Desktop Entry]\nExec=quenlot\nHidden=true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nExec=quenlot\nX-GNOME-Autostart-enabled = false\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nExec=quenlot\nHidden=false\n", LoginItem::Status::enabled},
        // Keys of another group do not count.
        {"[Desktop Entry]\nExec=quenlot\n[Desktop Action x]\nHidden=true\n", LoginItem::Status::enabled},
    };
    for (const auto& c : cases) {
        writeFile(entry, c.text);
        EXPECT_EQ(item.status(), c.expected) << c.text;
    }
    // What another program put in its place is no entry, and is seen as such at once: a named
    // pipe (opening it would wait for a writer), a sparse gigabyte, a link to a device.
    const std::vector<std::pair<std::string, std::function<void()>>> others{
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
        {"a sparse gigabyte", [&] { std::ofstream(entry).close(); fs::resize_file(entry, std::uintmax_t(1) << 30); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", entry); }},
    };
    for (const auto& [what, make] : others) {
        fs::remove(entry);
        make();
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << what;
    }
    fs::remove(entry);

    EXPECT_EQ(LoginItem(environmentIn(autostart, std::nullopt)).status(), LoginItem::Status::notFound);
    auto sandboxed = environmentIn(autostart, fs::path("/app/bin/quenlot"));
    sandboxed.sandboxed = true;
    LoginItem inSandbox(sandboxed);
    EXPECT_EQ(inSandbox.status(), LoginItem::Status::requiresApproval);
    EXPECT_NE(inSandbox.registerItem(), std::nullopt);
}

TEST(LoginItem, TheRowShowsARefusalUntilALaterSuccess) {
    TemporaryFolder temp;
    const auto autostart = temp.path / "autostart";
    writeFile(autostart, "a file where the folder should be");
    GeneralPaneModel pane(LoginItem(environmentIn(autostart, fs::path("/usr/bin/quenlot"))), [] { return false; });

    pane.setLaunchAtLogin(true);
    EXPECT_FALSE(pane.launchAtLogin());
    EXPECT_FALSE(pane.loginError().isEmpty());

    fs::remove(autostart);
    pane.setLaunchAtLogin(true);
    EXPECT_TRUE(pane.launchAtLogin());
    EXPECT_TRUE(pane.loginError().isEmpty());
    EXPECT_FALSE(pane.needsApproval());

    pane.setLaunchAtLogin(false);
    EXPECT_FALSE(pane.launchAtLogin());
}
