#pragma once

// Putting a new copy of the program in place of the running one. The installed copy is one
// self-contained folder. A new copy is unpacked beside it (same file system), synced, and
// swapped in with one atomic rename; the old copy stays beside it, under a hidden name, until
// the new copy has started. A marker inside the new copy tells it that it was installed by an
// update. Nothing from the archive is ever run except the new program itself, when relaunched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot::update {

// The copy of the program that updates replace.
struct Installation {
    std::filesystem::path folder;      // the installed copy, an absolute path
    std::filesystem::path executable;  // the program inside it, relative ("bin/quenlot")
    std::string version;               // the running version

    // A file that the packaging puts at the top of a copy that may replace itself. A copy
    // without it (installed by the system's package manager, say) is never touched.
    static constexpr std::string_view selfUpdateMarker = ".quenlot-self-update";

    // The copy that `executable` (usually the running program's own path) belongs to, when it
    // lies at <folder>/bin/<name> and <folder> holds the self-update marker.
    static std::optional<Installation> ofExecutable(const std::filesystem::path& executable, std::string version);
};

// $XDG_CACHE_HOME/<bundle identifier>/updates (an absolute XDG_CACHE_HOME only), else
// ~/.cache/<bundle identifier>/updates; none when no home folder is known.
std::optional<std::filesystem::path> standardCacheFolder(std::string_view bundleIdentifier);

// Makes `folder` (and what leads to it) when missing and leaves it a real folder of ours with
// mode 0700; false when that cannot be done (a link, another owner).
bool preparePrivateFolder(const std::filesystem::path& folder);

// A new, empty folder of mode 0700 beside the installed copy, to unpack into.
std::optional<std::filesystem::path> makeStagingFolder(const Installation& installation);
// Where the replaced copy waits until the new one has started.
std::filesystem::path previousCopyPath(const Installation& installation);
// Removes staging folders left by an update that never finished (the process ended midway).
void removeStaleStagingFolders(const Installation& installation);

// Records in the unpacked copy that it comes from an update of `fromVersion`.
bool writeUpdateMarker(const std::filesystem::path& staging, std::string_view fromVersion);
// Whether the running copy was just installed by an update; removes the marker, and the old
// copy that was kept until now. Call once, at start.
bool consumeUpdateMarker(const Installation& installation);

// Swaps the unpacked copy in. On success the installed folder holds the new copy and the old
// one waits at previousCopyPath. On failure the installed copy is as it was, and the error
// says why; the caller removes the staging folder.
std::optional<std::string> installStagedCopy(const std::filesystem::path& staging, const Installation& installation);

} // namespace quenlot::update
