#include "storage/Store.h"

#include "storage/ActivityDays.h"
#include "storage/KeptChanges.h"
#include "storage/PendingChanges.h"
#include "storage/Schema.h"
#include "storage/Sqlite.h"

#include "platform/Bundle.h"
#include "platform/Scheduler.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <set>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace quenlot {

using sqlite::Blob;
using sqlite::Statement;
using sqlite::Status;
using sqlite::Value;
using activity_days::Day;

namespace {

constexpr std::string_view fallbackBundleIdentifier = "com.quenlot.app";

// ---- SQL ---------------------------------------------------------------------------------
// Every statement is a fixed text with numbered parameters; values are only ever bound.
// The column lists are shared by the statements that read and write each table.

#define QUENLOT_RESUME_COLUMNS                                                                              \
    "id, contextKey, bundleID, appName, title, windowTitle, documentURL, tabURL, note, createdAt, leftAt, " \
    "restitutedAt, snapshotData, kindRaw"
#define QUENLOT_JOURNAL_COLUMNS \
    "id, \"date\", kindRaw, title, appName, bundleID, duration, windowTitle, documentURL, tabURL"
#define QUENLOT_THOUGHT_COLUMNS "id, uuid, \"text\", createdAt, taskTitle, bundleID, doneAt"
#define QUENLOT_PROJECT_COLUMNS "id, \"key\", name, snapshotData, updatedAt"

// What a value bound to a statement the store makes may be: a row's id; an insert's id (none
// lets SQLite choose); a date or a duration; a text the desktop gave (a title, an address, a
// name); a text the user wrote (a note, a thought); a workspace snapshot. Each optional one
// may also be NULL.
enum class Param : std::uint8_t {
    id,
    newId,
    number,
    optionalNumber,
    text,
    optionalText,
    userText,
    optionalUserText,
    snapshot
};

// One table: its name and its columns, id first, in the order of its records' values(), with
// what each column's value may be. An update names, from this list, only the columns it writes.
struct Table {
    std::string_view name;
    std::span<const std::string_view> columns;
    std::span<const Param> params;
    std::string_view insert;
    std::string_view remove;
    std::string_view exists;
    // The highest id the table has given out, or that a row holds: ids are never given twice.
    std::string_view lastId;
    // For an activity day's table, its day: its ids start above that day's sequence start.
    Day day = 0;
};

#define QUENLOT_TABLE_STATEMENTS(T)                                                          \
    "DELETE FROM " T " WHERE id = ?1", "SELECT 1 FROM " T " WHERE id = ?1",                  \
        "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = '" T "'), 0), "   \
        "coalesce((SELECT max(id) FROM " T "), 0))"

constexpr std::array<std::string_view, 14> resumeColumns{
    "id",     "contextKey", "bundleID", "appName",      "title",        "windowTitle", "documentURL",
    "tabURL", "note",       "createdAt", "leftAt",      "restitutedAt", "snapshotData", "kindRaw"};
constexpr std::array<Param, 14> resumeParams{
    Param::id,           Param::text,         Param::text,         Param::text,   Param::text,
    Param::optionalText, Param::optionalText, Param::optionalText, Param::optionalUserText,
    Param::number,       Param::number,       Param::optionalNumber, Param::snapshot, Param::optionalText};
constexpr Table resumeTable{
    "ResumeRecord", resumeColumns, resumeParams,
    "INSERT INTO ResumeRecord (" QUENLOT_RESUME_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
    "?13, ?14)",
    QUENLOT_TABLE_STATEMENTS("ResumeRecord")};

constexpr std::array<std::string_view, 7> activityColumns{"id",          "\"timestamp\"", "bundleID", "appName",
                                                          "windowTitle", "documentURL",   "tabURL"};
constexpr std::array<Param, 7> activityParams{Param::id,           Param::number,       Param::text,
                                              Param::text,         Param::optionalText, Param::optionalText,
                                              Param::optionalText};

constexpr std::array<std::string_view, 10> journalColumns{"id",       "\"date\"", "kindRaw",     "title",
                                                          "appName",  "bundleID", "duration",    "windowTitle",
                                                          "documentURL", "tabURL"};
constexpr std::array<Param, 10> journalParams{Param::id,   Param::number, Param::text,         Param::text,
                                               Param::text, Param::text,   Param::number,       Param::optionalText,
                                               Param::optionalText, Param::optionalText};
constexpr Table journalTable{
    "JournalEntry", journalColumns, journalParams,
    "INSERT INTO JournalEntry (" QUENLOT_JOURNAL_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
    QUENLOT_TABLE_STATEMENTS("JournalEntry")};

constexpr std::array<std::string_view, 7> thoughtColumns{"id",        "uuid",     "\"text\"", "createdAt",
                                                         "taskTitle", "bundleID", "doneAt"};
constexpr std::array<Param, 7> thoughtParams{Param::id,     Param::text,         Param::userText,
                                              Param::number, Param::optionalText, Param::optionalText,
                                              Param::optionalNumber};
constexpr Table thoughtTable{
    "ParkedThought", thoughtColumns, thoughtParams,
    "INSERT INTO ParkedThought (" QUENLOT_THOUGHT_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    QUENLOT_TABLE_STATEMENTS("ParkedThought")};

constexpr std::array<std::string_view, 5> projectColumns{"id", "\"key\"", "name", "snapshotData", "updatedAt"};
constexpr std::array<Param, 5> projectParams{Param::id, Param::text, Param::text, Param::snapshot, Param::number};
constexpr Table projectTable{
    "ProjectState", projectColumns, projectParams,
    "INSERT INTO ProjectState (" QUENLOT_PROJECT_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5)",
    QUENLOT_TABLE_STATEMENTS("ProjectState")};

#undef QUENLOT_TABLE_STATEMENTS

// The project's row is found by its key, never duplicated.
constexpr std::string_view upsertProject =
    "INSERT INTO ProjectState (" QUENLOT_PROJECT_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (\"key\") DO UPDATE SET name = excluded.name, snapshotData = excluded.snapshotData, "
    "updatedAt = excluded.updatedAt";

constexpr std::string_view selectOpenNotes =
    "SELECT contextKey, max(leftAt) FROM ResumeRecord WHERE note IS NOT NULL AND restitutedAt IS NULL "
    "GROUP BY contextKey";
constexpr std::string_view selectLatestOpenResume =
    "SELECT " QUENLOT_RESUME_COLUMNS " FROM ResumeRecord WHERE contextKey = ?1 AND note IS NOT NULL "
    "AND restitutedAt IS NULL ORDER BY createdAt DESC, id DESC LIMIT 1";
constexpr std::string_view selectLatestResume = "SELECT " QUENLOT_RESUME_COLUMNS
                                                " FROM ResumeRecord WHERE contextKey = ?1 "
                                                "ORDER BY createdAt DESC, id DESC LIMIT 1";
constexpr std::string_view selectResumeInRange = "SELECT " QUENLOT_RESUME_COLUMNS
                                                 " FROM ResumeRecord WHERE createdAt >= ?1 AND createdAt < ?2 "
                                                 "ORDER BY createdAt DESC, id DESC";
constexpr std::string_view restitute =
    "UPDATE ResumeRecord SET restitutedAt = ?2 WHERE contextKey = ?1 AND restitutedAt IS NULL";
constexpr std::string_view selectProject =
    "SELECT " QUENLOT_PROJECT_COLUMNS " FROM ProjectState WHERE \"key\" = ?1 LIMIT 1";
constexpr std::string_view selectJournalInRange =
    "SELECT " QUENLOT_JOURNAL_COLUMNS " FROM JournalEntry WHERE kindRaw = ?1 AND \"date\" >= ?2 AND \"date\" < ?3 "
    "ORDER BY \"date\", id";
constexpr std::string_view countJournalInRange =
    "SELECT count(*) FROM JournalEntry WHERE kindRaw = ?1 AND \"date\" >= ?2 AND \"date\" < ?3";
constexpr std::string_view selectLastJournalDate =
    "SELECT \"date\" FROM JournalEntry WHERE \"date\" < ?1 ORDER BY \"date\" DESC LIMIT 1";
constexpr std::string_view selectOpenThoughts = "SELECT " QUENLOT_THOUGHT_COLUMNS
                                                " FROM ParkedThought WHERE doneAt IS NULL AND createdAt >= ?1 "
                                                "ORDER BY createdAt, id";
// The menu's few, in the same order, and how many there are in all.
constexpr std::string_view selectOldestOpenThoughts = "SELECT " QUENLOT_THOUGHT_COLUMNS
                                                      " FROM ParkedThought WHERE doneAt IS NULL "
                                                      "ORDER BY createdAt, id LIMIT ?1";
constexpr std::string_view countOpenThoughts = "SELECT count(*) FROM ParkedThought WHERE doneAt IS NULL";
// The history window's lists, newest first.
constexpr std::string_view selectJournalSince = "SELECT " QUENLOT_JOURNAL_COLUMNS
                                                " FROM JournalEntry WHERE \"date\" >= ?1 ORDER BY \"date\" DESC, id DESC";
constexpr std::string_view selectNotedResumes = "SELECT " QUENLOT_RESUME_COLUMNS
                                                " FROM ResumeRecord WHERE note IS NOT NULL ORDER BY createdAt DESC, id DESC";
constexpr std::string_view selectAllThoughts = "SELECT " QUENLOT_THOUGHT_COLUMNS
                                               " FROM ParkedThought ORDER BY createdAt DESC, id DESC";
constexpr std::string_view selectRecentNotes = "SELECT " QUENLOT_RESUME_COLUMNS
                                               " FROM ResumeRecord WHERE note IS NOT NULL "
                                               "ORDER BY createdAt DESC, id DESC LIMIT ?1";
constexpr std::string_view selectThoughtId = "SELECT id FROM ParkedThought WHERE uuid = ?1 ORDER BY id LIMIT 1";
constexpr std::string_view selectProjectId = "SELECT id FROM ProjectState WHERE \"key\" = ?1";
constexpr std::string_view setThoughtDoneAt = "UPDATE ParkedThought SET doneAt = ?2 WHERE id = ?1";
// Every activity table of a database, by name.
constexpr std::string_view selectActivityTables =
    "SELECT name FROM sqlite_master "
    "WHERE type = 'table' AND (name = 'ActivityRecord' OR name GLOB 'ActivityDay[1-9]*')";
constexpr std::string_view selectTableExists = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
// A day's table starts its sequence where its ids begin (never below where it already is).
constexpr std::string_view seedSequence =
    "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 "
    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)";

