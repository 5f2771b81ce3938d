#include "storage/Schema.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <string>

namespace quenlot::schema {

namespace {

// Version 1: one table per record type, columns named after the fields. Dates are seconds
// since 2001-01-01Z as REAL, URLs their absolute text, snapshots JSON bytes as BLOB. Indexes
// serve exactly the store's queries; the partial one holds the open notes only.
constexpr std::string_view version1 = R"sql(
CREATE TABLE ResumeRecord (
    id INTEGER PRIMARY KEY,
    contextKey TEXT NOT NULL,
    bundleID TEXT NOT NULL,
    appName TEXT NOT NULL,
    title TEXT NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT,
    note TEXT,
    createdAt REAL NOT NULL,
    leftAt REAL NOT NULL,
    restitutedAt REAL,
    snapshotData BLOB NOT NULL,
    kindRaw TEXT
);
CREATE INDEX ResumeRecordByKey ON ResumeRecord (contextKey, createdAt);
CREATE INDEX ResumeRecordByCreation ON ResumeRecord (createdAt);
CREATE INDEX ResumeRecordOpen ON ResumeRecord (contextKey, leftAt)
    WHERE note IS NOT NULL AND restitutedAt IS NULL;

CREATE TABLE ActivityRecord (
    id INTEGER PRIMARY KEY,
    "timestamp" REAL NOT NULL,
    bundleID TEXT NOT NULL,
    appName TEXT NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT
);
CREATE INDEX ActivityRecordByTime ON ActivityRecord ("timestamp");

CREATE TABLE JournalEntry (
    id INTEGER PRIMARY KEY,
    "date" REAL NOT NULL,
    kindRaw TEXT NOT NULL,
    title TEXT NOT NULL,
    appName TEXT NOT NULL,
    bundleID TEXT NOT NULL,
    duration REAL NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT
);
CREATE INDEX JournalEntryByKind ON JournalEntry (kindRaw, "date");
CREATE INDEX JournalEntryByDate ON JournalEntry ("date");

CREATE TABLE ParkedThought (
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL,
    "text" TEXT NOT NULL,
    createdAt REAL NOT NULL,
    taskTitle TEXT,
    bundleID TEXT,
    doneAt REAL
);
CREATE INDEX ParkedThoughtByUuid ON ParkedThought (uuid);
CREATE INDEX ParkedThoughtByCreation ON ParkedThought (createdAt);

CREATE TABLE ProjectState (
    id INTEGER PRIMARY KEY,
    "key" TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    snapshotData BLOB NOT NULL,
    updatedAt REAL NOT NULL
);
)sql";

// Version 2: ids are never given again once used (AUTOINCREMENT), so that a stale copy of a
// deleted record can never reach a newer, unrelated row. SQLite cannot change a table's key
// in place: each table is rebuilt with every row and id kept, then its indexes remade. The
// sequence of each table starts from its highest kept id.
constexpr std::string_view version2 = R"sql(
CREATE TABLE ResumeRecord2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    contextKey TEXT NOT NULL,
    bundleID TEXT NOT NULL,
    appName TEXT NOT NULL,
    title TEXT NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT,
    note TEXT,
    createdAt REAL NOT NULL,
    leftAt REAL NOT NULL,
    restitutedAt REAL,
    snapshotData BLOB NOT NULL,
    kindRaw TEXT
);
INSERT INTO ResumeRecord2 (id, contextKey, bundleID, appName, title, windowTitle, documentURL, tabURL, note,
                           createdAt, leftAt, restitutedAt, snapshotData, kindRaw)
    SELECT id, contextKey, bundleID, appName, title, windowTitle, documentURL, tabURL, note,
           createdAt, leftAt, restitutedAt, snapshotData, kindRaw FROM ResumeRecord;
DROP TABLE ResumeRecord;
ALTER TABLE ResumeRecord2 RENAME TO ResumeRecord;
CREATE INDEX ResumeRecordByKey ON ResumeRecord (contextKey, createdAt);
CREATE INDEX ResumeRecordByCreation ON ResumeRecord (createdAt);
CREATE INDEX ResumeRecordOpen ON ResumeRecord (contextKey, leftAt)
    WHERE note IS NOT NULL AND restitutedAt IS NULL;

