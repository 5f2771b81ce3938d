#pragma once

// The application's one persistence facade over an SQLite file: the five record types, the
// queries and updates the application needs, purge, erase and save.
//
// Like a framework's main context, changes are visible to every query at once and become
// durable at the next successful save(): they run inside one open transaction that save()
// commits. The store keeps a list of those pending changes (PendingChanges), so that a commit
// SQLite rolls back does not lose them: they are applied again and a later save retries.
//
// Nothing here throws or fails outward: queries give an empty result on failure, and failed
// saves, purges and erases are logged. Use it from one thread (the GUI thread): a statement waits
// for a lock another program holds on the file a few milliseconds at most, and what it cannot
// write then stays pending. What is still pending when the store goes, or was kept in memory while
// the file was out of reach, waits beside the file ("Quenlot.store-pending", see KeptChanges.h)
// and is written when the store opens it next.
#include "storage/Log.h"
#include "storage/Records.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/DaySummary.h"
#include "ContextCore/Date.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {
class Scheduler;
}

namespace quenlot {

class StoreTestAccess;

// Why what is saved may not reach the store's file, as the user is told.
enum class StoreProblem { none, cannotWrite, damaged, newerVersion, locked, pathTooLong };

// What the user is told of a problem, as an untranslated sentence; none reads as cannotWrite,
// since it is only asked for when something was not saved.
const char* problemText(StoreProblem problem);

class Store {
public:
    // Where a store keeps its rows.
    class Location {
    public:
        // "Quenlot.store" in storeDirectory(); without one, a store that falls back to memory.
        static Location standard();
        // A file of the caller's choosing (tests, tools); missing folders are made 0700.
        static Location file(std::filesystem::path path);
        // Nothing survives the process.
        static Location memory();

        bool isMemory() const { return memory_; }
        // Empty for memory.
        const std::filesystem::path& path() const { return path_; }

    private:
        Location(std::filesystem::path path, bool memory) : path_(std::move(path)), memory_(memory) {}
        std::filesystem::path path_;
        bool memory_ = false;
    };

    static constexpr std::string_view fileName = "Quenlot.store";

    // The per-user data folder (XDG_DATA_HOME, else ~/.local/share) with the main bundle's
    // identifier appended (else "com.quenlot.app"). The home folder is HOME, else the
    // password entry's. None without any of them. Not created here.
    static std::optional<std::filesystem::path> storeDirectory();
    // The same rule over given values: a relative or empty XDG_DATA_HOME is ignored, as the
    // XDG base-directory rules require, and so is a relative or empty home folder.
    static std::optional<std::filesystem::path> storeDirectory(const std::optional<std::string>& xdgDataHome,
                                                               const std::optional<std::string>& home,
                                                               const std::optional<std::string>& bundleIdentifier);
    // The home folder of the user's password entry; none when it has none or not an absolute one.
    static std::optional<std::string> passwordEntryHome();

    // Always gives a working store: when the file cannot be opened (unreadable, unwritable,
    // damaged, or written by a newer version), one fault line is logged and the store runs in
    // memory, leaving the file exactly as it was, until the file can be opened after all. It is
    // tried again at a save (and when the store goes) whenever anything on the way to it has
    // changed since the last try, and on the scheduler given to retryWith(). Once it opens,
    // every row kept in memory is moved into it, the store goes on there, and change observers
    // are told. The moved rows take new ids; a record read before the move still names its row.
    explicit Store(Location location = Location::standard(), platform::Logger logger = Log::persistence());
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Tries again on `scheduler` (which must outlive the store). After a fall back to memory,
    // the file: 5 s from now, then after twice the wait before each time, up to 5 minutes. While
    // saves fail, the save: 1 s after the failure, then after twice the wait, up to 30 s; until
    // then save() does not try (each try runs every pending change again).
    void retryWith(platform::Scheduler& scheduler);

    // In memory, whether asked for or fallen back to: nothing will be kept after the process.
    bool isInMemory() const;
    // Whether a file was asked for and could not be opened, so far.
    bool fellBackToMemory() const;
    // Whether what is saved now may not survive the process: the file could not be opened, or
    // the last save did not reach it. Change observers are told when this changes.
    bool isFailing() const;
    // Why it is failing: the fault that kept the file from opening, else the one of the last
    // save; none when it is not failing.
    StoreProblem problem() const;

    // ---- the main context ----------------------------------------------------------------
    // Inserts take the record's id when it has one (a record put back), else give it a new
    // one; an id once given is never given again, even after its row is deleted (a sample's,
    // unless its whole day was purged or erased and a sample of that day comes after all:
    // nothing holds a copy of a sample, as purges and erases load none). Each change
    // runs at once; a change refused on its own (an id already in use) is logged and returns
    // false, leaving every other pending change in place. A change that cannot take the write
    // lock (another process holds it) is kept pending like the changes of a refused commit:
    // it is not seen by queries until a save writes it, and save() reports false until then.
    bool insert(ResumeRecord& record);
    bool insert(ActivityRecord& record);
    bool insert(JournalEntry& record);
    bool insert(ParkedThought& record);
    // Writes the fields this copy changed since the store read or last wrote it (all of them
    // for a copy the store never saw), so that an older copy does not undo changes made
    // through another; false when there is no row with the record's id.
    bool update(ResumeRecord& record);
    bool update(ActivityRecord& record);
    bool update(JournalEntry& record);
    bool update(ParkedThought& record);
    bool update(ProjectState& record);
    // Deletes the row with the record's id; false when there is no such row.
    bool remove(const ResumeRecord& record);
    bool remove(const ActivityRecord& record);
    bool remove(const JournalEntry& record);
    bool remove(const ParkedThought& record);
    bool remove(const ProjectState& record);

