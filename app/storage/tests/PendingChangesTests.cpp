// The store's pending changes are bounded by what is new: however often SQLite drops their
// transaction, or none can be opened, each change is kept once and a day's table is made once.
#include "storage/PendingChanges.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace quenlot;
using namespace quenlot::testing_support;

namespace {

constexpr activity_days::Day day = 7;

TEST(PendingChanges, KeepEachChangeOnceAndMakeADayOnceWhateverDropsThem) {
    struct Case {
        const char* name;
        // Makes every commit of the round fail, on the store's connection; `other` is a second
        // connection to the same file.
        std::function<void(sqlite::Connection& own, sqlite::Connection& other)> fault;
        std::function<void(sqlite::Connection& own, sqlite::Connection& other)> mend;
        // After each round's failed commit (the connection opened again, say).
        std::function<void(sqlite::Connection& own, PendingChanges& pending)> afterRound;
    };
    const auto refuseCommits = [](sqlite::Connection& own, sqlite::Connection&) {
        sqlite3_commit_hook(own.handle(), [](void*) { return 1; }, nullptr);
    };
    const auto acceptCommits = [](sqlite::Connection& own, sqlite::Connection&) {
        sqlite3_commit_hook(own.handle(), nullptr, nullptr);
    };
    const std::vector<Case> cases{
        {"every commit refused, as by a full disk", refuseCommits, acceptCommits, {}},
        {"the write lock held by another process",
         [](sqlite::Connection&, sqlite::Connection& other) { ASSERT_TRUE(other.execute("BEGIN IMMEDIATE").ok()); },
         [](sqlite::Connection&, sqlite::Connection& other) { ASSERT_TRUE(other.execute("ROLLBACK").ok()); }, {}},
        {"commits refused and the file opened again after each", refuseCommits, acceptCommits,
         [](sqlite::Connection& own, PendingChanges& pending) {
             if (own.inTransaction()) own.execute("ROLLBACK");
             pending.dropped();
             pending.forgetDays();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = (dir / "pending.db").string();
        writeBytes(path, "");
        sqlite::Status status;
        auto own = sqlite::Connection::openFile(path, status);
        ASSERT_TRUE(status.ok());
        auto other = sqlite::Connection::openFile(path, status);
        ASSERT_TRUE(status.ok());
        ASSERT_TRUE(own.execute("PRAGMA journal_mode = WAL").ok());

        RecordingLogger log;
        PendingChanges pending(
            own, [&own](std::string_view sql, std::span<const sqlite::Value> values) { return own.run(sql, values); },
            log.logger);
        std::int64_t nextId = 1;
        // As the store takes a sample: its day's table first, unless known to be made.
        const auto sample = [&](std::int64_t value) {
            if (!pending.dayMade(day)) {
                for (const char* sql : {"CREATE TABLE IF NOT EXISTS Day7 (id INTEGER PRIMARY KEY, v INTEGER)",
                                        "CREATE INDEX IF NOT EXISTS Day7ByV ON Day7 (v)"}) {
                    ASSERT_NE(pending.apply({sql, {}, day}, status, true), PendingChanges::Outcome::refused);
                }
                pending.markDayMade(day);
            }
            std::int64_t id = 0;
            const auto outcome = pending.apply({"INSERT INTO Day7 (id, v) VALUES (?1, ?2)", {std::monostate{}, value}},
                                               status, true, [&] { return nextId; }, &id);
            ASSERT_NE(outcome, PendingChanges::Outcome::refused) << status.message;
            nextId = std::max(nextId, id + 1);
        };

        c.fault(own, other);
        constexpr int rounds = 25;
        for (int round = 0; round < rounds; ++round) {
            sample(round);
            EXPECT_FALSE(pending.commit().ok());
            if (c.afterRound) c.afterRound(own, pending);
        }
        // The day's two statements and one insert a round, each once.
        EXPECT_EQ(pending.changes().size(), 2u + rounds);
        EXPECT_TRUE(pending.dayMade(day));

        c.mend(own, other);
        ASSERT_TRUE(pending.commit().ok());
        EXPECT_TRUE(pending.empty());
        EXPECT_EQ(own.scalarText("SELECT count(*) || ' ' || count(DISTINCT v) FROM Day7").value_or(""),
                  std::to_string(rounds) + " " + std::to_string(rounds));
    }
}

} // namespace
