#pragma once

// Groups tasks into projects: two windows of one repository or folder belong to one project
// even when they are different documents, sites or applications.
#include "ContextCore/Activity.h"
#include "ContextCore/Url.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quenlot {

struct Project {
    std::string name;

    friend bool operator==(const Project&, const Project&) = default;
};

namespace ProjectResolver {

// The project root folder that holds a document's file URL, or none.
using RootFinder = std::function<std::optional<Url>(const Url& documentURL)>;
// The names of the user's own folders, which name no project either: the home folder's name
// and the user's folders in the desktop's language. The application reads them once at start.
using UserFolderNames = std::unordered_set<std::string>;

// Folders that hold documents of every kind and so name no project (exact, case-sensitive).
const std::unordered_set<std::string>& ignoredFolderNames();
// Code-hosting services whose owner/repository pages name a project (lower-case hosts).
const std::unordered_set<std::string>& codeHosts();
// Editors whose titles read "file — workspace — Editor".
const std::unordered_set<std::string>& editorBundleIDs();
// Editors whose titles read "project – file".
bool isJetBrainsFamily(std::string_view bundleID);

// The project a context shows: its document's root or folder, its code-hosting page's
// repository, or the workspace named in its editor's title; none when nothing names one. A
// folder named in `ignoredFolderNames` or in `userFolderNames` names no project.
std::optional<std::string> resolve(const ContextInfo& context, const RootFinder& rootFinder,
                                   const UserFolderNames& userFolderNames);

} // namespace ProjectResolver

} // namespace quenlot

template <>
struct std::hash<quenlot::Project> {
    std::size_t operator()(const quenlot::Project& p) const noexcept { return std::hash<std::string>{}(p.name); }
};