    // Makes the pending changes durable. A failure is logged once, when saving stops, and the
    // changes stay pending; the first save that gets through after it is logged too. While saves
    // fail, it reports false at once until the next try on the scheduler of retryWith(), or,
    // when another program held the lock, until a change takes the lock again.
    bool save();
    // The same, trying at once even while saves fail: for what the user is told was saved.
    bool saveNow();
    bool hasChanges() const;

    // ---- queries; ranges are [start, end) ------------------------------------------------
    // Open notes (with a note, never handed back): each key's latest leftAt.
    std::map<ContextKey, Date> openResumeNotes() const;
    std::optional<ResumeRecord> latestOpenResume(const ContextKey& key) const;
    std::optional<ResumeRecord> latestResume(const ContextKey& key) const;
    // Where the interval's day stopped: its newest "evening" record, else its newest record
    // with a note, else its newest record.
    std::optional<ResumeRecord> dayStopRecord(const DateInterval& interval) const;
    // `key` is already lower-cased by the caller.
    std::optional<ProjectState> projectState(std::string_view key) const;
    // Oldest first.
    std::vector<FocusVisit> journalVisits(Date start, Date end, JournalEntry::Kind kind) const;
    int journalCount(Date start, Date end, std::string_view kindRaw) const;
    int driftCount(Date start, Date end) const;
    int returnedCount(Date start, Date end) const;
    // The calendar day of the newest entry dated before `before`.
    std::optional<DateInterval> lastJournalDay(Date before, const Calendar& calendar) const;
    // Not done, created at or after `since`, oldest first.
    std::vector<ParkedThought> openParkedThoughts(Date since) const;
    // The first `limit` thoughts of that list from any date, and how many thoughts are not
    // done in all: what the menu shows, without reading every thought.
    struct OpenThoughts {
        std::vector<ParkedThought> oldest;
        std::int64_t count = 0;
    };
    OpenThoughts oldestOpenParkedThoughts(std::size_t limit) const;
    // The newest records that have a note, newest first, at most `limit`.
    std::vector<ResumeRecord> recentNotes(std::size_t limit) const;

    // The history window's lists, newest first (ties: the newer row first).
    // Journal entries dated at or after `since`.
    std::vector<JournalEntry> journalEntries(Date since) const;
    // Every resume record that has a note (an empty note counts).
    std::vector<ResumeRecord> notedResumes() const;
    // Every parked thought, open and done.
    std::vector<ParkedThought> parkedThoughts() const;

    // ---- updates, each followed by a save ------------------------------------------------
    // Stamps every record of the key that lacks restitutedAt; saves in every case.
    void markRestituted(const ContextKey& key, Date date);
    // No thought with that uuid: nothing changes and nothing is saved.
    void setThoughtDone(const Uuid& uuid, bool done, Date date);
    // One row per lower-cased name: created the first time, then updated in place.
    void saveProjectState(std::string_view name, const WorkspaceSnapshot& snapshot, Date date);
    // What a purge did: it failed (logged, nothing saved), or it left no activity older than
    // the cutoff, or it stopped at its limit and more may be left for another call.
    enum class Purge { failed, finished, unfinished };
    // Deletes activity older than the cutoff without loading it, then saves; a failed delete is
    // logged and nothing is saved. Samples are kept by day: a day wholly before the cutoff goes
    // at once, its pages left for the next samples to overwrite. In the day the cutoff falls in,
    // rows go the oldest first, at most `limit` of them, and are overwritten in the file. A
    // limit keeps each call short however much has to go.
    Purge purgeActivity(Date cutoff, std::size_t limit);
    // All of it in one call; true when it succeeded.
    bool purgeActivity(Date cutoff);
    // Deletes every row of every type, then saves; the erased content is overwritten in the
    // file and the write-ahead log is emptied. True when all of it succeeded. While the store
    // runs in memory for a file it could not open, that file's rows are erased once it opens,
    // and until then this reports false unless there is no file. What quitting kept beside the
    // file goes too, whatever state the store is in. A failure is logged once, with its cause.
    bool eraseAll();
    // Why the last erase was not whole (the file out of reach, another program's lock...); none
    // when it was.
    StoreProblem eraseProblem() const;

    // ---- change notification -------------------------------------------------------------
    // Called after a save that follows changes, so that views can query again. Observers
    // must not throw.
    using ObserverId = std::uint64_t;
    ObserverId addChangeObserver(std::function<void()> observer);
    void removeChangeObserver(ObserverId id);

private:
    friend class StoreTestAccess;
    struct Impl;

    sqlite3* databaseHandle() const;

    std::unique_ptr<Impl> impl_;
};

} // namespace quenlot
