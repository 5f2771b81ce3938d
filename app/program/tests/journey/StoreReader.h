#pragma once

// Journeys: the program's store read from outside, read-only, while the program runs.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

struct sqlite3;

namespace quenlot::journey {

class StoreReader {
public:
    explicit StoreReader(const std::filesystem::path& file);
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;
    ~StoreReader();

    // Opened on first use once the file exists.
    bool open();
    // The rows of a query, each column as text (NULL as a null string); empty on error, with
    // the error in `error()`.
    std::vector<QStringList> rows(const QString& sql);
    // The first column of the first row, or a null string.
    QString value(const QString& sql);
    QString error() const { return error_; }

private:
    std::filesystem::path file_;
    sqlite3* database_ = nullptr;
    QString error_;
};

} // namespace quenlot::journey