#undef QUENLOT_RESUME_COLUMNS
#undef QUENLOT_JOURNAL_COLUMNS
#undef QUENLOT_THOUGHT_COLUMNS
#undef QUENLOT_PROJECT_COLUMNS

// The record types kept in fixed tables, in schema order; activity is kept by day.
constexpr std::array<const Table*, 4> tables{&resumeTable, &journalTable, &thoughtTable, &projectTable};
// The key of the activity rows moved from memory into the file, whatever their day.
constexpr std::string_view activityMoves = activity_days::legacyTable;

// A store that fell back to memory gives ids above this one. Its rows, moved into the file once
// that opens, take the file's next ids, and no id can then name two rows: the file never holds
// an id this high. Below 2^53, as the views carry ids in JavaScript numbers.
constexpr RowId memoryIdBase = RowId{1} << 52;

// After a fall back to memory the file is tried again: first after this many seconds, then
// each time after twice the wait before, up to the last.
constexpr double firstRetry = 5;
constexpr double lastRetry = 300;

// Why an erase did not reach the file, which the store could not open (and why it could not).
std::string storeOutOfReach(const std::string& why) {
    return "fichier du store hors d'atteinte (" + why + "), effacé dès qu'il s'ouvrira";
}

// The erase order is the schema order of the record types; activity is erased by its own days.
constexpr std::array<std::string_view, 4> deleteEverything{"DELETE FROM ResumeRecord", "DELETE FROM JournalEntry",
                                                           "DELETE FROM ParkedThought", "DELETE FROM ProjectState"};

// ---- activity by day -----------------------------------------------------------------------

// The statements of one activity table, a day's or the legacy one, over its name: made of the
// day's number, never of outside text. A Table views them, so an instance never moves.
struct ActivityTable {
    explicit ActivityTable(Day day)
        : name(activity_days::tableName(day)),
          insert("INSERT INTO " + name +
                 " (id, \"timestamp\", bundleID, appName, windowTitle, documentURL, tabURL) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          remove("DELETE FROM " + name + " WHERE id = ?1"),
          exists("SELECT 1 FROM " + name + " WHERE id = ?1"),
          // A day's table may not be made yet (its creation waits for the write lock): its
          // sequence alone says which ids it gave, as AUTOINCREMENT keeps it past every row.
          lastId(day == 0 ? "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = '" + name +
                                "'), 0), coalesce((SELECT max(id) FROM " + name + "), 0))"
                          : "SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = '" + name + "'), 0)"),
          oldest("SELECT min(\"timestamp\") FROM " + name),
          newest("SELECT max(\"timestamp\") FROM " + name),
          purgeBefore("DELETE FROM " + name + " WHERE \"timestamp\" < ?1"),
          // The time of the row just past the first ?2 before the cutoff, oldest first: a purge
          // that stops there deletes ?2 rows at most, by a range of the time index.
          purgeBound("SELECT \"timestamp\" FROM " + name +
                     " WHERE \"timestamp\" < ?1 ORDER BY \"timestamp\" LIMIT 1 OFFSET ?2"),
          // More rows than a purge's limit share that time: they go together.
          purgeThrough("DELETE FROM " + name + " WHERE \"timestamp\" <= ?1"),
          // A day's table goes whole; the legacy one is the schema's and stays, empty.
          erase(day == 0 ? "DELETE FROM " + name : "DROP TABLE " + name),
          create{"CREATE TABLE IF NOT EXISTS " + name +
                     " (id INTEGER PRIMARY KEY AUTOINCREMENT, \"timestamp\" REAL NOT NULL, bundleID TEXT NOT NULL, "
                     "appName TEXT NOT NULL, windowTitle TEXT, documentURL TEXT, tabURL TEXT)",
                 "CREATE INDEX IF NOT EXISTS " + name + "ByTime ON " + name + " (\"timestamp\")"},
          table{name, activityColumns, activityParams, insert, remove, exists, lastId, day} {}
    ActivityTable(const ActivityTable&) = delete;
    ActivityTable& operator=(const ActivityTable&) = delete;

    Day day() const { return table.day; }
    // Every statement above, to forget them once the table is gone.
    std::array<const std::string*, 12> statements() const {
        return {&insert, &remove,       &exists,       &lastId, &oldest,    &newest,
                &purgeBefore, &purgeBound, &purgeThrough, &erase, &create[0], &create[1]};
    }

    const std::string name;
    const std::string insert, remove, exists, lastId;
    const std::string oldest, newest, purgeBefore, purgeBound, purgeThrough, erase;
    // The table and its time index, each made only if missing.
    const std::array<std::string, 2> create;
    const Table table;
};

// The days whose activity tables a database holds (0: the legacy table), oldest first.
Status activityDays(sqlite::Connection& connection, std::vector<Day>& days) {
    Status status;
    Statement select = connection.prepare(selectActivityTables, status);
    if (!status.ok()) return status;
    Statement::Step step = Statement::Step::row;
    while ((step = select.step()) == Statement::Step::row) {
        if (const auto day = activity_days::dayOfTable(select.text(0))) days.push_back(*day);
    }
    if (step == Statement::Step::error) return select.lastError();
    std::ranges::sort(days);
    return status;
}

// ---- values --------------------------------------------------------------------------------

Value idValue(RowId id) {
    if (id == 0) return std::monostate{};
    return std::int64_t{id};
}
Value date(Date d) { return d.seconds; }
Value optionalDate(const std::optional<Date>& d) {
    if (!d) return std::monostate{};
    return d->seconds;
}
// Whatever a caller put in a record, no stored URL carries credentials.
Value optionalUrl(const std::optional<Url>& url) {
    if (!url) return std::monostate{};
    return url->withoutUserInfo().absoluteString();
}

std::optional<Url> urlColumn(const Statement& row, int column) {
    const auto text = row.optionalText(column);
    if (!text) return std::nullopt;
    return Url::parse(*text);
}
std::optional<Date> dateColumn(const Statement& row, int column) {
    const auto seconds = row.optionalReal(column);
    if (!seconds) return std::nullopt;
    return Date(*seconds);
}

// Every row's values, id first, in the column order of its insert and update statements.
std::vector<Value> values(const ResumeRecord& r) {
    return {idValue(r.id),           r.contextKey,
            r.bundleID,              r.appName,
            r.title,                 sqlite::optionalText(r.windowTitle),
            optionalUrl(r.documentURL), optionalUrl(r.tabURL),
            sqlite::optionalText(r.note), date(r.createdAt),
            date(r.leftAt),          optionalDate(r.restitutedAt),
            Blob{r.snapshotData},    sqlite::optionalText(r.kindRaw)};
}
std::vector<Value> values(const ActivityRecord& r) {
    return {idValue(r.id), date(r.timestamp), r.bundleID, r.appName, sqlite::optionalText(r.windowTitle),
            optionalUrl(r.documentURL), optionalUrl(r.tabURL)};
}
std::vector<Value> values(const JournalEntry& r) {
    return {idValue(r.id), date(r.date),   r.kindRaw,
            r.title,       r.appName,      r.bundleID,
            r.duration,    sqlite::optionalText(r.windowTitle), optionalUrl(r.documentURL),
            optionalUrl(r.tabURL)};
}
std::vector<Value> values(const ParkedThought& r) {
    return {idValue(r.id),          r.uuid.string(), r.text, date(r.createdAt), sqlite::optionalText(r.taskTitle),
            sqlite::optionalText(r.bundleID), optionalDate(r.doneAt)};
}
std::vector<Value> values(const ProjectState& r) {
    return {idValue(r.id), r.key, r.name, Blob{r.snapshotData}, date(r.updatedAt)};
}

} // namespace

// The values of a record as the store last read or wrote them.
struct StoredState::Row {
    std::vector<Value> values;
};

namespace {

template <class Record>
void remember(Record& record, std::vector<Value> written) {
    record.stored.row = std::make_shared<const StoredState::Row>(StoredState::Row{std::move(written)});
}

template <class Record>
Record remembered(Record record) {
    remember(record, values(record));
    return record;
}

ResumeRecord readResume(const Statement& row) {
    ResumeRecord r;
    r.id = row.integer(0);
    r.contextKey = row.text(1);
    r.bundleID = row.text(2);
    r.appName = row.text(3);
    r.title = row.text(4);
    r.windowTitle = row.optionalText(5);
    r.documentURL = urlColumn(row, 6);
    r.tabURL = urlColumn(row, 7);
    r.note = row.optionalText(8);
    r.createdAt = Date(row.real(9));
    r.leftAt = Date(row.real(10));
    r.restitutedAt = dateColumn(row, 11);
    r.snapshotData = row.blob(12);
    r.kindRaw = row.optionalText(13);
    return remembered(std::move(r));
}
JournalEntry readJournal(const Statement& row) {
    JournalEntry r;
    r.id = row.integer(0);
    r.date = Date(row.real(1));
    r.kindRaw = row.text(2);
    r.title = row.text(3);
    r.appName = row.text(4);
    r.bundleID = row.text(5);
    r.duration = row.real(6);
    r.windowTitle = row.optionalText(7);
    r.documentURL = urlColumn(row, 8);
    r.tabURL = urlColumn(row, 9);
    return remembered(std::move(r));
}
ParkedThought readThought(const Statement& row) {
    ParkedThought r;
    r.id = row.integer(0);
    r.uuid = Uuid::parse(row.text(1)).value_or(Uuid());
    r.text = row.text(2);
    r.createdAt = Date(row.real(3));
    r.taskTitle = row.optionalText(4);
    r.bundleID = row.optionalText(5);
    r.doneAt = dateColumn(row, 6);
    return remembered(std::move(r));
}
ProjectState readProject(const Statement& row) {
    ProjectState r;
    r.id = row.integer(0);
    r.key = row.text(1);
    r.name = row.text(2);
    r.snapshotData = row.blob(3);
    r.updatedAt = Date(row.real(4));
    return remembered(std::move(r));
}

// ---- the file ------------------------------------------------------------------------------

// Makes each missing folder of `directory` with mode 0700; errors are left for the open to meet.
void makeDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& component : directory) {
        partial /= component;
        if (partial == partial.root_path()) continue;
        ::mkdir(partial.c_str(), 0700);
    }
}

