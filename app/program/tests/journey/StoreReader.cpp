#include "StoreReader.h"

#include <sqlite3.h>

namespace quenlot::journey {

StoreReader::StoreReader(const std::filesystem::path& file) : file_(file) { open(); }

bool StoreReader::open() {
    if (database_) return true;
    // Not made yet: the program makes its store a moment after it took its bus name.
    if (!std::filesystem::exists(file_)) {
        error_ = QStringLiteral("no store yet");
        return false;
    }
    if (sqlite3_open_v2(file_.c_str(), &database_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(database_));
        sqlite3_close(database_);
        database_ = nullptr;
        return false;
    }
    // The program writes while we read.
    sqlite3_busy_timeout(database_, 5000);
    return true;
}

StoreReader::~StoreReader() { sqlite3_close(database_); }

std::vector<QStringList> StoreReader::rows(const QString& sql) {
    std::vector<QStringList> result;
    if (!open()) return result;
    sqlite3_stmt* statement = nullptr;
    const auto text = sql.toUtf8();
    if (sqlite3_prepare_v2(database_, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(database_));
        return result;
    }
    int step = SQLITE_OK;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row << (value ? QString::fromUtf8(value) : QString());
        }
        result.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(database_));
    sqlite3_finalize(statement);
    return result;
}

QString StoreReader::value(const QString& sql) {
    const auto all = rows(sql);
    return all.empty() || all.front().isEmpty() ? QString() : all.front().front();
}

} // namespace quenlot::journey