CREATE TABLE ActivityRecord2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "timestamp" REAL NOT NULL,
    bundleID TEXT NOT NULL,
    appName TEXT NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT
);
INSERT INTO ActivityRecord2 (id, "timestamp", bundleID, appName, windowTitle, documentURL, tabURL)
    SELECT id, "timestamp", bundleID, appName, windowTitle, documentURL, tabURL FROM ActivityRecord;
DROP TABLE ActivityRecord;
ALTER TABLE ActivityRecord2 RENAME TO ActivityRecord;
CREATE INDEX ActivityRecordByTime ON ActivityRecord ("timestamp");

CREATE TABLE JournalEntry2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "date" REAL NOT NULL,
    kindRaw TEXT NOT NULL,
    title TEXT NOT NULL,
    appName TEXT NOT NULL,
    bundleID TEXT NOT NULL,
    duration REAL NOT NULL,
    windowTitle TEXT,
    documentURL TEXT,
    tabURL TEXT
);
INSERT INTO JournalEntry2 (id, "date", kindRaw, title, appName, bundleID, duration, windowTitle, documentURL,
                           tabURL)
    SELECT id, "date", kindRaw, title, appName, bundleID, duration, windowTitle, documentURL, tabURL
    FROM JournalEntry;
DROP TABLE JournalEntry;
ALTER TABLE JournalEntry2 RENAME TO JournalEntry;
CREATE INDEX JournalEntryByKind ON JournalEntry (kindRaw, "date");
CREATE INDEX JournalEntryByDate ON JournalEntry ("date");

CREATE TABLE ParkedThought2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT NOT NULL,
    "text" TEXT NOT NULL,
    createdAt REAL NOT NULL,
    taskTitle TEXT,
    bundleID TEXT,
    doneAt REAL
);
INSERT INTO ParkedThought2 (id, uuid, "text", createdAt, taskTitle, bundleID, doneAt)
    SELECT id, uuid, "text", createdAt, taskTitle, bundleID, doneAt FROM ParkedThought;
DROP TABLE ParkedThought;
ALTER TABLE ParkedThought2 RENAME TO ParkedThought;
CREATE INDEX ParkedThoughtByUuid ON ParkedThought (uuid);
CREATE INDEX ParkedThoughtByCreation ON ParkedThought (createdAt);

CREATE TABLE ProjectState2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "key" TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    snapshotData BLOB NOT NULL,
    updatedAt REAL NOT NULL
);
INSERT INTO ProjectState2 (id, "key", name, snapshotData, updatedAt)
    SELECT id, "key", name, snapshotData, updatedAt FROM ProjectState;
DROP TABLE ProjectState;
ALTER TABLE ProjectState2 RENAME TO ProjectState;
)sql";

// Version 3: activity samples are kept in a table per day ("ActivityDay" and the day's number),
// each made with its first sample; the single table of before keeps what it holds. Nothing is
// rewritten at this step: the number alone tells a build of version 2, which knows only the
// single table, that the file is not its own, so that it neither writes nor erases it.
constexpr std::string_view version3 = "";

constexpr std::array<Migration, 3> steps{{{1, version1}, {2, version2}, {3, version3}}};

} // namespace

std::span<const Migration> migrations() { return steps; }

int currentVersion() { return steps.back().version; }

std::optional<int> version(sqlite::Connection& connection) {
    const auto text = connection.scalarText("PRAGMA user_version");
    if (!text) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

sqlite::Status migrate(sqlite::Connection& connection, std::span<const Migration> steps) {
    const auto found = version(connection);
    if (!found) return connection.lastError();
    const int latest = steps.empty() ? 0 : steps.back().version;
    if (*found > latest) {
        return sqlite::Status{SQLITE_CANTOPEN, "schema version " + std::to_string(*found) + " is newer than " +
                                                   std::to_string(latest)};
    }
    for (const auto& step : steps) {
        if (step.version <= *found) continue;
        sqlite::Status status;
        // Immediate: the write lock is taken before the version is read back by anyone else.
        sqlite::Transaction transaction(connection, status, true);
        if (!status.ok()) return status;
        if (status = connection.execute(step.sql); !status.ok()) return status;
        // user_version takes no bound parameter; the number is the program's own constant.
        if (status = connection.execute("PRAGMA user_version = " + std::to_string(step.version)); !status.ok()) {
            return status;
        }
        if (status = transaction.commit(); !status.ok()) return status;
    }
    return sqlite::Status::success();
}

} // namespace quenlot::schema