// SQLite would create the file with 0644 and give its journals the same mode: make it first,
// empty (a valid empty database), with 0600. An existing file is never touched.
void createPrivateFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) ::close(descriptor);
}

// The write-ahead log and its index are ours alone: SQLite gives them the mode the store file
// had when it made them, so a file that was once read-only leaves them read-only, and every
// later write fails ("attempt to write a readonly database") once the file is writable again.
// Only regular files of ours are touched, never through a link.
void repairSideFiles(const std::filesystem::path& file) {
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = file.string() + suffix;
        const int descriptor = ::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 07777) != 0600) {
            ::fchmod(descriptor, 0600);
        }
        ::close(descriptor);
    }
}

// What the way to the store file looks like: each folder on it and the file (identity, owner,
// mode, change time, size), up to the first that cannot be looked at and why. An open that
// failed fails again until some of this changes (or the file system under it does).
using PathSignature = std::vector<std::array<std::int64_t, 8>>;

PathSignature pathSignature(const std::filesystem::path& file) {
    PathSignature signature;
    std::filesystem::path partial;
    for (const auto& component : file) {
        partial /= component;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0) {
            signature.push_back({-1, errno});
            break;
        }
        signature.push_back({static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
                             info.st_mode, info.st_uid, info.st_gid, info.st_ctim.tv_sec, info.st_ctim.tv_nsec,
                             info.st_size});
    }
    return signature;
}

// A file of a schema newer than this program's, and a file whose path SQLite refuses for its
// length: SQLite's "cannot open", under codes of our own that no SQLite result takes, so that
// the user can be told why.
constexpr int newerSchemaCode = SQLITE_CANTOPEN | (0x40 << 8);
constexpr int pathTooLongCode = SQLITE_CANTOPEN | (0x41 << 8);

// How long a statement waits for a lock another program holds on the store: the GUI thread
// never waits on another process. What cannot be written then waits with the pending changes.
constexpr int lockWaitMilliseconds = 5;

// The longest path of a store file SQLite opens: its own limit for a path, less the suffix of
// the journal it names after the file. It says only that it cannot open a longer one.
std::size_t longestStorePath() {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    constexpr std::size_t journalSuffix = std::string_view("-journal").size();
    const auto limit = vfs != nullptr ? static_cast<std::size_t>(vfs->mxPathname) : 512;
    return limit > journalSuffix ? limit - journalSuffix : 0;
}

StoreProblem problemOf(const Status& status) {
    if (status.ok()) return StoreProblem::none;
    if (status.code == newerSchemaCode) return StoreProblem::newerVersion;
    if (status.code == pathTooLongCode) return StoreProblem::pathTooLong;
    switch (status.code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreProblem::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreProblem::locked;
    default:
        return StoreProblem::cannotWrite;
    }
}

// Opens and prepares the file without writing to it until it is known to be sound, writable
// and of a schema this program knows.
sqlite::Connection openStoreFile(const std::filesystem::path& file, Status& status) {
    makeDirectories(file.parent_path());
    createPrivateFile(file);
    repairSideFiles(file);
    auto connection = sqlite::Connection::openFile(file.string(), status);
    if (!status.ok()) {
        if (const auto bytes = file.native().size(); bytes > longestStorePath()) {
            status = Status{pathTooLongCode, status.message + " (its path is " + std::to_string(bytes) +
                                                 " bytes long, SQLite takes at most " +
                                                 std::to_string(longestStorePath()) + ")"};
        }
        return {};
    }
    const auto fail = [&](Status failure) {
        status = std::move(failure);
        connection.close();
        return sqlite::Connection();
    };
    // SQLite quietly opens a file it may not write read-only.
    if (connection.isReadOnly()) return fail(Status{SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY)});
    // Reading the whole file once catches damage before anything is written into it.
    const auto check = connection.scalarText("PRAGMA quick_check(1)");
    if (!check) return fail(connection.lastError());
    if (*check != "ok") return fail(Status{SQLITE_CORRUPT, std::string(sqlite3_errstr(SQLITE_CORRUPT)) + ": " + *check});
    const auto version = schema::version(connection);
    if (!version) return fail(connection.lastError());
    if (*version > schema::currentVersion()) {
        return fail(Status{newerSchemaCode, "schema version " + std::to_string(*version) + " is newer than " +
                                                std::to_string(schema::currentVersion())});
    }
    if (auto s = connection.execute("PRAGMA busy_timeout = " + std::to_string(lockWaitMilliseconds)); !s.ok()) {
        return fail(s);
    }
    const auto mode = connection.scalarText("PRAGMA journal_mode = WAL");
    if (mode != "wal") return fail(mode ? Status{SQLITE_CANTOPEN, "journal mode " + *mode} : connection.lastError());
    // A save that returned is on disk, even through a power cut; the log is kept small; and a
    // large purge or save fits in the page cache instead of spilling half-way.
    // Deleted rows are overwritten in the file whatever the library's default, so what is
    // deleted or erased is gone from it and not left in free pages (a purged day excepted: its
    // pages wait for the next samples).
    constexpr std::string_view tuning =
        "PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304; PRAGMA cache_size = -16000; "
        "PRAGMA secure_delete = ON";
    if (auto s = connection.execute(tuning); !s.ok()) return fail(s);
    if (auto s = schema::migrate(connection, schema::migrations()); !s.ok()) return fail(s);
    return connection;
}

sqlite::Connection openMemoryStore(Status& status) {
    auto connection = sqlite::Connection::openMemory(status);
    if (!status.ok()) return connection;
    status = schema::migrate(connection, schema::migrations());
    return connection;
}

// ---- what quitting could not write --------------------------------------------------------
// Pending changes the store file could not take when the program quit wait beside it (see
// KeptChanges.h). The file is ours, but may be anything by the next start: only statements the
// store itself makes run from it, with values of the types and lengths the store writes.

// The parameters of an update the store makes of `table`: some of its columns after the id, in
// order, numbered from 2, the id as 1. None when `sql` is no such update.
std::optional<std::vector<Param>> ownUpdate(std::string_view sql, const Table& table) {
    const std::string head = "UPDATE " + std::string(table.name) + " SET ";
    if (!sql.starts_with(head)) return std::nullopt;
    sql.remove_prefix(head.size());
    std::vector<Param> params{Param::id};
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
        const auto next = params.size() + 1;
        const std::string set =
            (next == 2 ? "" : ", ") + std::string(table.columns[i]) + " = ?" + std::to_string(next);
        if (!sql.starts_with(set)) continue;
        sql.remove_prefix(set.size());
        params.push_back(table.params[i]);
    }
    if (params.size() < 2 || sql != " WHERE id = ?1") return std::nullopt;
    return params;
}

// An insert's parameters: the table's columns, the id one SQLite may choose.
std::vector<Param> insertParams(const Table& table) {
    std::vector<Param> params(table.params.begin(), table.params.end());
    params.front() = Param::newId;
    return params;
}

// What the values bound to `sql` may be, when it is a statement the store makes.
std::optional<std::vector<Param>> ownParameters(std::string_view sql) {
    for (const Table* table : tables) {
        if (sql == table->insert) return insertParams(*table);
        if (sql == table->remove) return std::vector{Param::id};
        if (auto update = ownUpdate(sql, *table)) return update;
    }
    if (sql == upsertProject) return insertParams(projectTable);
    if (sql == restitute) return std::vector{Param::text, Param::number};
    if (sql == setThoughtDoneAt) return std::vector{Param::id, Param::optionalNumber};
    // Its values are judged with the day it makes.
    if (sql == seedSequence) return std::vector{Param::text, Param::id};
    if (std::ranges::find(deleteEverything, sql) != deleteEverything.end()) return std::vector<Param>{};
    // An activity table's: the one its name gives.
    std::optional<Day> day;
    if (const auto at = sql.find("ActivityDay"); at != std::string_view::npos) {
        auto end = at + std::string_view("ActivityDay").size();
        while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') ++end;
        day = activity_days::dayOfTable(sql.substr(at, end - at));
    } else if (sql.find(activity_days::legacyTable) != std::string_view::npos) {
        day = 0;
    }
    if (!day) return std::nullopt;
    const ActivityTable activity(*day);
    if (sql == activity.insert) return insertParams(activity.table);
    if (sql == activity.remove) return std::vector{Param::id};
    if (sql == activity.purgeBefore || sql == activity.purgeThrough) return std::vector{Param::number};
    if (sql == activity.erase || sql == activity.create[0] || sql == activity.create[1]) return std::vector<Param>{};
    return ownUpdate(sql, activity.table);
}

// Why `value` cannot be bound as a `param`; none when it can.
std::optional<std::string> valueProblem(Param param, const Value& value) {
    const bool null = std::holds_alternative<std::monostate>(value);
    const auto* integer = std::get_if<std::int64_t>(&value);
    const auto* text = std::get_if<std::string>(&value);
    const auto textWithin = [&](std::size_t bytes) -> std::optional<std::string> {
        if (text == nullptr) return "is no text";
        if (text->size() > bytes) return "is longer than " + std::to_string(bytes) + " bytes";
        return std::nullopt;
    };
    switch (param) {
    case Param::newId:
        if (null) return std::nullopt;
        [[fallthrough]];
    case Param::id:
        if (integer == nullptr || *integer <= 0) return "is no row's id";
        return std::nullopt;
    case Param::optionalNumber:
        if (null) return std::nullopt;
        [[fallthrough]];
    case Param::number:
        if (integer == nullptr && !std::holds_alternative<double>(value)) return "is no number";
        return std::nullopt;
    case Param::optionalText:
        if (null) return std::nullopt;
        [[fallthrough]];
    case Param::text:
        return textWithin(kept::sensedTextBytes);
    case Param::optionalUserText:
        if (null) return std::nullopt;
        [[fallthrough]];
    case Param::userText:
        return textWithin(kept::userTextBytes);
    case Param::snapshot:
        if (const auto* blob = std::get_if<Blob>(&value)) {
            if (blob->bytes.size() > kept::snapshotBytes) {
                return "is longer than " + std::to_string(kept::snapshotBytes) + " bytes";
            }
            return std::nullopt;
        }
        return "is no snapshot";
    }
    return "is of no known kind";
}

