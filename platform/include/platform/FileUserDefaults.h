#pragma once

// The user defaults kept in a file, and the file's JSON form. Kept apart from UserDefaults.h,
// which most of the application includes: the file's content holds Json values, and so needs
// the whole JSON library.
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The content of a defaults file: the values this version reads, and what it cannot read
// kept as written, so that rewriting the file loses nothing (a value of a type a newer
// version added, a value damaged by hand).
struct DefaultsFile {
    struct Unreadable {
        // The entry as written (an object's members in key order), or null where it could not
        // be kept.
        quenlot::Json value;
        std::string reason;
        // False when `value` is null in its place: the entry nested too deeply to keep a copy
        // of, or held a string that is no text (not UTF-8, or an escape that is no character).
        bool keptAsWritten = true;

        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };

    std::map<std::string, DefaultsValue, std::less<>> values;
    // By key; a key is in one of the two maps only.
    std::map<std::string, Unreadable, std::less<>> unreadable;
    // Entries whose name is no text (not UTF-8, a raw control character, an escape that is no
    // character): no copy of them can be written under any name, so they are left out.
    std::size_t namelessEntries = 0;
    // A newer file keeps its version and its other top-level members when rewritten.
    std::int64_t version = 1;
    quenlot::Json otherMembers = quenlot::Json::object();

    friend bool operator==(const DefaultsFile&, const DefaultsFile&) = default;
};

// One JSON file per application, `defaults.json` in the application's folder: mode 0600 in a
// folder made with mode 0700, rewritten whole on every change through a temporary file,
// fsync, rename and an fsync of the folder, so a crash leaves either the old file or the new
// one. A link to a regular file (a dotfile manager's) is written through, the file keeping its
// mode; where that write fails (the file's folder read-only or full), the link is replaced by
// the store's own file, as the log says. A folder that is itself a link leads to a folder other
// programs may share: the file there keeps its mode too; where that folder is not yet made, it
// is made as a missing folder of the store's own is. What a write that never finished left
// is swept at the next start: in the store's own folder, and in a folder it shares (beside a
// linked file, or behind a linked folder) only what this program's writers, now gone, named as
// theirs. The file is read once, when the object is made, and only when it is a regular file
// (a link to one is read through): opening it never blocks. Each entry is read on its own: one
// that cannot be read is absent to readers and written back as it was (one nested too deeply
// to keep a copy of, or holding a string that is no text, as null; one whose name is no text is
// left out). A file that cannot be read as ours at all (its values written twice among them),
// or that is no regular file, is moved aside (renamed with the time) and the store starts
// empty: it is never overwritten. A folder that cannot be searched at start (its mode, a link
// loop), or a file that is there but cannot be opened or read (its mode, its owner), is left
// alone: the store starts empty and refuses every write of the session, since a write would
// replace the user's settings with the session's defaults. A change that does not reach the file
// (a write that fails, or one that would make the file larger than what is read) is undone: the
// file keeps its last content, and readers and later writes have the value as it was. A write
// that fails is told to the caller each time, and to the log once until a write succeeds or the
// reason changes.
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr std::string_view fileName = "defaults.json";

    // $XDG_CONFIG_HOME/<bundle identifier> (an absolute XDG_CONFIG_HOME only), else
    // ~/.config/<bundle identifier>; none when no home folder is known.
    static std::optional<std::filesystem::path> standardFolder(std::string_view bundleIdentifier);

    // `clock` names a file moved aside and must outlive the store; `logger` gets the failures.
    FileUserDefaults(std::filesystem::path folder, const quenlot::WallClock& clock, Logger logger);

    std::filesystem::path filePath() const { return folder_ / fileName; }
    // What could not be read at start, for the program to tell the user once.
    struct Unreadable {
        std::string_view what; // "folder" or "file"
        std::filesystem::path path;
        std::string reason; // the system's words
    };
    // None when the file was read, or is not there.
    const std::optional<Unreadable>& unreadable() const { return unreadable_; }
    std::filesystem::path writtenPath() const;

    std::optional<DefaultsValue> value(std::string_view key) const override;
    DefaultsWrite set(std::string_view key, DefaultsValue value) override;
    DefaultsWrite remove(std::string_view key) override;

private:
    // A key's entry taken out of the file's content, to put back when a change is undone.
    struct Entry {
        decltype(DefaultsFile::values)::node_type value;
        decltype(DefaultsFile::unreadable)::node_type unreadable;
    };
    Entry takeEntry(std::string_view key);
    void putBack(Entry entry);

    bool ownsFolder() const;
    void load();
    void cannotRead(std::string_view what, std::filesystem::path path, int code);
    void moveAside(const std::string& reason);
    DefaultsWrite save();

    std::filesystem::path folder_;
    const quenlot::WallClock& clock_;
    Logger logger_;
    mutable std::mutex mutex_;
    DefaultsFile file_;
    // Why every write of the session is refused, as callers are told: writing would replace a
    // file this store could not read (one it could not move aside, could not open or read, or
    // one behind a folder it could not search).
    std::optional<std::string> refusal_;
    std::optional<Unreadable> unreadable_;
    // Why the last write failed, as logged: the same failure again is not logged again until a
    // write succeeds.
    std::optional<std::string> loggedFailure_;
};

// The file's JSON form: {"version": 1, "values": {key: {"type": ..., "value": ...}}}, written
// compactly with the keys in order, so that a file read is never written back larger than it
// was written. Decoding reads a file of any version from 1 up entry by entry, and throws
// std::runtime_error only when the text is no such file at all.
std::string encodeDefaults(const DefaultsFile& file);
// The largest defaults file read: the program's own settings fit in a few kilobytes.
inline constexpr std::size_t maximumDefaultsFileBytes = 4 * 1024 * 1024;
DefaultsFile decodeDefaults(std::string_view text);

} // namespace platform
