#pragma once

// Other applications as the views show them: an application's icon (from its desktop entry's
// Icon= through the icon theme, kept for the life of the process), its display name, and which
// of two applications the user has. Used on the GUI thread.
#include <QHash>
#include <QIcon>
#include <QString>

#include <cstddef>

namespace platform {
class Workspace;
}

namespace quenlot {

class AppIcons {
public:
    // The workspace must outlive the object; without one nothing counts as installed.
    explicit AppIcons(const platform::Workspace* workspace = nullptr) : workspace_(workspace) {}

    // The one the views use, over the workspace the program installs at start.
    static AppIcons& shared();
    void setWorkspace(const platform::Workspace* workspace) { workspace_ = workspace; }

    // The icon of an installed application, the same object on every later call without asking
    // the workspace again; else the "app.dashed" symbol, not kept, so an application installed
    // later is found on a later call.
    QIcon icon(const QString& bundleID);
    bool isCached(const QString& bundleID) const { return cache_.contains(bundleID); }

    // The preferred identifier when it is installed, else the fallback, unchecked.
    QString installedBundleID(const QString& preferred, const QString& fallback) const;

    // The application's display name, less a final ".app"; the identifier itself when no
    // application has it.
    QString appName(const QString& bundleID) const;

    // The fallback icon.
    static QIcon fallbackIcon();

    // An icon of a file that other programs put there (an entry's Icon= path): read only when it
    // is a regular file of at most `largestIconFile` bytes, without blocking on a named pipe, and
    // drawn from those bytes at each size asked for; null when it cannot be.
    static QIcon fileIcon(const QString& path);
    static constexpr std::size_t largestIconFile = std::size_t(8) << 20;
    // An entry's Icon=: an absolute path read as above, else a name of the icon theme.
    static QIcon themeOrFileIcon(const QString& nameOrPath);

private:
    const platform::Workspace* workspace_;
    QHash<QString, QIcon> cache_;
};

// Pairs of a preferred application and a fallback for the demo scenes: a developer tool or a
// terminal, a word processor or a text editor, with the Linux ids of the same kinds.
namespace demoApps {
inline constexpr const char* developer[] = {"com.apple.dt.Xcode", "org.gnome.Builder"};
inline constexpr const char* developerFallback[] = {"com.apple.Terminal", "org.gnome.Terminal"};
inline constexpr const char* writer[] = {"com.apple.iWork.Pages", "libreoffice-writer"};
inline constexpr const char* writerFallback[] = {"com.apple.TextEdit", "org.gnome.TextEditor"};
} // namespace demoApps

} // namespace quenlot
