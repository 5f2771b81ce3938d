#pragma once

// What the store changed since its last save that reached the file, and how it gets there.
// Each change runs at once inside the one open transaction, so that every query sees it, and is
// kept: when SQLite drops that transaction (a commit refused by a full disk or an I/O error, a
// file opened again) or none can be opened (another process holds the write lock, which the
// store waits for only a few milliseconds), the kept changes run again into a new one and the
// next commit writes them.
//
// What is kept grows only with new changes. Running the kept changes again adds none, and a
// day's table made once is known to be made for as long as the connection holds it or its
// making is kept, so that no sample makes it again. While commits fail, a save tries again only
// at a pace (on a scheduler, when one is given): a first pause, then twice the pause before each
// time, up to a last; the log says once that saving stopped, and once that it works again.
#include "storage/ActivityDays.h"
#include "storage/Sqlite.h"

#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// A write SQLite refused because a file may only be read, whatever the detail.
bool refusedAsReadOnly(const sqlite::Status& status);

class PendingChanges {
public:
    struct Change {
        std::string sql;  // fixed SQL, or an update naming fixed columns
        std::vector<sqlite::Value> values;
        // The activity day whose table (its index, its sequence) this change makes; 0 for none.
        activity_days::Day makesDay = 0;
        // Kept by an earlier session that could not write it, and run again at this one's start.
        bool kept = false;
    };

    // How a change went: refused (the reason is in the status), run inside the open
    // transaction, or kept to run at the next commit because no transaction could be opened.
    enum class Outcome { refused, ran, deferred };

    // Runs one statement with its values bound, to its end: the store's prepared statements.
    using Run = std::function<sqlite::Status(std::string_view sql, std::span<const sqlite::Value> values)>;
    // The id a deferred insert takes; none when it cannot be known.
    using NextId = std::function<std::optional<std::int64_t>()>;

    // While commits fail, the first pause before trying again and the longest, in seconds.
    static constexpr double firstRetry = 1;
    static constexpr double lastRetry = 30;

    // `connection` is the store's own member: it may be replaced while this lives.
    PendingChanges(sqlite::Connection& connection, Run run, platform::Logger logger);
    PendingChanges(const PendingChanges&) = delete;
    PendingChanges& operator=(const PendingChanges&) = delete;

    // Runs `change` and keeps it. For an insert (`insertedId` given), the id SQLite chose is
    // written into the change, so that running it again gives the same row; a deferred insert
    // without an id takes `nextId()`. With `onFile`, a write refused as read-only waits, with
    // every change before it, for the file to be opened again.
    Outcome apply(Change change, sqlite::Status& status, bool onFile, const NextId& nextId = {},
                  std::int64_t* insertedId = nullptr);

    // Runs changes kept by an earlier session, in order, as apply() runs each, but takes the write
    // lock once for all of them: when it cannot be had, they all wait at once for the next commit.
    // A change refused on its own is logged and left out. How many are kept to be written.
    std::size_t replay(std::vector<Change> changes);

    // Commits the open transaction, first running again what a dropped one lost. The kept
    // changes go once it succeeds; when SQLite drops the transaction they run again at once,
    // so that queries go on seeing them.
    sqlite::Status commit();
    // The open transaction was rolled back or the connection replaced: what is kept runs again.
    void dropped();

    const std::vector<Change>& changes() const { return changes_; }
    // How many changes kept by an earlier session the last commit that succeeded wrote.
    std::size_t committedKept() const { return committedKept_; }
    bool empty() const { return changes_.empty(); }
    // Some kept changes are not in the database now.
    bool lost() const { return lost_; }

    // ---- the days' tables ---------------------------------------------------------------
    // Whether the day's table is held by the connection, as far as is known, or its making kept.
    bool dayMade(activity_days::Day day) const { return madeDays_.contains(day); }
    void markDayMade(activity_days::Day day) { madeDays_.insert(day); }
    const std::set<activity_days::Day>& madeDays() const { return madeDays_; }
    void forgetDay(activity_days::Day day) { madeDays_.erase(day); }
    // Another connection: only the days whose making is kept are known.
    void forgetDays();

    // ---- the pace of failing saves ------------------------------------------------------
    // Tries again on `scheduler` (which must outlive this) through `retry`, while saves fail.
    void retryWith(platform::Scheduler& scheduler, std::function<void()> retry);
    // No more tries on the scheduler (the store is closing).
    void stopRetrying();
    // Whether a save should try to commit now: always while saves succeed or without a
    // scheduler; after a failure, only the scheduled try, unless the failure was another
    // program's lock and a change has taken the lock since, with everything pending in its
    // transaction: the commit then writes it at once and lets the lock go.
    bool mayTry() const {
        return !failing_ || scheduler_ == nullptr || (lockedOut_ && !lost_ && connection_.inTransaction());
    }
    // Takes the outcome of a commit: logs the first failure and the first success after one,
    // and after a failure sets the next try. True when saving stopped or started again.
    bool tried(const sqlite::Status& status);
    bool failing() const { return failing_; }

private:
    sqlite::Status ensureTransaction();
    // Puts the kept changes back into a new transaction. A change that now fails on its own is
    // logged and left out; when the transaction is dropped again, all stay.
    sqlite::Status restore();
    Outcome defer(Change change, sqlite::Status& status, const NextId& nextId, std::int64_t* insertedId);

    sqlite::Connection& connection_;
    Run run_;
    platform::Logger logger_;
    std::vector<Change> changes_;
    bool lost_ = false;
    std::set<activity_days::Day> madeDays_;
    // How many changes the last commit that succeeded wrote, and how many of them were kept.
    std::size_t committed_ = 0;
    std::size_t committedKept_ = 0;

    bool failing_ = false;
    // The last failure was another program's lock.
    bool lockedOut_ = false;
    platform::Scheduler* scheduler_ = nullptr;
    std::function<void()> retry_;
    platform::Timer retryTimer_;
    double pause_ = firstRetry;
};

} // namespace quenlot
