#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace platform;

namespace {

namespace fs = std::filesystem;

// As a French desktop writes it, with the forms the file may take and some it may not.
constexpr std::string_view frenchUserDirs = R"(# This file is written by xdg-user-dirs-update
# If you want to change or add directories, just edit the line you're
# interested in. All local changes will be retained on the next run.
XDG_DESKTOP_DIR="$HOME/Bureau"
XDG_DOWNLOAD_DIR="$HOME/Téléchargements"
XDG_TEMPLATES_DIR="$HOME/"
XDG_PUBLICSHARE_DIR="$HOME/Public"
XDG_DOCUMENTS_DIR="$HOME/Mes\ \"documents\""
XDG_MUSIC_DIR="/data/Musique/"
XDG_PICTURES_DIR="$HOME/Images/../Photos"
  XDG_VIDEOS_DIR="$HOME/Vidéos"
XDG_OTHER_DIR=$HOME/SansGuillemets
XDG_BROKEN_DIR="$HOME/Ouvert
OTHER_DIR="$HOME/Ailleurs"
XDG_RELATIVE_DIR="Relatif"
XDG_ROOT_DIR="/")";

TEST(UserFolders, ReadsTheAssignedFoldersInTheirTwoForms) {
    const std::vector<fs::path> expected{"/home/me/Bureau",           "/home/me/Téléchargements",
                                         "/home/me/",                 "/home/me/Public",
                                         "/home/me/Mes \"documents\"", "/data/Musique/",
                                         "/home/me/Images/../Photos", "/home/me/Vidéos",
                                         "/"};
    EXPECT_EQ(parseUserDirs(frenchUserDirs, "/home/me"), expected);
}

TEST(UserFolders, NamesAreTheLastComponentsWithTheHomeFolders) {
    const std::unordered_set<std::string> expected{"me",     "Bureau",  "Téléchargements", "Public",
                                                   "Mes \"documents\"", "Musique", "Photos", "Vidéos"};
    EXPECT_EQ(userFolderNames(fs::path("/home/me/"), frenchUserDirs), expected);
    EXPECT_EQ(userFolderNames(fs::path("/home/me"), ""), (std::unordered_set<std::string>{"me"}));
    EXPECT_EQ(userFolderNames(fs::path("/"), "XDG_DESKTOP_DIR=\"$HOME/Desk\""),
              (std::unordered_set<std::string>{"Desk"}));
    EXPECT_TRUE(userFolderNames(std::nullopt, frenchUserDirs).empty());
}

// Sets environment variables for its lifetime.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* now = std::getenv(name);
        saved_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        const char* now = std::getenv(name);
        saved_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
        ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UserFolders, ReadFromTheUsersConfigurationFolder) {
    std::string pattern = (fs::temp_directory_path() / "quenlot-folders-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const auto home = root / "ana";
    fs::create_directories(home / ".config");
    fs::create_directories(root / "xdg");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    std::ofstream(root / "xdg" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n";
    {
        ScopedEnvironment environment;
        environment.set("HOME", home.string());
        environment.unset("XDG_CONFIG_HOME");
        EXPECT_EQ(homeFolder(), home);
        EXPECT_EQ(readUserFolderNames(), (std::unordered_set<std::string>{"ana", "Bureau"}));
        environment.set("XDG_CONFIG_HOME", (root / "xdg").string());
        EXPECT_EQ(readUserFolderNames(), (std::unordered_set<std::string>{"ana", "Escritorio"}));
        environment.set("XDG_CONFIG_HOME", (root / "missing").string());
        EXPECT_EQ(readUserFolderNames(), (std::unordered_set<std::string>{"ana"}));
        // A named pipe in its place (opening it would wait for a writer) is no file.
        fs::create_directories(root / "piped");
        ASSERT_EQ(::mkfifo((root / "piped" / "user-dirs.dirs").c_str(), 0600), 0);
        environment.set("XDG_CONFIG_HOME", (root / "piped").string());
        EXPECT_EQ(readUserFolderNames(), (std::unordered_set<std::string>{"ana"}));
        // A relative HOME is no home: the password entry's is used instead.
        environment.set("HOME", "relative");
        EXPECT_NE(homeFolder(), fs::path("relative"));
    }
    fs::remove_all(root);
}

} // namespace
