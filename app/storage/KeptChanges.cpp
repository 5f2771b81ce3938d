#include "storage/KeptChanges.h"

#include "storage/Schema.h"

#include "platform/BoundedFile.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <variant>

namespace quenlot::kept {

using sqlite::Statement;
using sqlite::Status;
using sqlite::Value;

namespace {

// The tables of a kept file, as a write makes them and as they stand in its schema. The values'
// column has no type, so that each keeps the storage class it was bound with.
constexpr std::string_view createChange =
    "CREATE TABLE Change (id INTEGER PRIMARY KEY, makesDay INTEGER NOT NULL, sql TEXT NOT NULL)";
constexpr std::string_view createChangeValue =
    "CREATE TABLE ChangeValue (change INTEGER NOT NULL, position INTEGER NOT NULL, value, "
    "PRIMARY KEY (change, position))";
// The index SQLite makes for ChangeValue's key, which has no SQL of its own.
constexpr std::string_view changeValueKey = "sqlite_autoindex_ChangeValue_1";

// The longest statement the store makes: an update of every column of its widest table.
constexpr std::size_t maxStatementBytes = 4096;
// The steps of SQLite's machine a reading may take, counted by the thousand: a file within the
// bounds above is read in a small part of them, whatever its pages say.
constexpr int stepsPerCount = 1000;
constexpr long maxStepCounts = 400'000;

std::string systemError(int code) { return std::system_category().message(code); }

Status fileError(const std::filesystem::path& file, std::string_view what, int code) {
    return Status{SQLITE_IOERR, file.filename().string() + " : " + std::string(what) + " : " + systemError(code)};
}

// Closes a descriptor on every path out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Puts `bytes` at `target` whole or not at all: written under `temporary`, synced, renamed over
// `target`, and the folder synced, so that the rename itself survives a power cut.
Status replaceWhole(const std::filesystem::path& target, const std::filesystem::path& temporary,
                    std::string_view bytes, const Step& afterStep) {
    const auto stepped = [&] {
        if (afterStep) afterStep();
    };
    // What an earlier write killed before its rename left is never read: it goes.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return fileError(temporary, "unlink", errno);
    stepped();
    {
        Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (file.fd < 0) return fileError(temporary, "open", errno);
        stepped();
        const auto fail = [&](std::string_view what) {
            const int code = errno;
            ::unlink(temporary.c_str());
            return fileError(temporary, what, code);
        };
        constexpr std::size_t chunk = 65536;
        while (!bytes.empty()) {
            const ssize_t n = ::write(file.fd, bytes.data(), std::min(bytes.size(), chunk));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail("write");
            bytes.remove_prefix(static_cast<std::size_t>(n));
            stepped();
        }
        if (::fsync(file.fd) != 0) return fail("fsync");
        stepped();
        if (::close(std::exchange(file.fd, -1)) != 0) return fail("close");
        stepped();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fileError(target, "rename", code);
    }
    stepped();
    Descriptor folder{::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fsync(folder.fd) != 0) return fileError(target.parent_path(), "fsync", errno);
    stepped();
    return Status::success();
}

std::size_t valueBytes(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return text->size();
    if (const auto* blob = std::get_if<sqlite::Blob>(&value)) return blob->bytes.size();
    return sizeof(double);
}

std::size_t changeBytes(const Change& change) {
    std::size_t bytes = change.sql.size();
    for (const auto& value : change.values) bytes += valueBytes(value);
    return bytes;
}

Status removeFile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) return fileError(file, "unlink", errno);
    return Status::success();
}

Read refused(std::string reason) {
    Read read;
    read.outcome = Read::Outcome::refused;
    read.reason = std::move(reason);
    return read;
}

// Why SQLite could not read the file, in the log's words.
std::string readingFailure(const Status& status) {
    switch (status.code & 0xff) {
    case SQLITE_NOTADB:
        return "not a database";
    case SQLITE_CORRUPT:
        return "a damaged database";
    case SQLITE_INTERRUPT:
        return "too long to read";
    case SQLITE_TOOBIG:
        return "a value too long";
    default:
        return status.message;
    }
}

// Only what the file holds is read: no trigger, no view, nothing SQLite would take on trust
// from a schema, and no string or blob longer than the longest value the store writes.
void restrictReading(sqlite3* handle) {
    int ignored = 0;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &ignored);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &ignored);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, static_cast<int>(snapshotBytes));
}

} // namespace