// Whether `sql` is one of the steps that make the day's table.
bool makesDay(std::string_view sql, Day day) {
    if (day < activity_days::firstDay || day > activity_days::lastDay) return false;
    const ActivityTable activity(day);
    return sql == seedSequence || sql == activity.create[0] || sql == activity.create[1];
}

// Why `change` is none the store makes, or one of its values is not what its column takes.
std::optional<std::string> changeProblem(const PendingChanges::Change& change) {
    const auto params = ownParameters(change.sql);
    if (!params) return "a kept change is none of the store's";
    // Only the making of a day's table makes it, and its sequence starts where the day's ids begin
    // in a file.
    const Day day = change.makesDay;
    if (day != 0 && !makesDay(change.sql, day)) return "a kept change makes no such day";
    if (change.sql == seedSequence &&
        (day == 0 || change.values.size() != 2 || change.values[0] != Value(activity_days::tableName(day)) ||
         change.values[1] != Value(activity_days::sequenceStart(day, 0)))) {
        return "a kept change makes no such day";
    }
    if (change.values.size() < params->size()) return "a kept change lacks a value";
    if (change.values.size() > params->size()) return "a kept change has values of none of its own";
    for (std::size_t i = 0; i < params->size(); ++i) {
        if (auto problem = valueProblem((*params)[i], change.values[i])) return "a kept change's value " + *problem;
    }
    return std::nullopt;
}

// Runs `body`, or gives `fallback` when anything in it throws: the store never fails outward.
template <class T, class F>
T guarded(T fallback, F&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

std::optional<std::string> kept::storeChangeProblem(const Change& change) {
    return guarded(std::optional<std::string>("a kept change could not be judged"),
                   [&] { return changeProblem(change); });
}

// ---- Location ------------------------------------------------------------------------------

Store::Location Store::Location::standard() {
    // Without a folder the path stays empty, and opening falls back to memory.
    const auto directory = storeDirectory();
    return Location(directory ? *directory / fileName : std::filesystem::path(), false);
}
Store::Location Store::Location::file(std::filesystem::path path) { return Location(std::move(path), false); }
Store::Location Store::Location::memory() { return Location({}, true); }

std::optional<std::filesystem::path> Store::storeDirectory(const std::optional<std::string>& xdgDataHome,
                                                           const std::optional<std::string>& home,
                                                           const std::optional<std::string>& bundleIdentifier) {
    const auto absolute = [](const std::optional<std::string>& path) {
        return path && std::filesystem::path(*path).is_absolute();
    };
    std::filesystem::path base;
    if (absolute(xdgDataHome)) {
        base = *xdgDataHome;
    } else if (absolute(home)) {
        base = std::filesystem::path(*home) / ".local" / "share";
    } else {
        return std::nullopt;  // a relative path would land wherever the program was started
    }
    const bool named = bundleIdentifier && !bundleIdentifier->empty();
    return base / (named ? *bundleIdentifier : std::string(fallbackBundleIdentifier));
}

std::optional<std::string> Store::passwordEntryHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::optional<std::filesystem::path> Store::storeDirectory() {
    std::optional<std::string> xdg;
    if (const char* value = std::getenv("XDG_DATA_HOME")) xdg = value;
    std::optional<std::string> home;
    if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') {
        home = value;
    } else {
        home = passwordEntryHome();
    }
    return storeDirectory(xdg, home, platform::mainBundleIdentifier());
}

// ---- Impl ----------------------------------------------------------------------------------

struct Store::Impl {
    using Change = PendingChanges::Change;
    using Outcome = PendingChanges::Outcome;

    // Statements by their text, looked up without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    platform::Logger logger;
    sqlite::Connection connection;
    bool inMemory = false;
    bool fellBack = false;
    // The store file, and which file it was when opened: a folder removed while the program
    // runs is noticed at the next save.
    std::filesystem::path path;
    std::optional<std::pair<dev_t, ino_t>> identity;
    // Why the file did not open at the last try, and why the last save failed.
    StoreProblem openProblem = StoreProblem::none;
    StoreProblem saveProblem = StoreProblem::none;
    std::unordered_map<std::string, Statement, TextHash, std::equal_to<>> statements;
    // What changed since the last save that reached the file, and which days' tables the
    // connection holds.
    PendingChanges pending{connection,
                           [this](std::string_view sql, std::span<const Value> values) { return run(sql, values); },
                           logger};
    bool changedSinceNotice = false;
    std::vector<std::pair<ObserverId, std::function<void()>>> observers;
    ObserverId nextObserver = 1;
    // After a fall back to memory: what tries the file again and when, and how the way to it
    // looked at the last try. Once it opened: the ids the rows moved from memory took there,
    // by table.
    platform::Scheduler* scheduler = nullptr;
    platform::Timer retryTimer;
    double retryDelay = firstRetry;
    PathSignature triedSignature;
    std::unordered_map<std::string_view, std::unordered_map<RowId, RowId>> movedIds;
    // Everything was erased while the file was out of reach: its rows go when it opens.
    bool eraseFileWhenOpen = false;
    // The statements of each activity table met so far, by day (0: the legacy table).
    std::map<Day, ActivityTable> activityTables;
    // The changes an earlier quit kept beside the file wait among the pending ones: the file goes
    // once they are written.
    bool keptPending = false;
    // Changes an earlier quit kept, read at start while the file was out of reach: they run into
    // the file before anything else once it opens, or are kept again at quitting.
    std::vector<Change> keptEarlier;
    // Why the file did not open at the last try, as SQLite said it.
    std::string openFailure;
    // Why the last erase could not be done whole; none when it was.
    StoreProblem eraseProblem = StoreProblem::none;

    explicit Impl(platform::Logger logger) : logger(std::move(logger)) {}

    ~Impl() {
        pending.stopRetrying();
        // A file that can be opened now still takes what was kept in memory.
        try {
            tryFileIfChanged();
        } catch (const std::exception&) {
        }
        // What cannot be written now waits beside the file for the next start, or is said in the
        // log rather than rolled back in silence: the changes a failed save left pending (after
        // one more try), or everything kept in memory while the file was out of reach.
        try {
            if (waitsForFile()) {
                keepMemory();
            } else if (pending.failing() && !pending.empty()) {
                if (auto status = commit(); !status.ok()) keepAtExit(pending.changes(), status.message);
            }
        } catch (const std::exception&) {
            // Nothing more can be done while quitting.
        }
        // Statements first, so that closing finds none left; unsaved changes are rolled back.
        statements.clear();
        if (connection.inTransaction()) connection.execute("ROLLBACK");
    }

    bool failing() const { return fellBack || pending.failing(); }

    // `changes` into the file beside the store's, in place of what it held, for the next start;
    // `reason` says why they could not be written now.
    void keepAtExit(std::span<const Change> changes, const std::string& reason) {
        if (changes.empty()) return;
        const auto count = static_cast<long>(changes.size());
        if (path.empty()) {
            logger.error(LogText::unsavedAtExit, count, reason);
            return;
        }
        const auto written = kept::write(path, changes, kept::storeChangeProblem);
        if (!written.status.ok()) {
            logger.error(LogText::unsavedAtExit, count, reason + " ; " + written.status.message);
            return;
        }
        if (written.kept > 0) logger.notice(LogText::keptAtExit, static_cast<long>(written.kept), reason);
        if (written.kept < changes.size()) {
            logger.error(LogText::unsavedAtExit, count - static_cast<long>(written.kept), reason + " ; " + written.leftOut);
        }
    }

    // The session ran in memory, the file out of reach: its rows wait beside the file, after what
    // an earlier quit kept there, as inserts under the file's next ids. A file of a later version
    // is not this program's to add to.
    void keepMemory() {
        commit();
        std::vector<Change> changes = std::exchange(keptEarlier, {});
        const auto earlier = changes.size();
        const auto status = memoryRowChanges([&](Change change, std::string_view, RowId) {
            changes.push_back(std::move(change));
            return Status::success();
        });
        if (!status.ok()) logger.error(LogText::saveFailed, status.message);
        if (openProblem == StoreProblem::newerVersion) {
            if (changes.size() > earlier) {
                logger.error(LogText::unsavedAtExit, static_cast<long>(changes.size() - earlier), openFailure);
            }
            return;
        }
        if (changes.size() > earlier) keepAtExit(changes, openFailure);
    }

    // What an earlier quit kept beside the file: run again as pending changes and written with
    // them, or, while the file is out of reach, held to run once it opens. A file that cannot be
    // used is set aside, so that it blocks nothing a later quit keeps; one of a later version is
    // left as it is.
    void takeKept() {
        kept::removeUnfinishedWrite(path);
        auto found = kept::read(path, kept::storeChangeProblem);
        const auto name = kept::changesPath(path).filename().string();
        switch (found.outcome) {
        case kept::Read::Outcome::absent:
            return;
        case kept::Read::Outcome::refused:
            if (const auto moved = kept::setAside(path); !moved.ok()) {
                logger.error(LogText::keptNotSetAside, name.c_str(), found.reason + " ; " + moved.message);
            } else {
                logger.error(LogText::keptSetAside, name.c_str(),
                             kept::setAsidePath(path).filename().string().c_str(), found.reason);
            }
            return;
        case kept::Read::Outcome::read:
            break;
        }
        if (inMemory) {
            keptEarlier = std::move(found.changes);
            return;
        }
        pending.replay(std::move(found.changes));
        keptPending = true;
        changedSinceNotice = true;
        // Nothing of it is in the store yet: it goes at once, or with the next save.
        commit();
    }

    // Every file an earlier quit kept beside the store's goes with everything else.
    Status eraseKept() {
        keptEarlier.clear();
        keptPending = false;
        if (path.empty()) return Status::success();
        return kept::removeAll(path);
    }

    // What the store knows of the open connection: its prepared statements, its tables.
    void forgetConnection() {
        statements.clear();
        pending.forgetDays();
    }

