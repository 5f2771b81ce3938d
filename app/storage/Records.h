#pragma once

// The five kinds of rows the store keeps between launches: resume notes with their workspace
// snapshots, raw activity samples, journal lines, parked thoughts and each project's last
// workspace. Plain values: `id` is the row's identity in the store (0 until inserted, never
// given to another row once used), and the records refer to one another only through string
// keys. URLs are kept without their user information, in the fields and in the snapshots.
#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"
#include "ContextCore/Url.h"
#include "ContextCore/Uuid.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

using RowId = std::int64_t;

// The values a copy of a record had when the store last read or wrote it. An update writes
// only the fields changed since, so that an older copy never undoes a change made through
// another one. Only the store fills it in; it is not part of the record's value and never
// makes two records differ.
struct StoredState {
    struct Row;  // the store's own
    std::shared_ptr<const Row> row;

    friend bool operator==(const StoredState&, const StoredState&) { return true; }
};

// A "where was I" note and the workspace snapshot for one task context.
struct ResumeRecord {
    // Why the note was asked.
    enum class Kind { leaving, meeting, evening };

    RowId id = 0;
    std::string contextKey;  // the ContextKey's raw value
    std::string bundleID;
    std::string appName;
    std::string title;
    std::optional<std::string> windowTitle;
    std::optional<Url> documentURL;
    std::optional<Url> tabURL;
    std::optional<std::string> note;  // absent when the question was dismissed or timed out
    Date createdAt;
    Date leftAt;
    std::optional<Date> restitutedAt;  // when the note was handed back
    std::string snapshotData;          // JSON bytes of a WorkspaceSnapshot; empty when it failed
    std::optional<std::string> kindRaw;
    StoredState stored;

    ResumeRecord() = default;
    ResumeRecord(const ContextInfo& context, std::optional<std::string> note, Date createdAt, Date leftAt,
                 const WorkspaceSnapshot& snapshot, Kind kind);

    static std::string_view rawValue(Kind kind);
    // Exact text only; anything else is no kind (never "evening" by accident).
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    std::optional<Kind> kind() const;
    // WorkspaceSnapshot::empty() when the bytes do not decode.
    WorkspaceSnapshot snapshot() const;
    // Rebuilt by the live rules from the stored window title (not from `title`); pid 0, no project.
    ContextInfo context() const;

    friend bool operator==(const ResumeRecord&, const ResumeRecord&) = default;
};

// One observed activity sample; written, purged and erased, never read back by the app.
struct ActivityRecord {
    RowId id = 0;
    Date timestamp;
    std::string bundleID;
    std::string appName;
    std::optional<std::string> windowTitle;
    std::optional<Url> documentURL;
    std::optional<Url> tabURL;
    StoredState stored;

    ActivityRecord() = default;
    // The event's id, pid and project are not kept.
    explicit ActivityRecord(const ActivityEvent& event);

    friend bool operator==(const ActivityRecord&, const ActivityRecord&) = default;
};

// One line of the day's journal.
struct JournalEntry {
    enum class Kind { anchor, focus, drift, returned };

    RowId id = 0;
    Date date;
    std::string kindRaw;
    std::string title;
    std::string appName;
    std::string bundleID;
    Duration duration = 0;  // updated while a focus session runs
    std::optional<std::string> windowTitle;
    std::optional<Url> documentURL;
    std::optional<Url> tabURL;
    StoredState stored;

    JournalEntry() = default;
    JournalEntry(Kind kind, const ContextInfo& context, Date date, Duration duration);

    static std::string_view rawValue(Kind kind);
    // Exact text; anything else reads as anchor.
    static Kind kindFromRaw(std::string_view raw);

    Kind kind() const { return kindFromRaw(kindRaw); }
    // Rebuilt by the live rules; the stored title stands in for a missing window title.
    ContextInfo context() const;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// A thought set aside for later.
struct ParkedThought {
    RowId id = 0;
    Uuid uuid;
    std::string text;
    Date createdAt;
    std::optional<std::string> taskTitle;  // the task it was parked from
    std::optional<std::string> bundleID;
    std::optional<Date> doneAt;  // present means done
    StoredState stored;

    ParkedThought() = default;
    // A fresh random uuid; the task fields come from the context when there is one.
    ParkedThought(std::string text, Date createdAt, const std::optional<ContextInfo>& context);

    friend bool operator==(const ParkedThought&, const ParkedThought&) = default;
};

// The last captured workspace of a project, one row per lower-cased project name.
struct ProjectState {
    RowId id = 0;
    std::string key;   // the name lower-cased; unique
    std::string name;  // as the caller passed it
    std::string snapshotData;
    Date updatedAt;
    StoredState stored;

    ProjectState() = default;
    ProjectState(std::string name, const WorkspaceSnapshot& snapshot, Date updatedAt);

    WorkspaceSnapshot snapshot() const;
    // Re-encodes; empty bytes when the snapshot cannot be encoded.
    void setSnapshot(const WorkspaceSnapshot& snapshot);

    friend bool operator==(const ProjectState&, const ProjectState&) = default;
};

} // namespace quenlot