std::filesystem::path changesPath(const std::filesystem::path& store) { return store.string() + "-pending"; }
std::filesystem::path writingPath(const std::filesystem::path& store) { return store.string() + "-pending.new"; }
std::filesystem::path setAsidePath(const std::filesystem::path& store) { return store.string() + "-pending.refused"; }

Written write(const std::filesystem::path& store, std::span<const Change> changes, const Check& check,
              const Step& afterStep) {
    Written written;
    auto& status = written.status;
    auto file = sqlite::Connection::openMemory(status);
    if (!status.ok()) return written;
    status = file.execute(std::string(createChange) + "; " + std::string(createChangeValue) +
                          "; PRAGMA user_version = " + std::to_string(schema::currentVersion()));
    if (!status.ok()) return written;
    {
        sqlite::Transaction transaction(file, status);
        if (!status.ok()) return written;
        Statement insertChange = file.prepare("INSERT INTO Change (id, makesDay, sql) VALUES (?1, ?2, ?3)", status);
        if (!status.ok()) return written;
        Statement insertValue =
            file.prepare("INSERT INTO ChangeValue (change, position, value) VALUES (?1, ?2, ?3)", status);
        if (!status.ok()) return written;
        const auto insert = [](Statement& statement, std::span<const Value> values) {
            if (auto bound = statement.bindAll(values); !bound.ok()) return bound;
            const auto step = statement.step();
            auto stepped = step == Statement::Step::done ? Status::success() : statement.lastError();
            statement.reset();
            return stepped;
        };
        std::size_t bytes = 0;
        for (const auto& change : changes) {
            if (written.kept == maxChanges) {
                written.leftOut = "more than " + std::to_string(maxChanges) + " changes";
                break;
            }
            bytes += changeBytes(change);
            if (bytes > maxChangeBytes) {
                written.leftOut = "more than " + std::to_string(maxChangeBytes >> 20) + " MB of changes";
                break;
            }
            // Never kept: what the next start would refuse, and the whole file with it.
            if (auto problem = check(change)) {
                written.leftOut = std::move(*problem);
                break;
            }
            const auto id = static_cast<std::int64_t>(written.kept + 1);
            const std::array<Value, 3> row{id, std::int64_t{change.makesDay}, change.sql};
            if (status = insert(insertChange, row); !status.ok()) return written;
            for (std::size_t position = 0; position < change.values.size(); ++position) {
                const std::array<Value, 3> value{id, static_cast<std::int64_t>(position), change.values[position]};
                if (status = insert(insertValue, value); !status.ok()) return written;
            }
            ++written.kept;
        }
        if (status = transaction.commit(); !status.ok()) return written;
    }
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(file.handle(), "main", &size, 0);
    if (image == nullptr) {
        status = Status{SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)};
        return written;
    }
    const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> owned(image, &sqlite3_free);
    status = replaceWhole(changesPath(store), writingPath(store),
                          std::string_view(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size)),
                          afterStep);
    return written;
}

Read read(const std::filesystem::path& store, const Check& check) {
    const auto file = changesPath(store);
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return refused("cannot be looked at: " + systemError(errno));
    }
    // Never through a link, nor a pipe or a device, which opening may hold or set off.
    if (!S_ISREG(info.st_mode)) return refused("not a regular file");
    const auto bytes = platform::readBoundedFile(file, maxFileBytes);
    if (bytes.refusal == platform::BoundedRead::Refusal::tooLarge) {
        return refused("larger than " + std::to_string(maxFileBytes >> 20) + " MB");
    }
    if (!bytes) return refused("unreadable: " + (bytes.error != 0 ? systemError(bytes.error) : bytes.reason()));
    return readBytes(bytes.bytes, check);
}