    void rememberIdentity() {
        struct stat info {};
        if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
            identity = std::pair(info.st_dev, info.st_ino);
        } else {
            identity.reset();
        }
    }

    // Opens the file afresh after SQLite refused a write as read-only (side files left
    // read-only, a file made writable again): what was pending is put back at the next commit.
    // The open connection stays when the file still cannot be opened.
    bool reopen() {
        if (inMemory || path.empty()) return false;
        Status status;
        if (connection.inTransaction()) connection.execute("ROLLBACK");
        pending.dropped();
        forgetConnection();
        auto fresh = openStoreFile(path, status);
        if (!status.ok()) return false;
        connection = std::move(fresh);
        rememberIdentity();
        return true;
    }

    // The data folder (or the file) was removed while the program runs: SQLite would go on
    // writing into the unlinked file, and all of it would vanish at exit. The file is made again
    // where it belongs, holding everything the open one holds. A different file put in its
    // place is not ours to overwrite.
    Status recreateIfRemoved() {
        if (inMemory || path.empty() || !identity) return Status::success();
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) return Status::success();
        // The copy takes what was saved; what is pending is run again into it by the commit,
        // and stays pending while no copy can be made.
        if (connection.inTransaction()) connection.execute("ROLLBACK");
        pending.dropped();
        forgetConnection();
        makeDirectories(path.parent_path());
        createPrivateFile(path);
        Status status;
        {
            auto copy = sqlite::Connection::openFile(path.string(), status);
            if (!status.ok()) return status;
            sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", connection.handle(), "main");
            if (backup == nullptr) {
                status = copy.lastError();
            } else {
                const int stepped = sqlite3_backup_step(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (stepped != SQLITE_DONE) {
                    status = Status{stepped, sqlite3_errstr(stepped)};
                } else if (finished != SQLITE_OK) {
                    status = copy.lastError();
                }
            }
        }
        if (status.ok()) {
            auto fresh = openStoreFile(path, status);
            if (status.ok()) {
                connection = std::move(fresh);
                rememberIdentity();
                logger.notice(LogText::storeRecreated);
                return status;
            }
        }
        // Tried again at the next save, from scratch.
        for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path.string() + suffix).c_str());
        return status;
    }

    // ---- after a fall back to memory ----------------------------------------------------

    bool waitsForFile() const { return fellBack && inMemory && !path.empty(); }

    void scheduleRetry() {
        if (scheduler == nullptr || !waitsForFile()) return;
        retryTimer = scheduler->after(retryDelay, [this] {
            tryFile();
            notifyIfChanged();
            retryDelay = std::min(retryDelay * 2, lastRetry);
            scheduleRetry();
        });
    }

    // A save is when the user's data is at stake: the file is tried at once when anything on
    // the way to it changed since the last try (a folder made writable, a file put aside).
    void tryFileIfChanged() {
        if (waitsForFile() && pathSignature(path) != triedSignature) tryFile();
    }

    // Opens the file after all, moves every row kept in memory into it, and goes on there.
    // Nothing is lost when it fails: the store stays in memory and tries again later.
    void tryFile() {
        if (!waitsForFile()) return;
        // What was changed since the last save goes too.
        if (!commit().ok()) return;
        triedSignature = pathSignature(path);
        Status status;
        auto file = openStoreFile(path, status);
        if (!status.ok()) {
            openProblem = problemOf(status);
            openFailure = status.message;
            return;
        }
        std::unordered_map<std::string_view, std::unordered_map<RowId, RowId>> moved;
        long count = 0;
        long keptCount = 0;
        if (status = moveRowsInto(file, moved, count, keptCount); !status.ok()) {
            logger.error(LogText::saveFailed, status.message);
            return;
        }
        forgetConnection();
        connection = std::move(file);
        inMemory = false;
        fellBack = false;
        movedIds = std::move(moved);
        rememberIdentity();
        retryTimer.cancel();
        logger.notice(LogText::storeReopened, count);
        if (!keptEarlier.empty()) {
            keptEarlier.clear();
            if (const auto removed = kept::removeChanges(path); !removed.ok()) {
                logger.error(LogText::saveFailed, removed.message);
            }
            if (keptCount > 0) logger.notice(LogText::keptWritten, keptCount);
        }
        changedSinceNotice = true;
        if (std::exchange(eraseFileWhenOpen, false)) {
            if (status = scrub(); !status.ok()) logger.error(LogText::eraseFailed, status.message);
        }
    }

    // Whether the file out of reach may hold rows: anything but its plain absence.
    bool fileMayHoldRows() const {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
    }

    // Every row of the memory store into `file`, in one transaction, each under the file's next
    // id (a project under its key: the one saved here replaces the file's; a sample in its day's
    // table). Rows the file already holds are kept, unless everything was erased meanwhile. What
    // an earlier quit kept goes first: its inserts name ids of the file's, which the moved rows
    // must not take. `kept` counts the kept changes written.
    Status moveRowsInto(sqlite::Connection& file, std::unordered_map<std::string_view, std::unordered_map<RowId, RowId>>& moved,
                        long& count, long& kept) {
        Status status;
        sqlite::Transaction transaction(file, status, true);
        if (!status.ok()) return status;
        if (eraseFileWhenOpen) {
            std::vector<Day> days;
            if (status = activityDays(file, days); !status.ok()) return status;
            for (const Day day : days) {
                if (status = file.execute(activity(day).erase); !status.ok()) return status;
            }
            for (const auto sql : deleteEverything) {
                if (status = file.execute(sql); !status.ok()) return status;
            }
        }
        std::unordered_map<std::string, Statement, TextHash, std::equal_to<>> prepared;
        const auto run = [&](const Change& change) {
            auto found = prepared.find(change.sql);
            if (found == prepared.end()) {
                Status made;
                Statement statement = file.prepare(change.sql, made);
                if (!made.ok()) return made;
                found = prepared.emplace(change.sql, std::move(statement)).first;
            }
            auto& statement = found->second;
            auto ran = statement.bindAll(change.values);
            if (ran.ok() && statement.step() != Statement::Step::done) ran = statement.lastError();
            statement.reset();
            return ran;
        };
        for (const auto& change : keptEarlier) {
            if (auto ran = run(change); !ran.ok()) {
                if (!file.inTransaction()) return ran;
                // Refused on its own, as a pending change would be.
                logger.error(LogText::saveFailed, ran.message);
                continue;
            }
            ++kept;
        }
        Statement findProject = file.prepare(selectProjectId, status);
        if (!status.ok()) return status;
        status = memoryRowChanges([&](const Change& change, std::string_view type, RowId old) {
            if (auto ran = run(change); !ran.ok()) return ran;
            if (type.empty()) return Status::success();
            RowId id = file.lastInsertRowId();
            if (type == projectTable.name) {
                if (auto bound = findProject.bind(1, change.values[1]); !bound.ok()) return bound;
                if (findProject.step() != Statement::Step::row) return findProject.lastError();
                id = findProject.integer(0);
                findProject.reset();
            }
            moved[type].emplace(old, id);
            ++count;
            return Status::success();
        });
        if (!status.ok()) return status;
        // Statements before the commit, which they would otherwise hold open.
        prepared.clear();
        findProject = Statement();
        return transaction.commit();
    }

    // Every row of the memory store as the change that puts it into a file under the file's next
    // id: a project under its key, a sample in its day's table, made first. `onChange(change,
    // type, old)` sees each in turn, with the row's type and its id in memory; the steps that
    // make a day's table have no type.
    template <class OnChange>
    Status memoryRowChanges(OnChange&& onChange) {
        for (const Table* table : tables) {
            const std::string_view insert = table == &projectTable ? upsertProject : table->insert;
            auto status = memoryRows(*table, [&](std::vector<Value> row, RowId old) {
                return onChange(Change{std::string(insert), std::move(row)}, table->name, old);
            });
            if (!status.ok()) return status;
        }
        std::vector<Day> days;
        if (auto status = activityDays(connection, days); !status.ok()) return status;
        std::set<Day> made;
        for (const Day day : days) {
            auto status = memoryRows(activity(day).table, [&](std::vector<Value> row, RowId old) {
                const auto* timestamp = std::get_if<double>(&row[1]);
                const Day target = activity_days::dayOf(Date(timestamp != nullptr ? *timestamp : 0));
                const auto& into = activity(target);
                if (made.insert(target).second) {
                    std::vector<Change> steps;
                    for (const auto& sql : into.create) steps.push_back(Change{sql, {}, target});
                    steps.push_back(Change{std::string(seedSequence),
                                           {into.name, activity_days::sequenceStart(target, 0)}, target});
                    for (const auto& step : steps) {
                        if (auto ran = onChange(step, std::string_view(), 0); !ran.ok()) return ran;
                    }
                }
                return onChange(Change{into.insert, std::move(row)}, activityMoves, old);
            });
            if (!status.ok()) return status;
        }
        return Status::success();
    }

    // Every row of a table of the memory store, oldest first, without its id: `onRow(row, old)`,
    // with the id it had.
    template <class OnRow>
    Status memoryRows(const Table& table, OnRow&& onRow) {
        std::string select = "SELECT ";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0) select += ", ";
            select += table.columns[i];
        }
        select += " FROM " + std::string(table.name) + " ORDER BY id";
        Status status;
        Statement rows = connection.prepare(select, status);
        if (!status.ok()) return status;
        Statement::Step step = Statement::Step::row;
        while ((step = rows.step()) == Statement::Step::row) {
            std::vector<Value> row;
            row.reserve(table.columns.size());
            for (std::size_t i = 0; i < table.columns.size(); ++i) row.push_back(rows.value(static_cast<int>(i)));
            const RowId old = rows.integer(0);
            row.front() = std::monostate{};
            if (status = onRow(std::move(row), old); !status.ok()) return status;
        }
        if (step == Statement::Step::error) return rows.lastError();
        return status;
    }

    // A row's id as the file knows it: the rows moved there from memory took new ids. A memory
    // id that was never moved (its row went first) names no row there: 0.
    RowId fileId(std::string_view type, RowId id) const {
        if (inMemory || id <= memoryIdBase) return id;
        const auto moves = movedIds.find(type);
        if (moves == movedIds.end()) return 0;
        const auto found = moves->second.find(id);
        return found == moves->second.end() ? 0 : found->second;
    }

    // A copy read before its row moved from memory into the file names the moved row.
    template <class Record>
    void followMove(const Table& table, Record& record) {
        const RowId id = fileId(table.name, record.id);
        if (id == record.id) return;
        if (record.stored.row) {
            auto before = record.stored.row->values;
            if (const auto* old = std::get_if<std::int64_t>(&before.front()); old != nullptr && *old == record.id) {
                before.front() = id == 0 ? Value() : Value(std::int64_t{id});
                remember(record, std::move(before));
            }
        }
        record.id = id;
    }

    bool removeRow(const Table& table, RowId id) {
        return change(std::string(table.remove), {std::int64_t{fileId(table.name, id)}});
    }

    Statement* statement(std::string_view sql, Status& status) {
        if (auto found = statements.find(sql); found != statements.end()) {
            status = Status::success();
            return &found->second;
        }
        Statement prepared = connection.prepare(sql, status);
        if (!status.ok()) return nullptr;
        return &statements.emplace(std::string(sql), std::move(prepared)).first->second;
    }

    // Runs a statement with `values` bound; `onRow` sees each row it yields.
    template <class OnRow>
    Status run(std::string_view sql, std::span<const Value> values, OnRow&& onRow) {
        Status status;
        Statement* s = statement(sql, status);
        if (s == nullptr) return status;
        status = s->bindAll(values);
        if (status.ok()) {
            Statement::Step step = Statement::Step::row;
            while ((step = s->step()) == Statement::Step::row) onRow(*s);
            if (step == Statement::Step::error) status = s->lastError();
        }
        // Reset at once: a statement left mid-way would hold its read open.
        s->reset();
        return status;
    }

    Status run(std::string_view sql, std::span<const Value> values) {
        return run(sql, values, [](const Statement&) {});
    }

    // Runs one change inside the open transaction and keeps it pending; an insert into a table
    // (`insertInto`) gives the row's id.
    Outcome apply(Change change, Status& status, const Table* insertInto = nullptr, RowId* insertedId = nullptr) {
        PendingChanges::NextId nextId;
        if (insertInto != nullptr) nextId = [this, insertInto] { return nextFreeId(*insertInto); };
        const auto outcome = pending.apply(std::move(change), status, !inMemory, nextId, insertedId);
        if (outcome != Outcome::refused) changedSinceNotice = true;
        return outcome;
    }

    // The id after every one the table has given out, holds, or waits to be given.
    std::optional<RowId> nextFreeId(const Table& table) {
        const auto last = first<RowId>(table.lastId, {}, [](const Statement& row) { return row.integer(0); });
        if (!last) return std::nullopt;
        RowId highest = *last;
        if (table.day != 0) highest = std::max(highest, activity_days::sequenceStart(table.day, idBase()));
        for (const auto& change : pending.changes()) {
            if (change.sql != table.insert) continue;
            if (const auto* id = std::get_if<std::int64_t>(&change.values.front())) highest = std::max(highest, *id);
        }
        return highest + 1;
    }

    // A main-context change: logged when refused; true when it touched a row, or waits to run.
    bool change(std::string sql, std::vector<Value> values) {
        Status status;
        switch (apply(Change{std::move(sql), std::move(values)}, status)) {
        case Outcome::refused:
            logger.error(LogText::saveFailed, status.message);
            return false;
        case Outcome::deferred:
            return true;
        case Outcome::ran:
            break;
        }
        return connection.changes() > 0;
    }

    template <class Record>
    bool insert(const Table& table, Record& record) {
        followMove(table, record);
        auto written = values(record);
        Status status;
        RowId id = 0;
        if (apply(Change{std::string(table.insert), written}, status, &table, &id) == Outcome::refused) {
            logger.error(LogText::saveFailed, status.message);
            return false;
        }
        record.id = id;
        written.front() = std::int64_t{id};
        remember(record, std::move(written));
        return true;
    }

    // Writes the fields that differ from what this copy was read or last written with; every
    // field when the store never saw this copy of the row.
    template <class Record>
    bool update(const Table& table, Record& record) {
        followMove(table, record);
        auto current = values(record);
        const std::vector<Value>* before = nullptr;
        if (record.stored.row && record.stored.row->values.size() == current.size() &&
            record.stored.row->values.front() == current.front()) {
            before = &record.stored.row->values;
        }
        std::string sql;
        std::vector<Value> bound{current.front()};
        for (std::size_t i = 1; i < current.size(); ++i) {
            if (before != nullptr && (*before)[i] == current[i]) continue;
            sql += sql.empty() ? "UPDATE " + std::string(table.name) + " SET " : ", ";
            sql += table.columns[i];
            sql += " = ?" + std::to_string(bound.size() + 1);
            bound.push_back(current[i]);
        }
        if (sql.empty()) return exists(table, record.id);  // nothing to write
        sql += " WHERE id = ?1";
        if (!change(std::move(sql), std::move(bound))) return false;
        remember(record, std::move(current));
        return true;
    }

    bool exists(const Table& table, RowId id) {
        const std::array<Value, 1> arguments{std::int64_t{id}};
        return first<bool>(table.exists, arguments, [](const Statement&) { return true; }).value_or(false);
    }

    // Runs `body` with deleted content overwritten as `mode` says ("ON", "FAST"), then puts
    // back the connection's own mode.
    template <class Body>
    auto withSecureDelete(std::string_view mode, Body&& body) {
        const auto previous = connection.scalarText("PRAGMA secure_delete");
        connection.execute("PRAGMA secure_delete = " + std::string(mode));
        const auto restore = [&] {
            if (previous == "0") connection.execute("PRAGMA secure_delete = OFF");
            if (previous == "1") connection.execute("PRAGMA secure_delete = ON");
            if (previous == "2") connection.execute("PRAGMA secure_delete = FAST");
        };
        try {
            auto result = body();
            restore();
            return result;
        } catch (...) {
            restore();
            throw;
        }
    }

    // ---- activity, kept by day ----------------------------------------------------------

    // A store that fell back to memory gives ids above the memory base, days' tables too.
    RowId idBase() const { return fellBack && inMemory ? memoryIdBase : 0; }

    const ActivityTable& activity(Day day) { return activityTables.try_emplace(day, day).first->second; }

    // The day whose table holds, or is to hold, the row with this id.
    static Day dayOfRow(RowId id) { return activity_days::dayOfId(id, memoryIdBase); }

    // Makes the day's table if the connection may lack it, in the open transaction and kept
    // pending like any change, so that a transaction SQLite drops makes it again.
    Outcome makeDay(Day day, Status& status) {
        if (day == 0 || pending.dayMade(day)) return Outcome::ran;
        const auto& table = activity(day);
        std::vector<Change> steps;
        for (const auto& sql : table.create) steps.push_back(Change{sql, {}, day});
        steps.push_back(
            Change{std::string(seedSequence), {table.name, activity_days::sequenceStart(day, idBase())}, day});
        Outcome outcome = Outcome::ran;
        for (auto& step : steps) {
            outcome = apply(std::move(step), status);
            if (outcome == Outcome::refused) return outcome;
        }
        // Made, or its making kept to run before the changes to its rows.
        pending.markDayMade(day);
        return outcome;
    }

    // Whether the connection holds the day's table (the legacy table always), or its making
    // waits among the pending changes for the write lock: a change to its rows then waits after it.
    bool holdsDay(Day day) {
        if (day == 0 || pending.dayMade(day)) return true;
        const std::array<Value, 1> name{activity(day).name};
        if (!first<bool>(selectTableExists, name, [](const Statement&) { return true; }).value_or(false)) return false;
        pending.markDayMade(day);
        return true;
    }

    // A new sample goes to its day's table; a sample put back, to the table its id names.
    bool insertActivity(ActivityRecord& record) {
        followMove(activity(0).table, record);
        const Day day = record.id != 0 ? dayOfRow(record.id) : activity_days::dayOf(record.timestamp);
        Status status;
        if (makeDay(day, status) == Outcome::refused) {
            logger.error(LogText::saveFailed, status.message);
            return false;
        }
        return insert(activity(day).table, record);
    }

    // A sample stays in the table its id names, whatever its timestamp becomes: a purge goes by
    // the timestamps, not by the tables.
    bool updateActivity(ActivityRecord& record) {
        followMove(activity(0).table, record);
        const Day day = dayOfRow(record.id);
        return holdsDay(day) && update(activity(day).table, record);
    }

    bool removeActivity(RowId id) {
        id = fileId(activityMoves, id);
        const Day day = dayOfRow(id);
        return holdsDay(day) && change(activity(day).remove, {std::int64_t{id}});
    }

    // Empties an activity table: a day's goes whole, with its statements and its sequence, so
    // that nothing says the day was ever recorded; the legacy one is the schema's and stays.
    Outcome eraseDay(Day day, Status& status) {
        const auto& table = activity(day);
        for (const std::string* sql : table.statements()) {
            if (const auto found = statements.find(*sql); found != statements.end()) statements.erase(found);
        }
        const auto outcome = apply(Change{table.erase, {}}, status);
        pending.forgetDay(day);
        activityTables.erase(day);
        return outcome;
    }

    // Deletes the samples dated before the cutoff, by the time index of each table that holds
    // some, and drops each day's table that holds nothing else. At most `limit` rows are
    // deleted one by one; a dropped day does not count, as dropping costs next to nothing.
    Purge purgeActivity(Date cutoff, std::size_t limit) {
        std::vector<Day> days;
        if (auto status = activityDays(connection, days); !status.ok()) return purgeFailed(status);
        // The oldest or newest time a table holds, by its time index; none when it is empty.
        const auto timeOf = [this](const std::string& sql, std::optional<double>& time) {
            return run(sql, {}, [&](const Statement& row) { time = row.optionalReal(0); });
        };
        for (const Day day : days) {
            const auto& table = activity(day);
            std::optional<double> newest;
            std::optional<double> oldest;
            Status status = timeOf(table.newest, newest);
            if (!status.ok()) return purgeFailed(status);
            if (day != 0 && (!newest || *newest < cutoff.seconds)) {
                // Dropped without zeroing its pages first: overwriting a day of samples costs as
                // much as writing it, and the samples that follow overwrite those pages as they
                // take them from the file's free list. An erase still zeroes everything.
                if (withSecureDelete("FAST", [&] { return eraseDay(day, status); }) == Outcome::refused) {
                    return purgeFailed(status);
                }
                continue;
            }
            if (!newest) continue;
            if (status = timeOf(table.oldest, oldest); !status.ok()) return purgeFailed(status);
            if (!oldest || *oldest >= cutoff.seconds) continue;
            if (limit == 0) return Purge::unfinished;
            std::optional<double> bound;
            if (limit < static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())) {
                const std::array<Value, 2> values{date(cutoff), static_cast<std::int64_t>(limit)};
                status = run(table.purgeBound, values, [&](const Statement& row) { bound = row.real(0); });
                if (!status.ok()) return purgeFailed(status);
            }
            auto outcome = apply(Change{table.purgeBefore, {bound ? Value(*bound) : date(cutoff)}}, status);
            if (bound && outcome == Outcome::ran && connection.changes() == 0) {
                outcome = apply(Change{table.purgeThrough, {*bound}}, status);
            }
            if (outcome == Outcome::refused) return purgeFailed(status);
            // A deferred delete runs with the next save; what it leaves, the next purge takes.
            if (outcome == Outcome::deferred) return Purge::finished;
            if (bound) return Purge::unfinished;
            limit -= std::min(limit, static_cast<std::size_t>(connection.changes()));
        }
        return Purge::finished;
    }

    // Every day's table dropped and the legacy table emptied; the first refusal, if any, after
    // trying them all. A day whose making waits for the write lock is dropped after it.
    Status eraseActivity() {
        std::vector<Day> days;
        if (auto status = activityDays(connection, days); !status.ok()) return status;
        for (const Day day : pending.madeDays()) {
            if (std::ranges::find(days, day) == days.end()) days.push_back(day);
        }
        Status refusal;
        for (const Day day : days) {
            Status status;
            eraseDay(day, status);
            if (!status.ok() && refusal.ok()) refusal = status;
        }
        return refusal;
    }

    Purge purgeFailed(const Status& status) {
        logger.error(LogText::purgeFailed, status.message);
        return Purge::failed;
    }

    Status commit() {
        auto status = recreateIfRemoved();
        if (status.ok()) status = pending.commit();
        if (!status.ok() && refusedAsReadOnly(status) && reopen()) status = pending.commit();
        if (pending.tried(status)) changedSinceNotice = true;
        saveProblem = problemOf(status);
        if (status.ok() && keptPending && !inMemory) {
            keptPending = false;
            if (const auto removed = kept::removeChanges(path); !removed.ok()) {
                logger.error(LogText::saveFailed, removed.message);
            }
            if (const auto written = pending.committedKept(); written > 0) {
                logger.notice(LogText::keptWritten, static_cast<long>(written));
            }
            changedSinceNotice = true;
        }
        return status;
    }

    // While saves fail, only the scheduled try (or one `now`, for what the user is told about)
    // commits: each failed commit runs every pending change again.
    bool save(bool now = false) {
        if (!now && !pending.mayTry()) {
            notifyIfChanged();
            return false;
        }
        const auto status = commit();
        if (status.ok()) tryFileIfChanged();
        notifyIfChanged();
        return status.ok();
    }

    void notifyIfChanged() {
        if (!changedSinceNotice) return;
        changedSinceNotice = false;
        // A copy: an observer may add or remove observers while being called.
        const auto current = observers;
        for (const auto& [id, observer] : current) {
            if (observer) observer();
        }
    }

    template <class Record, class Read>
    std::optional<Record> first(std::string_view sql, std::span<const Value> values, Read read) {
        std::optional<Record> found;
        const auto status = run(sql, values, [&](const Statement& row) {
            if (!found) found = read(row);
        });
        if (!status.ok()) return std::nullopt;
        return found;
    }

    template <class Record, class Read>
    std::vector<Record> all(std::string_view sql, std::span<const Value> values, Read read) {
        std::vector<Record> rows;
        const auto status = run(sql, values, [&](const Statement& row) { rows.push_back(read(row)); });
        if (!status.ok()) return {};
        return rows;
    }

    // Zeroes freed pages, rewrites the file without them and empties the write-ahead log, so
    // that erased rows leave no trace on disk.
    Status scrub() {
        if (inMemory) return Status::success();
        if (auto status = connection.execute("VACUUM"); !status.ok()) return status;
        Status status;
        Statement checkpoint = connection.prepare("PRAGMA wal_checkpoint(TRUNCATE)", status);
        if (!status.ok()) return status;
        if (checkpoint.step() != Statement::Step::row) return checkpoint.lastError();
        // The first column says whether a reader kept the checkpoint from completing.
        if (checkpoint.integer(0) != 0) return Status{SQLITE_BUSY, sqlite3_errstr(SQLITE_BUSY)};
        return Status::success();
    }
};

