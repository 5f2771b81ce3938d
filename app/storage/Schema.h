#pragma once

// The store's schema and how a file is brought up to it. The version lives in the file's
// `PRAGMA user_version`; each migration step moves it up by one and runs in a transaction of
// its own, so an interrupted upgrade leaves the file at the last complete version.
#include "storage/Sqlite.h"

#include <optional>
#include <span>
#include <string_view>

namespace quenlot::schema {

struct Migration {
    int version;          // the version the file has once this step is done
    std::string_view sql;  // fixed statements; never user text
};

// Every step, oldest first; version 1 is the first schema. Every change of the tables, even
// one made lazily by the store, appends a step: a build meets a file of a later version only as
// one it must not write.
std::span<const Migration> migrations();
// The version this program reads and writes: the last step's.
int currentVersion();

// The file's user_version; none when it cannot be read.
std::optional<int> version(sqlite::Connection& connection);

// Runs each step newer than the file's version, in order, each in its own transaction. A file
// newer than the last step is refused untouched: this program cannot know its tables.
sqlite::Status migrate(sqlite::Connection& connection, std::span<const Migration> steps);

} // namespace quenlot::schema