Read readBytes(std::string_view bytes, const Check& check) {
    if (bytes.empty()) return refused("empty");
    if (bytes.size() > maxFileBytes) return refused("larger than " + std::to_string(maxFileBytes >> 20) + " MB");
    // SQLite would take anything shorter than a header for an empty database.
    constexpr std::string_view header{"SQLite format 3\0", 16};
    if (!bytes.starts_with(header) || bytes.size() < 100) return refused("not a database");

    Status status;
    auto file = sqlite::Connection::openMemory(status);
    if (!status.ok()) return refused(status.message);
    restrictReading(file.handle());
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (image == nullptr) return refused(sqlite3_errstr(SQLITE_NOMEM));
    std::memcpy(image, bytes.data(), bytes.size());
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    // Read-only and in memory: no lock, journal or temporary file is ever taken beside it.
    const int loaded = sqlite3_deserialize(file.handle(), "main", image, size, size,
                                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (loaded != SQLITE_OK) return refused(readingFailure(file.lastError()));
    long counts = 0;
    sqlite3_progress_handler(
        file.handle(), stepsPerCount,
        [](void* counted) { return ++*static_cast<long*>(counted) > maxStepCounts ? 1 : 0; }, &counts);
    if (auto s = file.execute("PRAGMA temp_store = MEMORY"); !s.ok()) return refused(readingFailure(s));

    const auto version = schema::version(file);
    if (!version) return refused(readingFailure(file.lastError()));
    if (*version != schema::currentVersion()) {
        return refused("kept by a build of schema version " + std::to_string(*version));
    }

    // Exactly the two tables a write makes, and the index of the second's key.
    {
        Statement objects = file.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name", status);
        if (!status.ok()) return refused(readingFailure(status));
        const std::array<std::array<std::string_view, 3>, 3> expected{{
            {"table", "Change", createChange},
            {"table", "ChangeValue", createChangeValue},
            {"index", changeValueKey, ""},
        }};
        std::size_t found = 0;
        Statement::Step step = Statement::Step::row;
        while ((step = objects.step()) == Statement::Step::row) {
            if (found == expected.size() || objects.text(0) != expected[found][0] ||
                objects.text(1) != expected[found][1] || objects.text(2) != expected[found][2]) {
                return refused("tables the store never makes");
            }
            ++found;
        }
        if (step == Statement::Step::error) return refused(readingFailure(objects.lastError()));
        if (found != expected.size()) return refused("tables the store never makes");
    }

    Statement rows = file.prepare(
        "SELECT c.id, c.makesDay, c.sql, v.position, v.value FROM Change c LEFT JOIN ChangeValue v ON v.change = c.id "
        "ORDER BY c.id, v.position",
        status);
    if (!status.ok()) return refused(readingFailure(status));
    Read read;
    read.outcome = Read::Outcome::read;
    std::size_t total = 0;
    std::optional<std::int64_t> current;
    // Each change is judged once its values are all read.
    const auto judged = [&]() -> std::optional<std::string> {
        if (read.changes.empty()) return std::nullopt;
        return check(read.changes.back());
    };
    Statement::Step step = Statement::Step::row;
    while ((step = rows.step()) == Statement::Step::row) {
        if (rows.integer(0) != current) {
            if (auto problem = judged()) return refused(std::move(*problem));
            if (read.changes.size() == maxChanges) {
                return refused("more than " + std::to_string(maxChanges) + " changes");
            }
            current = rows.integer(0);
            if (rows.isNull(2) || rows.text(2).size() > maxStatementBytes) {
                return refused("a kept change is none of the store's");
            }
            const std::int64_t day = rows.integer(1);
            if (day < 0 || day > std::numeric_limits<activity_days::Day>::max()) {
                return refused("a kept change makes no such day");
            }
            read.changes.push_back(Change{rows.text(2), {}, static_cast<activity_days::Day>(day), true});
            total += read.changes.back().sql.size();
        }
        if (rows.isNull(3)) continue;  // a change without values
        auto& values = read.changes.back().values;
        if (rows.integer(3) != static_cast<std::int64_t>(values.size())) {
            return refused("a kept change lacks a value");
        }
        values.push_back(rows.value(4));
        total += valueBytes(values.back());
        if (total > maxFileBytes) return refused("more than " + std::to_string(maxFileBytes >> 20) + " MB of values");
    }
    if (step == Statement::Step::error) return refused(readingFailure(rows.lastError()));
    if (auto problem = judged()) return refused(std::move(*problem));
    return read;
}

Status setAside(const std::filesystem::path& store) {
    const auto file = changesPath(store);
    if (::rename(file.c_str(), setAsidePath(store).c_str()) != 0) return fileError(file, "rename", errno);
    return Status::success();
}

Status removeChanges(const std::filesystem::path& store) {
    const auto file = changesPath(store);
    auto status = removeFile(file);
    // An earlier version wrote the file in place, with a journal beside it.
    const auto journal = removeFile(file.string() + "-journal");
    return status.ok() ? journal : status;
}

void removeUnfinishedWrite(const std::filesystem::path& store) { ::unlink(writingPath(store).c_str()); }

Status removeAll(const std::filesystem::path& store) {
    Status first = removeChanges(store);
    for (const auto& file : {writingPath(store), setAsidePath(store)}) {
        if (auto status = removeFile(file); !status.ok() && first.ok()) first = status;
    }
    return first;
}

} // namespace quenlot::kept