// ---- Store ---------------------------------------------------------------------------------

Store::Store(Location location, platform::Logger logger) : impl_(std::make_unique<Impl>(std::move(logger))) {
    Status status;
    if (!location.isMemory()) {
        if (location.path().empty()) {
            status = Status{SQLITE_CANTOPEN, "no home folder to keep the store in"};
        } else {
            impl_->connection = openStoreFile(location.path(), status);
            if (status.ok()) {
                impl_->path = location.path();
                impl_->rememberIdentity();
                guarded(false, [&] {
                    impl_->takeKept();
                    return true;
                });
                return;
            }
        }
        impl_->logger.fault(LogText::storeOpenFailed, status.message);
        impl_->fellBack = true;
        impl_->openProblem = problemOf(status);
        impl_->openFailure = status.message;
        // Kept, to be tried again.
        impl_->path = location.path();
        if (!impl_->path.empty()) impl_->triedSignature = pathSignature(impl_->path);
    }
    impl_->inMemory = true;
    impl_->connection = openMemoryStore(status);
    if (status.ok() && impl_->fellBack) {
        for (const Table* table : tables) {
            const std::array<Value, 2> start{std::string(table->name), std::int64_t{memoryIdBase}};
            if (status = impl_->connection.run("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", start);
                !status.ok())
                break;
        }
    }
    if (!status.ok()) {
        // Without even a memory store the application cannot run at all.
        std::fprintf(stderr, "Impossible de créer le conteneur de modèles en mémoire : %s\n", status.message.c_str());
        std::abort();
    }
    // What an earlier quit kept is held until the file opens, unless the file is a later
    // version's, whose files beside it are not this program's.
    if (impl_->waitsForFile() && impl_->openProblem != StoreProblem::newerVersion) {
        guarded(false, [&] {
            impl_->takeKept();
            return true;
        });
    }
}

