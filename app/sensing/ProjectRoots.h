#pragma once

// The project folder a document belongs to: the nearest enclosing checkout (a folder holding
// ".git"), else the nearest enclosing folder holding a known build manifest. Documents come
// from other applications and may sit on a dead network mount, so the folders are examined on
// a worker with a deadline.
#include "ContextCore/Activity.h"
#include "ContextCore/Url.h"
#include "platform/FileSystem.h"
#include "platform/SerialWorker.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quenlot {

class ProjectRoots {
public:
    // The checkout marker first, then the build manifests in the order they are tested: first
    // the manifest of this platform's own packages (a Debian source package's control file,
    // which sits in the package's root folder), then those of the languages' package managers.
    static constexpr std::array<std::string_view, 10> markers{
        ".git",    "debian/control", "package.json", "Cargo.toml",   "go.mod",
        "pyproject.toml", "Gemfile", "composer.json", "build.gradle", "pom.xml",
    };

    // `files` must outlive every walk, an abandoned one included. A walk that has not answered
    // within `deadline` seconds is a miss that is not remembered.
    ProjectRoots(const platform::FileSystem& files, platform::Scheduler& scheduler,
                 platform::SerialWorker::Mode mode = platform::SerialWorker::Mode::thread,
                 platform::Duration deadline = 1.0);
    ~ProjectRoots();

    // Ends the lookups in hand (they find no root); later ones find none at once.
    void shutDown() { worker_.close(); }
    ProjectRoots(const ProjectRoots&) = delete;
    ProjectRoots& operator=(const ProjectRoots&) = delete;

    // The root folder of a file document, or none. Answered from memory once the document's
    // folder has been resolved, also when there was no root.
    platform::Task<std::optional<Url>> root(Url document);
    // The context's project, with this root finder for its document; `userFolderNames` as the
    // resolver takes them.
    platform::Task<std::optional<std::string>> project(ContextInfo context,
                                                       std::unordered_set<std::string> userFolderNames);

    // The walk itself, on the calling thread: the root folder's path for the documents of
    // `folder`, or none. `home` and everything above it are never roots.
    static std::optional<std::filesystem::path> walk(const platform::FileSystem& files, std::filesystem::path folder,
                                                     const std::filesystem::path& home);

private:
    struct Walks;

    const platform::FileSystem& files_;
    std::filesystem::path home_;
    platform::Duration deadline_;
    std::map<std::string, std::optional<Url>> cache_;
    std::shared_ptr<Walks> walks_;
    // Last, so that it goes first: the lookups it resumes on leaving still find the rest.
    platform::SerialWorker worker_;
};

} // namespace quenlot
