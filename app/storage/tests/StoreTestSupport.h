#pragma once

// Shared by the store's tests: a temporary folder, a logger that records, contexts, and a way
// into the store's connection to inject faults.
#include "storage/Sqlite.h"
#include "storage/Store.h"

#include "ContextCore/Activity.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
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

// ---- records and what the store holds ------------------------------------------------------

inline const ContextKey keyA = context("com.example.editor", "Editor", "Alpha").key;
inline const ContextKey keyB = context("com.example.editor", "Editor", "Beta").key;

inline ResumeRecord resume(const std::string& title, Date createdAt, std::optional<std::string> note,
                    std::optional<std::string> kindRaw = std::string("leaving"), std::optional<Date> leftAt = {}) {
    ResumeRecord r(context("com.example.editor", "Editor", title), std::move(note), createdAt, leftAt.value_or(createdAt),
                   WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
    r.kindRaw = std::move(kindRaw);
    return r;
}

inline JournalEntry journal(std::string_view kindRaw, Date date, Duration duration = 60, const std::string& title = "Alpha") {
    JournalEntry e(JournalEntry::Kind::anchor, context("com.example.editor", "Editor", title), date, duration);
    e.kindRaw = std::string(kindRaw);
    return e;
}

inline ActivityRecord activity(Date timestamp, const std::string& title = "Alpha") {
    ActivityEvent event;
    event.timestamp = timestamp;
    event.bundleID = "com.example.editor";
    event.appName = "Editor";
    event.windowTitle = title;
    return ActivityRecord(event);
}

inline int count(const Store& store, const std::string& table) {
    return std::stoi(scalar(store, "SELECT count(*) FROM " + (table == "ActivityRecord" ? allActivity(store) : table)));
}

// The samples' times, oldest first.
inline std::string activityTimes(const Store& store) {
    return scalar(store, "SELECT coalesce(group_concat(\"timestamp\", ','), '') FROM (SELECT \"timestamp\" FROM " +
                             allActivity(store) + " ORDER BY \"timestamp\")");
}

// How long the longest of the calls it times took: each call into the store, not the test's
// own waits.
struct CallTimer {
    std::chrono::steady_clock::duration longest{};
    template <class Call>
    auto operator()(Call&& call) {
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        return result;
    }
    long milliseconds() const {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
    }
};

} // namespace testing_support

} // namespace quenlot