void Store::retryWith(platform::Scheduler& scheduler) {
    impl_->scheduler = &scheduler;
    impl_->scheduleRetry();
    impl_->pending.retryWith(scheduler, [impl = impl_.get()] { guarded(false, [&] { return impl->save(true); }); });
}

Store::~Store() = default;

bool Store::isInMemory() const { return impl_->inMemory; }
bool Store::fellBackToMemory() const { return impl_->fellBack; }
bool Store::isFailing() const { return impl_->failing(); }
const char* problemText(StoreProblem problem) {
    switch (problem) {
    case StoreProblem::damaged:
        return "Quenlot\u2019s data file is damaged.";
    case StoreProblem::newerVersion:
        return "Quenlot\u2019s data file is from a newer version of Quenlot.";
    case StoreProblem::locked:
        return "Another program is writing to Quenlot\u2019s store.";
    case StoreProblem::pathTooLong:
        return "The path to Quenlot\u2019s data folder is too long.";
    case StoreProblem::none:
    case StoreProblem::cannotWrite:
        break;
    }
    return "Quenlot can\u2019t write to its data folder.";
}

StoreProblem Store::problem() const {
    if (impl_->fellBack) return impl_->openProblem;
    if (!impl_->pending.failing()) return StoreProblem::none;
    return impl_->saveProblem;
}
sqlite3* Store::databaseHandle() const { return impl_->connection.handle(); }

bool Store::insert(ResumeRecord& record) {
    return guarded(false, [&] { return impl_->insert(resumeTable, record); });
}
bool Store::insert(ActivityRecord& record) {
    return guarded(false, [&] { return impl_->insertActivity(record); });
}
bool Store::insert(JournalEntry& record) {
    return guarded(false, [&] { return impl_->insert(journalTable, record); });
}
bool Store::insert(ParkedThought& record) {
    return guarded(false, [&] { return impl_->insert(thoughtTable, record); });
}

bool Store::update(ResumeRecord& record) {
    return guarded(false, [&] { return impl_->update(resumeTable, record); });
}
bool Store::update(ActivityRecord& record) {
    return guarded(false, [&] { return impl_->updateActivity(record); });
}
bool Store::update(JournalEntry& record) {
    return guarded(false, [&] { return impl_->update(journalTable, record); });
}
bool Store::update(ParkedThought& record) {
    return guarded(false, [&] { return impl_->update(thoughtTable, record); });
}
bool Store::update(ProjectState& record) {
    return guarded(false, [&] { return impl_->update(projectTable, record); });
}

bool Store::remove(const ResumeRecord& record) {
    return guarded(false, [&] { return impl_->removeRow(resumeTable, record.id); });
}
bool Store::remove(const ActivityRecord& record) {
    return guarded(false, [&] { return impl_->removeActivity(record.id); });
}
bool Store::remove(const JournalEntry& record) {
    return guarded(false, [&] { return impl_->removeRow(journalTable, record.id); });
}
bool Store::remove(const ParkedThought& record) {
    return guarded(false, [&] { return impl_->removeRow(thoughtTable, record.id); });
}
bool Store::remove(const ProjectState& record) {
    return guarded(false, [&] { return impl_->removeRow(projectTable, record.id); });
}

bool Store::save() {
    return guarded(false, [&] { return impl_->save(); });
}

bool Store::saveNow() {
    return guarded(false, [&] { return impl_->save(true); });
}

bool Store::hasChanges() const { return !impl_->pending.empty() || impl_->pending.lost(); }

