#pragma once

// Which installed application a window belongs to, named by its desktop-entry id ("org.gnome.gedit",
// without ".desktop"): what the window declares first, then its class against the entries'
// StartupWMClass, then its process's executable against the entries' Exec.
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// What a window and its process tell about their application.
struct WindowClues {
    std::optional<std::string> gtkApplicationId;  // _GTK_APPLICATION_ID
    std::optional<std::string> kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    std::optional<std::string> wmInstance;        // WM_CLASS, first part
    std::optional<std::string> wmClass;           // WM_CLASS, second part
    std::optional<std::string> executable;        // the path of the process's executable
};

// The installed applications. Safe to use from any thread.
class ApplicationCatalog {
public:
    virtual ~ApplicationCatalog() = default;
    virtual bool has(const std::string& id) const = 0;
    virtual std::optional<std::string> withStartupWMClass(const std::string& wmClass) const = 0;
    // By the file name of the program an entry runs.
    virtual std::optional<std::string> withExecutable(const std::string& name) const = 0;
    // The entry's name in the user's language, and its icon (a theme name or a file path).
    virtual std::optional<std::string> name(const std::string& id) const = 0;
    virtual std::optional<std::string> icon(const std::string& id) const = 0;
};

// The entry id of the window's application; when no entry matches, the executable's name (else
// what the window declared, else its class) so that the application still has a stable name;
// none when nothing at all is known.
std::optional<std::string> resolveApplicationId(const WindowClues& clues, const ApplicationCatalog& catalog);

// An entry id from a declared hint: a bare id, a file name or a path, with or without ".desktop".
std::string entryIdFromHint(std::string_view hint);
// The file name of an executable's path, without the " (deleted)" the kernel adds to a
// replaced file.
std::string executableName(std::string_view path);

} // namespace platform::x11
