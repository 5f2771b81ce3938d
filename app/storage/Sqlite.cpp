#include "storage/Sqlite.h"

#include "ContextCore/Overloaded.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

namespace quenlot::sqlite {

namespace {

Status statusOf(sqlite3* connection, int code) {
    if (code == SQLITE_OK) return Status::success();
    const char* message = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return Status{code, message != nullptr ? message : sqlite3_errstr(code)};
}

int byteCount(const std::string& s) {
    // SQLite takes an int length; anything longer is refused as too big.
    return s.size() > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(s.size());
}

} // namespace

Value optionalText(const std::optional<std::string>& text) {
    if (!text) return std::monostate{};
    return *text;
}

Value optionalReal(const std::optional<double>& number) {
    if (!number) return std::monostate{};
    return *number;
}

// ---- Statement ---------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Status Statement::bind(int index, const Value& value) {
    if (statement_ == nullptr) return Status{SQLITE_MISUSE, "statement not prepared"};
    const int code = std::visit(
        Overloaded{
            [&](std::monostate) { return sqlite3_bind_null(statement_, index); },
            [&](std::int64_t v) { return sqlite3_bind_int64(statement_, index, v); },
            [&](double v) { return sqlite3_bind_double(statement_, index, v); },
            [&](const std::string& v) {
                const int n = byteCount(v);
                if (n < 0) return SQLITE_TOOBIG;
                return sqlite3_bind_text(statement_, index, v.data(), n, SQLITE_STATIC);
            },
            [&](const Blob& v) {
                const int n = byteCount(v.bytes);
                if (n < 0) return SQLITE_TOOBIG;
                // A zero-length blob must still be a blob, not NULL: give it a non-null pointer.
                return sqlite3_bind_blob(statement_, index, n == 0 ? "" : v.bytes.data(), n, SQLITE_STATIC);
            },
        },
        value);
    return statusOf(connection_, code);
}

Status Statement::bindAll(std::span<const Value> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (auto status = bind(static_cast<int>(i + 1), values[i]); !status.ok()) return status;
    }
    return Status::success();
}

Statement::Step Statement::step() {
    if (statement_ == nullptr) return Step::error;
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return Step::row;
    if (code == SQLITE_DONE) return Step::done;
    return Step::error;
}

void Statement::reset() {
    if (statement_ == nullptr) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Status Statement::lastError() const {
    if (connection_ == nullptr) return Status{SQLITE_MISUSE, "statement not prepared"};
    return statusOf(connection_, sqlite3_extended_errcode(connection_));
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<double> Statement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

std::string Statement::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    if (bytes == nullptr) return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Value Statement::value(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return integer(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_TEXT: return text(column);
    case SQLITE_BLOB: return Blob{blob(column)};
    default: return std::monostate{};
    }
}

// ---- Connection --------------------------------------------------------------------------

Connection::Connection(Connection&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        connection_ = std::exchange(other.connection_, nullptr);
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
    // Statements are owned elsewhere and finalised first; close_v2 waits for any stragglers.
    if (connection_ != nullptr) sqlite3_close_v2(connection_);
    connection_ = nullptr;
}

Connection Connection::open(const std::string& path, int flags, Status& status) {
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (code != SQLITE_OK) {
        status = statusOf(handle, code);
        sqlite3_close_v2(handle);
        return Connection();
    }
    status = Status::success();
    return Connection(handle);
}

Connection Connection::openFile(const std::string& path, Status& status) {
    return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, status);
}

Connection Connection::openMemory(Status& status) {
    return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
                status);
}

Connection Connection::openReadOnly(const std::string& path, Status& status) {
    return open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, status);
}

bool Connection::isReadOnly() const { return connection_ != nullptr && sqlite3_db_readonly(connection_, "main") == 1; }

bool Connection::inTransaction() const { return connection_ != nullptr && sqlite3_get_autocommit(connection_) == 0; }

Status Connection::execute(std::string_view sql) {
    if (connection_ == nullptr) return Status{SQLITE_MISUSE, "connection closed"};
    const std::string text(sql);
    return statusOf(connection_, sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, nullptr));
}

Statement Connection::prepare(std::string_view sql, Status& status) {
    if (connection_ == nullptr) {
        status = Status{SQLITE_MISUSE, "connection closed"};
        return Statement();
    }
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(connection_, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    status = statusOf(connection_, code);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement();
    }
    return Statement(connection_, statement);
}

Status Connection::run(std::string_view sql, std::span<const Value> values) {
    Status status;
    Statement statement = prepare(sql, status);
    if (!status.ok()) return status;
    if (status = statement.bindAll(values); !status.ok()) return status;
    Statement::Step step = Statement::Step::row;
    while ((step = statement.step()) == Statement::Step::row) {
    }
    return step == Statement::Step::done ? Status::success() : statement.lastError();
}

std::optional<std::string> Connection::scalarText(std::string_view sql) {
    Status status;
    Statement statement = prepare(sql, status);
    if (!status.ok() || statement.step() != Statement::Step::row) return std::nullopt;
    return statement.text(0);
}

std::int64_t Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(connection_); }

int Connection::changes() const { return sqlite3_changes(connection_); }

Status Connection::lastError() const {
    if (connection_ == nullptr) return Status{SQLITE_MISUSE, "connection closed"};
    return statusOf(connection_, sqlite3_extended_errcode(connection_));
}

// ---- Transaction -------------------------------------------------------------------------

Transaction::Transaction(Connection& connection, Status& status, bool immediate) : connection_(connection) {
    status = connection_.execute(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = status.ok();
}

Transaction::~Transaction() {
    // SQLite may already have rolled back after an I/O error; only roll back what is open.
    if (open_ && connection_.inTransaction()) connection_.execute("ROLLBACK");
}

Status Transaction::commit() {
    if (!open_) return Status{SQLITE_MISUSE, "no transaction"};
    Status status = connection_.execute("COMMIT");
    if (status.ok() || !connection_.inTransaction()) open_ = false;
    return status;
}

} // namespace quenlot::sqlite
