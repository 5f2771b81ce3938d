#include "platform/UserFolders.h"

#include "platform/BoundedFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// The quoted value of one XDG_<NAME>_DIR="…" line; backslashes escape the next character.
std::optional<std::string> assignedValue(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with("XDG_")) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || !line.substr(0, equals).ends_with("_DIR")) return std::nullopt;
    std::string_view rest = line.substr(equals + 1);
    if (!rest.starts_with('"')) return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            value += rest[++i];
        } else if (rest[i] == '"') {
            return value;
        } else {
            value += rest[i];
        }
    }
    return std::nullopt;  // no closing quote
}

// Normal form without a trailing separator, so that "/home/me/" is "/home/me".
std::filesystem::path tidy(const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

} // namespace

std::optional<std::filesystem::path> homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> parseUserDirs(std::string_view text, const std::filesystem::path& home) {
    std::vector<std::filesystem::path> folders;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto value = assignedValue(line);
        if (!value) continue;
        if (*value == "$HOME" || value->starts_with("$HOME/")) {
            folders.push_back(home / std::string_view(*value).substr(std::min<std::size_t>(value->size(), 6)));
        } else if (value->starts_with('/')) {
            folders.emplace_back(*value);
        }
    }
    return folders;
}

std::unordered_set<std::string> userFolderNames(const std::optional<std::filesystem::path>& home,
                                                std::string_view userDirsText) {
    std::unordered_set<std::string> names;
    if (!home) return names;
    const auto ownHome = tidy(*home);
    if (ownHome.has_filename()) names.insert(ownHome.filename().string());
    for (const auto& assigned : parseUserDirs(userDirsText, *home)) {
        // A folder set to the home folder itself is how a desktop turns one off.
        const auto folder = tidy(assigned);
        if (folder != ownHome && folder.has_filename()) names.insert(folder.filename().string());
    }
    return names;
}

std::unordered_set<std::string> readUserFolderNames() {
    const auto home = homeFolder();
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else if (home) {
        config = *home / ".config";
    }
    std::string text;
    // The desktop's tool writes it, a dotfile manager may link it anywhere: only a regular file
    // of a bounded size is read (a few hundred bytes are real), without blocking on a named pipe.
    constexpr std::size_t largestUserDirs = std::size_t(1) << 20;
    if (!config.empty()) {
        if (auto read = readBoundedFile(config / "user-dirs.dirs", largestUserDirs)) text = std::move(read.bytes);
    }
    return userFolderNames(home, text);
}

} // namespace platform