std::map<ContextKey, Date> Store::openResumeNotes() const {
    return guarded(std::map<ContextKey, Date>(), [&] {
        std::map<ContextKey, Date> notes;
        const auto status = impl_->run(selectOpenNotes, {}, [&](const Statement& row) {
            notes.insert_or_assign(ContextKey(row.text(0)), Date(row.real(1)));
        });
        if (!status.ok()) return std::map<ContextKey, Date>();
        return notes;
    });
}

std::optional<ResumeRecord> Store::latestOpenResume(const ContextKey& key) const {
    return guarded(std::optional<ResumeRecord>(), [&] {
        const std::array<Value, 1> arguments{key.rawValue()};
        return impl_->first<ResumeRecord>(selectLatestOpenResume, arguments, readResume);
    });
}

std::optional<ResumeRecord> Store::latestResume(const ContextKey& key) const {
    return guarded(std::optional<ResumeRecord>(), [&] {
        const std::array<Value, 1> arguments{key.rawValue()};
        return impl_->first<ResumeRecord>(selectLatestResume, arguments, readResume);
    });
}

std::optional<ResumeRecord> Store::dayStopRecord(const DateInterval& interval) const {
    return guarded(std::optional<ResumeRecord>(), [&]() -> std::optional<ResumeRecord> {
        const std::array<Value, 2> arguments{date(interval.start), date(interval.end)};
        auto records = impl_->all<ResumeRecord>(selectResumeInRange, arguments, readResume);
        const auto evening = std::ranges::find_if(
            records, [](const ResumeRecord& r) { return r.kind() == ResumeRecord::Kind::evening; });
        if (evening != records.end()) return std::move(*evening);
        const auto withNote = std::ranges::find_if(records, [](const ResumeRecord& r) { return r.note.has_value(); });
        if (withNote != records.end()) return std::move(*withNote);
        if (!records.empty()) return std::move(records.front());
        return std::nullopt;
    });
}

std::optional<ProjectState> Store::projectState(std::string_view key) const {
    return guarded(std::optional<ProjectState>(), [&] {
        const std::array<Value, 1> arguments{std::string(key)};
        return impl_->first<ProjectState>(selectProject, arguments, readProject);
    });
}

std::vector<FocusVisit> Store::journalVisits(Date start, Date end, JournalEntry::Kind kind) const {
    return guarded(std::vector<FocusVisit>(), [&] {
        const std::array<Value, 3> arguments{std::string(JournalEntry::rawValue(kind)), date(start), date(end)};
        // A day's entries come back to the same few tasks, and rebuilding a context (title
        // rules, URL parsing) costs far more than the row: rebuild each distinct one once.
        std::unordered_map<std::string, ContextInfo> contexts;
        std::string fields;
        return impl_->all<FocusVisit>(selectJournalInRange, arguments, [&](const Statement& row) {
            fields.clear();
            for (int column = 3; column <= 9; ++column) {
                if (column == 6) continue;  // the duration
                // Length-prefixed, so that no two rows' fields run together into one key.
                if (row.isNull(column)) {
                    fields += "-;";
                    continue;
                }
                const auto text = row.text(column);
                fields += std::to_string(text.size());
                fields += ':';
                fields += text;
            }
            auto found = contexts.find(fields);
            if (found == contexts.end()) found = contexts.emplace(fields, readJournal(row).context()).first;
            return FocusVisit{found->second, Date(row.real(1)), row.real(6)};
        });
    });
}

int Store::journalCount(Date start, Date end, std::string_view kindRaw) const {
    return guarded(0, [&] {
        const std::array<Value, 3> arguments{std::string(kindRaw), date(start), date(end)};
        std::int64_t count = 0;
        const auto status = impl_->run(countJournalInRange, arguments, [&](const Statement& row) {
            count = row.integer(0);
        });
        return status.ok() ? static_cast<int>(count) : 0;
    });
}

int Store::driftCount(Date start, Date end) const {
    return journalCount(start, end, JournalEntry::rawValue(JournalEntry::Kind::drift));
}

int Store::returnedCount(Date start, Date end) const {
    return journalCount(start, end, JournalEntry::rawValue(JournalEntry::Kind::returned));
}

std::optional<DateInterval> Store::lastJournalDay(Date before, const Calendar& calendar) const {
    return guarded(std::optional<DateInterval>(), [&]() -> std::optional<DateInterval> {
        const std::array<Value, 1> arguments{date(before)};
        const auto latest = impl_->first<Date>(selectLastJournalDate, arguments,
                                               [](const Statement& row) { return Date(row.real(0)); });
        if (!latest) return std::nullopt;
        const Date start = calendar.startOfDay(*latest);
        return DateInterval{start, calendar.startOfDay(calendar.addingDays(1, start))};
    });
}

std::vector<ParkedThought> Store::openParkedThoughts(Date since) const {
    return guarded(std::vector<ParkedThought>(), [&] {
        const std::array<Value, 1> arguments{date(since)};
        return impl_->all<ParkedThought>(selectOpenThoughts, arguments, readThought);
    });
}

Store::OpenThoughts Store::oldestOpenParkedThoughts(std::size_t limit) const {
    return guarded(OpenThoughts{}, [&] {
        OpenThoughts open;
        const std::array<Value, 1> arguments{static_cast<std::int64_t>(limit)};
        open.oldest = impl_->all<ParkedThought>(selectOldestOpenThoughts, arguments, readThought);
        const auto status = impl_->run(countOpenThoughts, {}, [&](const Statement& row) { open.count = row.integer(0); });
        // The count never says fewer than the rows read.
        if (!status.ok()) open.count = 0;
        open.count = std::max<std::int64_t>(open.count, static_cast<std::int64_t>(open.oldest.size()));
        return open;
    });
}

std::vector<JournalEntry> Store::journalEntries(Date since) const {
    return guarded(std::vector<JournalEntry>(), [&] {
        const std::array<Value, 1> arguments{date(since)};
        return impl_->all<JournalEntry>(selectJournalSince, arguments, readJournal);
    });
}

std::vector<ResumeRecord> Store::notedResumes() const {
    return guarded(std::vector<ResumeRecord>(),
                   [&] { return impl_->all<ResumeRecord>(selectNotedResumes, {}, readResume); });
}

std::vector<ParkedThought> Store::parkedThoughts() const {
    return guarded(std::vector<ParkedThought>(),
                   [&] { return impl_->all<ParkedThought>(selectAllThoughts, {}, readThought); });
}

std::vector<ResumeRecord> Store::recentNotes(std::size_t limit) const {
    return guarded(std::vector<ResumeRecord>(), [&] {
        const std::array<Value, 1> arguments{static_cast<std::int64_t>(limit)};
        return impl_->all<ResumeRecord>(selectRecentNotes, arguments, readResume);
    });
}

void Store::markRestituted(const ContextKey& key, Date when) {
    guarded(false, [&] {
        impl_->change(std::string(restitute), {key.rawValue(), date(when)});
        return impl_->save();
    });
}

void Store::setThoughtDone(const Uuid& uuid, bool done, Date when) {
    guarded(false, [&] {
        const std::array<Value, 1> arguments{uuid.string()};
        const auto id = impl_->first<RowId>(selectThoughtId, arguments, [](const Statement& row) { return row.integer(0); });
        if (!id) return false;
        impl_->change(std::string(setThoughtDoneAt), {std::int64_t{*id}, done ? date(when) : Value()});
        return impl_->save();
    });
}

void Store::saveProjectState(std::string_view name, const WorkspaceSnapshot& snapshot, Date when) {
    guarded(false, [&] {
        impl_->change(std::string(upsertProject), values(ProjectState(std::string(name), snapshot, when)));
        return impl_->save();
    });
}

Store::Purge Store::purgeActivity(Date cutoff, std::size_t limit) {
    return guarded(Purge::failed, [&] {
        const auto outcome = impl_->purgeActivity(cutoff, limit);
        if (outcome == Purge::failed || !impl_->save()) return Purge::failed;
        return outcome;
    });
}

bool Store::purgeActivity(Date cutoff) {
    return purgeActivity(cutoff, std::numeric_limits<std::size_t>::max()) != Purge::failed;
}

bool Store::eraseAll() {
    return guarded(false, [&] {
        auto& impl = *impl_;
        // The first thing that kept the erase from being whole, said once.
        Status failure;
        const auto note = [&](const Status& status) {
            if (!status.ok() && failure.ok()) failure = status;
        };
        if (impl.waitsForFile()) impl.eraseFileWhenOpen = true;
        // Deleted content is overwritten with zeros rather than left in free pages, whatever
        // the library's default. The types go in schema order, activity second.
        impl.withSecureDelete("ON", [&] {
            for (std::size_t i = 0; i < deleteEverything.size(); ++i) {
                if (i == 1) note(impl.eraseActivity());
                Status status;
                impl.apply(Impl::Change{std::string(deleteEverything[i]), {}}, status);
                note(status);
            }
            // What the user asked for is tried at once, even while saves fail.
            const auto saved = impl.commit();
            impl.notifyIfChanged();
            note(saved);
            if (saved.ok()) note(impl.scrub());
            return true;
        });
        // What quitting kept holds what the user wrote: it goes in every state, memory included.
        note(impl.eraseKept());
        // What the file out of reach holds is not erased yet: it will be when the file opens.
        if (impl.waitsForFile() && impl.fileMayHoldRows()) {
            note(Status{SQLITE_CANTOPEN, storeOutOfReach(impl.openFailure)});
            if (impl.eraseProblem = impl.openProblem; impl.eraseProblem == StoreProblem::none) {
                impl.eraseProblem = StoreProblem::cannotWrite;
            }
        } else {
            impl.eraseProblem = problemOf(failure);
        }
        if (failure.ok()) return true;
        impl.logger.error(LogText::eraseFailed, failure.message);
        return false;
    });
}

StoreProblem Store::eraseProblem() const { return impl_->eraseProblem; }

Store::ObserverId Store::addChangeObserver(std::function<void()> observer) {
    const ObserverId id = impl_->nextObserver++;
    impl_->observers.emplace_back(id, std::move(observer));
    return id;
}

void Store::removeChangeObserver(ObserverId id) {
    std::erase_if(impl_->observers, [id](const auto& entry) { return entry.first == id; });
}

} // namespace quenlot
