#pragma once

// What quitting could not write to the store file waits beside it ("Quenlot.store-pending") and
// runs at the next start. The file is written whole or not at all: it is made in memory, written
// under another name, synced, and renamed over the last one, so that a kill at any instant leaves
// the earlier file or none. By the next start it may be anything, so it is read as outside input:
// a regular file of bounded size, read into memory (no lock, journal or temporary file of its
// own), holding the two tables a write makes and nothing else (no view, no trigger), a bounded
// number of changes, each one the store makes with values of the types and lengths the store
// writes. A file that cannot be used is set aside under another name, never left to block the
// next quit's file.
#include "storage/PendingChanges.h"
#include "storage/Sqlite.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot::kept {

using Change = PendingChanges::Change;

// The files beside the store file `store`: the kept changes; a write of them not yet renamed into
// place (a kill left it); a kept file a start could not use, set aside.
std::filesystem::path changesPath(const std::filesystem::path& store);
std::filesystem::path writingPath(const std::filesystem::path& store);
std::filesystem::path setAsidePath(const std::filesystem::path& store);

// What a kept file holds at most. A write keeps the first changes up to these; a file past them
// is refused whole.
inline constexpr std::size_t maxChanges = 100'000;
// The bytes of the changes' statements and values a write keeps, and the size of a file read:
// a file's own pages add less than half again to what it holds.
inline constexpr std::size_t maxChangeBytes = std::size_t{32} << 20;
inline constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

// The longest value of each kind the store writes, and so reads back: what the user wrote (a
// parked thought, a note: what the notch's field takes), what the desktop named (a title, an
// address, an application), and a workspace snapshot.
inline constexpr std::size_t userTextBytes = 4096;
inline constexpr std::size_t sensedTextBytes = std::size_t{1} << 20;
inline constexpr std::size_t snapshotBytes = std::size_t{16} << 20;

// Why a change is none the store makes, or one of its values is not of its column's type or
// length; none when it may run.
using Check = std::function<std::optional<std::string>(const Change&)>;
// The store's own check, made with its statements.
std::optional<std::string> storeChangeProblem(const Change& change);

struct Written {
    sqlite::Status status;
    // How many of the changes, the first ones, the file holds; those after them are lost.
    std::size_t kept = 0;
    // Why the rest was left out, when some was.
    std::string leftOut;
};

// Called after each step of a write that reaches the disk (a tool or a test stops it there).
using Step = std::function<void()>;

// Replaces the kept file beside `store` with `changes`, as many of the first as the bounds take
// and `check` allows.
Written write(const std::filesystem::path& store, std::span<const Change> changes, const Check& check,
              const Step& afterStep = {});

struct Read {
    enum class Outcome {
        absent,
        read,
        // The file cannot be used: it is to be set aside.
        refused,
    };
    Outcome outcome = Outcome::absent;
    std::vector<Change> changes;
    // Why it was refused.
    std::string reason;
};

// The kept file beside `store`, changes marked as kept by an earlier session.
Read read(const std::filesystem::path& store, const Check& check);
// The same over a file's bytes, whatever they are.
Read readBytes(std::string_view bytes, const Check& check);

// Moves the kept file beside `store` to its set-aside name, in place of an earlier one.
sqlite::Status setAside(const std::filesystem::path& store);

// Removes every file above beside `store`: the first failure, if any.
sqlite::Status removeAll(const std::filesystem::path& store);
// Removes the kept file alone, and what an earlier version left with it (its journal).
sqlite::Status removeChanges(const std::filesystem::path& store);
// Removes what a write killed before its rename left.
void removeUnfinishedWrite(const std::filesystem::path& store);

} // namespace quenlot::kept
