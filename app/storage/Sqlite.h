#pragma once

// A small RAII layer over SQLite's C API: a connection, prepared statements whose values are
// always bound (never spliced into the SQL text), and a transaction that rolls back unless
// committed. Errors come back as a Status; nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace quenlot::sqlite {

// Bytes stored as a BLOB, kept apart from text so that binding picks the right storage class.
struct Blob {
    std::string bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
};

// One bound value; monostate is SQL NULL.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// Bound values for optional fields: absent becomes NULL.
Value optionalText(const std::optional<std::string>& text);
Value optionalReal(const std::optional<double>& number);

// The outcome of a call: SQLite's (extended) result code and its message.
struct Status {
    int code = 0;  // SQLITE_OK
    std::string message;

    bool ok() const { return code == 0; }
    static Status success() { return {}; }
};

class Connection;

class Statement {
public:
    enum class Step { row, done, error };

    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    bool isPrepared() const { return statement_ != nullptr; }

    // Parameters are numbered from 1. Texts and blobs are not copied: the values must outlive
    // the steps that use them, up to the next reset().
    Status bind(int index, const Value& value);
    Status bindAll(std::span<const Value> values);

    Step step();
    // Ready to run again, with every parameter cleared; also ends the read a SELECT holds.
    void reset();
    // The error of the last failing step.
    Status lastError() const;

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::string blob(int column) const;
    // The column as stored, whatever its type: for copying a row as it is.
    Value value(int column) const;

private:
    friend class Connection;
    Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // An existing file, read and write; never creates it (the caller decides where files are
    // made and with which mode).
    static Connection openFile(const std::string& path, Status& status);
    // A private database held only in memory.
    static Connection openMemory(Status& status);
    // A file opened read-only, for inspection.
    static Connection openReadOnly(const std::string& path, Status& status);

    bool isOpen() const { return connection_ != nullptr; }
    // Whether SQLite could only open the file for reading (it then says nothing at open).
    bool isReadOnly() const;
    // Whether a transaction is open (SQLite's autocommit mode is off).
    bool inTransaction() const;

    // Runs fixed SQL (schema, pragmas), possibly several statements. Never pass it user text.
    Status execute(std::string_view sql);
    // Runs one statement with bound values to its end; a row it yields is ignored.
    Status run(std::string_view sql, std::span<const Value> values);
    Statement prepare(std::string_view sql, Status& status);
    // The first column of the first row of fixed SQL, as text; none on error or no row.
    std::optional<std::string> scalarText(std::string_view sql);

    std::int64_t lastInsertRowId() const;
    int changes() const;
    Status lastError() const;
    void close();

    sqlite3* handle() const { return connection_; }

private:
    static Connection open(const std::string& path, int flags, Status& status);
    explicit Connection(sqlite3* connection) : connection_(connection) {}

    sqlite3* connection_ = nullptr;
};

// BEGIN on construction; ROLLBACK when destroyed uncommitted.
class Transaction {
public:
    Transaction(Connection& connection, Status& status, bool immediate = false);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Status commit();

private:
    Connection& connection_;
    bool open_ = false;
};

} // namespace quenlot::sqlite
