#pragma once

// The user's own folders: the home folder and the folders the desktop made for downloads,
// documents, pictures and so on, named in the user's language (~/Téléchargements, ~/Bureau
// on a French desktop). They hold documents of every kind, so their names name no project.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {

// The home folder: HOME when it is absolute, else the password entry's; none without either.
std::optional<std::filesystem::path> homeFolder();

// The folders that user-dirs.dirs assigns (XDG_DESKTOP_DIR="$HOME/Bureau" and the like), in
// file order. Only the two forms the file allows are read: "$HOME/…" and an absolute path.
std::vector<std::filesystem::path> parseUserDirs(std::string_view text, const std::filesystem::path& home);

// The last component of the home folder and of each assigned folder, without the root and
// without the home folder itself.
std::unordered_set<std::string> userFolderNames(const std::optional<std::filesystem::path>& home,
                                                std::string_view userDirsText);

// The same from this user's home and $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs; a missing file gives only the home folder's name). It reads the
// file each time: the application calls it once, at start.
std::unordered_set<std::string> readUserFolderNames();

} // namespace platform
