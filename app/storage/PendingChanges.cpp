#include "storage/PendingChanges.h"

#include "storage/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace quenlot {

using sqlite::Status;

bool refusedAsReadOnly(const Status& status) { return (status.code & 0xff) == SQLITE_READONLY; }

PendingChanges::PendingChanges(sqlite::Connection& connection, Run run, platform::Logger logger)
    : connection_(connection), run_(std::move(run)), logger_(std::move(logger)) {}

Status PendingChanges::ensureTransaction() {
    if (lost_) return restore();
    if (connection_.inTransaction()) return Status::success();
    return connection_.execute("BEGIN IMMEDIATE");
}

Status PendingChanges::restore() {
    if (auto status = connection_.execute("BEGIN IMMEDIATE"); !status.ok()) return status;
    std::vector<bool> refused(changes_.size(), false);
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        if (auto status = run_(changes_[i].sql, changes_[i].values); !status.ok()) {
            // Dropped again: everything stays for the next attempt.
            if (!connection_.inTransaction()) return status;
            logger_.error(LogText::saveFailed, status.message);
            refused[i] = true;
        }
    }
    std::vector<Change> kept;
    kept.reserve(changes_.size());
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        if (!refused[i]) {
            kept.push_back(std::move(changes_[i]));
        } else if (changes_[i].makesDay != 0) {
            // Its day's next sample makes the table again.
            madeDays_.erase(changes_[i].makesDay);
        }
    }
    changes_ = std::move(kept);
    lost_ = false;
    return Status::success();
}

PendingChanges::Outcome PendingChanges::apply(Change change, Status& status, bool onFile, const NextId& nextId,
                                              std::int64_t* insertedId) {
    status = ensureTransaction();
    if (!status.ok()) return defer(std::move(change), status, nextId, insertedId);
    if (status = run_(change.sql, change.values); !status.ok()) {
        // A write refused as read-only is no fault of the change: it waits for a reopened
        // file, with the changes before it.
        if (onFile && refusedAsReadOnly(status)) {
            if (connection_.inTransaction()) connection_.execute("ROLLBACK");
            dropped();
            return defer(std::move(change), status, nextId, insertedId);
        }
        // A constraint undoes only its own statement; an I/O error may undo the whole
        // transaction, and then what was kept is put back.
        if (!connection_.inTransaction()) {
            lost_ = true;
            restore();
        }
        return Outcome::refused;
    }
    if (insertedId != nullptr) {
        *insertedId = connection_.lastInsertRowId();
        change.values.front() = *insertedId;
    }
    changes_.push_back(std::move(change));
    return Outcome::ran;
}

// When no transaction can be opened (another process holds the write lock beyond the busy
// timeout), the change waits like the changes of a refused commit: the next commit runs it.
PendingChanges::Outcome PendingChanges::defer(Change change, Status& status, const NextId& nextId,
                                              std::int64_t* insertedId) {
    if (insertedId != nullptr) {
        if (!std::holds_alternative<std::int64_t>(change.values.front())) {
            const auto id = nextId ? nextId() : std::nullopt;
            if (!id) {
                status = connection_.lastError();
                return Outcome::refused;
            }
            change.values.front() = *id;
        }
        *insertedId = std::get<std::int64_t>(change.values.front());
    }
    changes_.push_back(std::move(change));
    lost_ = true;
    status = Status::success();
    return Outcome::deferred;
}

std::size_t PendingChanges::replay(std::vector<Change> changes) {
    const auto before = changes_.size();
    if (ensureTransaction().ok()) {
        for (auto& change : changes) {
            if (lost_) {
                // The transaction was dropped under a change: the rest waits with what was kept.
                changes_.push_back(std::move(change));
                continue;
            }
            if (auto status = run_(change.sql, change.values); !status.ok()) {
                if (!connection_.inTransaction()) {
                    lost_ = true;
                    changes_.push_back(std::move(change));
                } else {
                    logger_.error(LogText::saveFailed, status.message);
                }
                continue;
            }
            if (change.makesDay != 0) madeDays_.insert(change.makesDay);
            changes_.push_back(std::move(change));
        }
    } else {
        // No transaction: nothing asks for the lock again until the next commit.
        for (auto& change : changes) {
            if (change.makesDay != 0) madeDays_.insert(change.makesDay);
            changes_.push_back(std::move(change));
        }
        if (!changes_.empty()) lost_ = true;
    }
    return changes_.size() - before;
}

Status PendingChanges::commit() {
    committed_ = 0;
    committedKept_ = 0;
    if (lost_) {
        if (auto status = restore(); !status.ok()) return status;
    }
    if (!connection_.inTransaction()) return Status::success();
    auto status = connection_.execute("COMMIT");
    if (status.ok()) {
        committed_ = changes_.size();
        committedKept_ = static_cast<std::size_t>(std::ranges::count_if(changes_, &Change::kept));
        changes_.clear();
    } else if (!connection_.inTransaction()) {
        lost_ = true;
        restore();
    }
    return status;
}

void PendingChanges::dropped() {
    if (!changes_.empty()) lost_ = true;
}

void PendingChanges::forgetDays() {
    madeDays_.clear();
    for (const auto& change : changes_) {
        if (change.makesDay != 0) madeDays_.insert(change.makesDay);
    }
}

void PendingChanges::retryWith(platform::Scheduler& scheduler, std::function<void()> retry) {
    scheduler_ = &scheduler;
    retry_ = std::move(retry);
    if (failing_ && !retryTimer_.isActive()) {
        retryTimer_ = scheduler_->after(pause_, [this] { retry_(); });
    }
}

void PendingChanges::stopRetrying() {
    retryTimer_.cancel();
    scheduler_ = nullptr;
}

bool PendingChanges::tried(const Status& status) {
    if (status.ok()) {
        retryTimer_.cancel();
        pause_ = firstRetry;
        if (!failing_) return false;
        failing_ = false;
        logger_.notice(LogText::saveResumed, static_cast<long>(committed_));
        return true;
    }
    const bool stopped = !failing_;
    if (stopped) logger_.error(LogText::saveFailed, status.message);
    failing_ = true;
    lockedOut_ = (status.code & 0xff) == SQLITE_BUSY || (status.code & 0xff) == SQLITE_LOCKED;
    if (scheduler_ != nullptr) {
        retryTimer_ = scheduler_->after(pause_, [this] { retry_(); });
        pause_ = std::min(pause_ * 2, lastRetry);
    }
    return stopped;
}

} // namespace quenlot
