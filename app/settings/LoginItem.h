#pragma once

// Starting the program when the user logs in: an XDG autostart entry, "<id>.desktop" in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). The entry
// runs the program's own executable; its path is quoted as the Desktop Entry rules require,
// so no character of it can make the line mean another command.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenlot {

class LoginItem {
public:
    enum class Status {
        notRegistered,
        enabled,
        // In a sandbox the desktop's background portal must allow it; nothing is written here.
        requiresApproval,
        // The program's executable is unknown, so there is nothing to start.
        notFound,
    };

    struct Environment {
        // The user's autostart folder; none when no home folder is known.
        std::optional<std::filesystem::path> autostartFolder;
        // What the entry starts; none when unknown.
        std::optional<std::filesystem::path> executable;
        // The entry's file name without ".desktop", the application's identifier.
        std::string entryID = "com.quenlot.app";
        std::string displayName = "Quenlot";
        bool sandboxed = false;

        // This process's: XDG_CONFIG_HOME (absolute only) or HOME, the AppImage's path or
        // /proc/self/exe, and whether a Flatpak sandbox holds it.
        static Environment current(std::string entryID, std::string displayName);
    };

    explicit LoginItem(Environment environment) : environment_(std::move(environment)) {}

    Status status() const;
    // Writes the entry (atomically, mode 0644) or removes it; the failure's text, for the user.
    std::optional<std::string> registerItem();
    std::optional<std::string> unregisterItem();

    std::optional<std::filesystem::path> entryPath() const;

    // The Exec value for an argument vector: each argument that holds a reserved character is
    // double-quoted with `"`, `` ` ``, `$` and `\` escaped, every `%` is doubled, and the
    // result is escaped as a string value (`\\`, `\n`, `\t`, `\r`).
    static std::string execValue(const std::vector<std::string>& arguments);
    // A string value's escapes: `\\`, `\n`, `\t`, `\r`.
    static std::string escapedStringValue(const std::string& text);

private:
    Environment environment_;
};

} // namespace quenlot
