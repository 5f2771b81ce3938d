#include "ContextCore/ProjectResolver.h"

#include "ContextCore/Text.h"

#include <vector>

namespace quenlot::ProjectResolver {

namespace {

// Every part between separators, trimmed; empty parts are kept.
std::vector<std::string> titleParts(std::string_view title, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto found = title.find(separator, start);
        parts.push_back(text::trimmedSpaces(title.substr(start, found == std::string_view::npos ? found : found - start)));
        if (found == std::string_view::npos) break;
        start = found + separator.size();
    }
    return parts;
}

// The URL of the folder holding the document (its last path component removed).
std::optional<Url> enclosingFolder(const Url& document) {
    UrlComponents c = document.components();
    std::string_view path = c.path;
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    auto slash = path.rfind('/');
    c.path = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    c.query.reset();
    c.fragment.reset();
    return Url::parse(c.string());
}

std::optional<std::string> fromDocument(const Url& document, const RootFinder& rootFinder,
                                        const UserFolderNames& userFolderNames) {
    if (rootFinder) {
        if (auto root = rootFinder(document)) return root->lastPathComponent();
    }
    auto folder = enclosingFolder(document);
    if (!folder) return std::nullopt;
    auto name = folder->lastPathComponent();
    if (name.empty() || name == "/" || ignoredFolderNames().contains(name) || userFolderNames.contains(name)) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> fromCodeHost(const Url& tab) {
    auto host = tab.host();
    if (!host) return std::nullopt;
    auto lower = text::lowercased(*host);
    if (lower.starts_with("www.")) lower.erase(0, 4);
    if (!codeHosts().contains(lower)) return std::nullopt;

    std::vector<std::string_view> components;
    std::string_view path = tab.path();
    for (std::size_t start = 0; start <= path.size();) {
        auto slash = path.find('/', start);
        auto segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!segment.empty()) components.push_back(segment);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (components.size() < 2) return std::nullopt;
    return text::percentDecoded(components[1]);  // owner/repository
}

std::optional<std::string> fromEditorTitle(std::string_view title) {
    auto parts = titleParts(title, " \u2014 ");
    for (std::string_view editor : {"Visual Studio Code", "Cursor", "Windsurf"}) {
        if (parts.back().starts_with(editor)) {
            parts.pop_back();
            break;
        }
    }
    if (parts.size() >= 2 && !parts.back().empty()) return parts.back();
    return std::nullopt;
}

std::optional<std::string> fromJetBrainsTitle(std::string_view title) {
    auto parts = titleParts(title, " \u2013 ");
    if (parts.size() >= 2 && !parts.front().empty()) return parts.front();
    return std::nullopt;
}

} // namespace

const std::unordered_set<std::string>& ignoredFolderNames() {
    static const std::unordered_set<std::string> table{
        "Desktop", "Documents", "Downloads", "Movies", "Music", "Pictures", "Public", "tmp", "private",
        "com~apple~CloudDocs", "Mobile Documents", "Library", "Users", "Volumes",
        // The same places on a Linux desktop: the XDG user folders' English names and the roots
        // of homes and mounts.
        "Videos", "Templates", "home", "media", "mnt", "run"};
    return table;
}

const std::unordered_set<std::string>& codeHosts() {
    static const std::unordered_set<std::string> table{"github.com", "gitlab.com", "bitbucket.org"};
    return table;
}

const std::unordered_set<std::string>& editorBundleIDs() {
    static const std::unordered_set<std::string> table{
        "com.microsoft.VSCode", "com.microsoft.VSCodeInsiders", "com.todesktop.230313mzl4w4u92",
        "com.exafunction.windsurf",
        // The same editors on a Linux desktop, by desktop-entry id (package and Flatpak).
        "code", "code-insiders", "com.visualstudio.code", "cursor", "windsurf"};
    return table;
}

bool isJetBrainsFamily(std::string_view bundleID) {
    // "jetbrains-idea", "jetbrains-pycharm", "jetbrains-studio"... are the Linux desktop-entry ids.
    return bundleID.starts_with("com.jetbrains.") || bundleID == "com.google.android.studio" ||
           bundleID.starts_with("jetbrains-") || bundleID == "android-studio" ||
           bundleID == "com.google.AndroidStudio";
}

std::optional<std::string> resolve(const ContextInfo& context, const RootFinder& rootFinder,
                                   const UserFolderNames& userFolderNames) {
    if (context.documentURL && context.documentURL->isFileUrl()) {
        if (auto name = fromDocument(*context.documentURL, rootFinder, userFolderNames)) return name;
    }
    if (context.tabURL) {
        if (auto name = fromCodeHost(*context.tabURL)) return name;
    }
    if (context.windowTitle && editorBundleIDs().contains(context.bundleID)) {
        if (auto name = fromEditorTitle(*context.windowTitle)) return name;
    }
    if (context.windowTitle && isJetBrainsFamily(context.bundleID)) {
        if (auto name = fromJetBrainsTitle(*context.windowTitle)) return name;
    }
    return std::nullopt;
}

} // namespace quenlot::ProjectResolver
