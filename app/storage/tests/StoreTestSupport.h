#pragma once

// Shared by the store's tests: a temporary folder, a logger that records, contexts, and a way
// into the store's connection to inject faults.
#include "storage/Sqlite.h"
#include "storage/Store.h"

#include "ContextCore/Activity.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quenlot {

// The test's door into a store's database, for fault injection only.
class StoreTestAccess {
public:
    static sqlite3* handle(const Store& store) { return store.databaseHandle(); }
};

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlot-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RecordingLogger {
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    // Private values shown, so that tests can read the error texts.
    platform::Logger logger{"com.quenlot.app", "Persistence", platform::LogConfiguration{platform::LogLevel::debug, true, sink}};

    std::vector<platform::RecordingLogSink::Entry> entries() const { return sink->entries(); }
};

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::set<std::string> folderListing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

inline unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

inline ContextInfo context(std::string bundleID, std::string appName, std::optional<std::string> windowTitle,
                           std::optional<std::string> documentURL = std::nullopt,
                           std::optional<std::string> tabURL = std::nullopt) {
    ActivityEvent event;
    event.bundleID = std::move(bundleID);
    event.appName = std::move(appName);
    event.windowTitle = std::move(windowTitle);
    if (documentURL) event.documentURL = Url::parse(*documentURL);
    if (tabURL) event.tabURL = Url::parse(*tabURL);
    event.pid = 4242;
    return ContextInfo(event);
}

// One scalar of fixed SQL through a store's own connection.
inline std::string scalar(const Store& store, const std::string& sql) {
    std::string result;
    sqlite3_exec(
        StoreTestAccess::handle(store), sql.c_str(),
        [](void* out, int columns, char** values, char**) {
            if (columns > 0 && values[0] != nullptr) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &result, nullptr);
    return result;
}

// The activity tables a store holds, by name: the legacy one and one per day.
inline std::vector<std::string> activityTables(const Store& store) {
    std::vector<std::string> names;
    sqlite3_exec(
        StoreTestAccess::handle(store),
        "SELECT name FROM sqlite_master WHERE type = 'table' AND (name = 'ActivityRecord' OR name GLOB 'ActivityDay*') "
        "ORDER BY name",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
            return 0;
        },
        &names, nullptr);
    return names;
}

// Every activity sample, whichever table keeps it: a subquery to select from.
inline std::string allActivity(const Store& store) {
    std::string rows;
    for (const auto& table : activityTables(store)) {
        rows += (rows.empty() ? "SELECT * FROM " : " UNION ALL SELECT * FROM ") + table;
    }
    return "(" + rows + ")";
}

} // namespace testing_support

} // namespace quenlot
