// What quitting could not write to the store file waits beside it: written whole or not at all,
// read at the next start within bounds, set aside when it cannot be used, and erased with
// everything else whatever state the store is in.
#include "storage/KeptChanges.h"
#include "storage/Sqlite.h"
#include "storage/Store.h"

#include "StoreTestSupport.h"

#include "platform/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

using namespace quenlot;
using namespace quenlot::testing_support;

namespace {

constexpr double keptDay = 9'000 * 86'400.0;

std::filesystem::path keptFile(const std::filesystem::path& store) { return store.string() + "-pending"; }
std::filesystem::path asideFile(const std::filesystem::path& store) { return store.string() + "-pending.refused"; }

// Another program holding the store's write lock, as a database browser does while an edit is
// not yet written; with `exclusively`, holding the whole file, so that the store cannot even
// read it and runs in memory.
sqlite::Connection holdLock(const std::filesystem::path& path, bool exclusively = false) {
    sqlite::Status status;
    auto browser = sqlite::Connection::openFile(path.string(), status);
    EXPECT_TRUE(status.ok()) << status.message;
    if (exclusively) {
        EXPECT_TRUE(browser.execute("PRAGMA locking_mode = EXCLUSIVE").ok());
    }
    EXPECT_TRUE(browser.execute("BEGIN EXCLUSIVE").ok());
    EXPECT_TRUE(browser.execute("UPDATE ResumeRecord SET title = title").ok());
    return browser;
}

void letGo(sqlite::Connection& browser) {
    ASSERT_TRUE(browser.execute("ROLLBACK").ok());
    browser.close();
}

// A session that parks `text` while another program holds the lock, and quits: the thought is
// kept beside the store.
void quitKeeping(const std::filesystem::path& path, const std::string& text, const RecordingLogger& log) {
    { Store made(Store::Location::file(path), log.logger); }
    auto browser = holdLock(path);
    {
        Store store(Store::Location::file(path), log.logger);
        ParkedThought thought(text, Date(keptDay), std::nullopt);
        ASSERT_TRUE(store.insert(thought));
        ASSERT_FALSE(store.saveNow());
    }
    letGo(browser);
    ASSERT_TRUE(std::filesystem::exists(keptFile(path)));
}

std::vector<std::string> thoughtTexts(const Store& store) {
    std::vector<std::string> texts;
    for (const auto& thought : store.parkedThoughts()) texts.push_back(thought.text);
    std::ranges::sort(texts);
    return texts;
}

bool logged(const RecordingLogger& log, const std::function<bool(const std::string&)>& matches) {
    return std::ranges::any_of(log.entries(), [&](const auto& e) { return matches(e.message); });
}

std::string loggedText(const RecordingLogger& log) {
    std::string text;
    for (const auto& e : log.entries()) text += e.message + "\n";
    return text;
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Runs `sql` on the kept file as another program would.
void tamper(const std::filesystem::path& file, const std::string& sql) {
    sqlite::Status status;
    auto connection = sqlite::Connection::openFile(file.string(), status);
    ASSERT_TRUE(status.ok()) << status.message;
    ASSERT_TRUE((status = connection.execute(sql)).ok()) << status.message;
}

// A writer whose every commit fails, as on a full disk, quits with `samples` samples pending:
// they are kept beside the store. The samples' titles make the file a few megabytes, so that
// its writing takes a while.
void quitWithSamples(const std::filesystem::path& path, int samples, const std::function<void()>& beforeQuit = {}) {
    RecordingLogger log;
    Store store(Store::Location::file(path), log.logger);
    sqlite3_commit_hook(StoreTestAccess::handle(store), [](void*) { return 1; }, nullptr);
    for (int i = 0; i < samples; ++i) {
        auto sample = activity(Date(keptDay + i), std::string(1000, static_cast<char>('a' + i % 26)));
        store.insert(sample);
    }
    store.save();
    if (beforeQuit) beforeQuit();
}

// Killed after any step of its writing, a quit leaves the kept file of before or the whole new
// one, never an empty or partial one, and the next start goes on from what it finds.
TEST(KeptChanges, AWriteKilledAfterAnyStepLeavesTheEarlierFileOrTheWholeNewOne) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    quitKeeping(path, "kept earlier", log);
    const auto earlierBytes = fileBytes(keptFile(path));
    const auto earlier = kept::read(path, kept::storeChangeProblem);
    ASSERT_EQ(earlier.outcome, kept::Read::Outcome::read) << earlier.reason;
    // What the new quit keeps: samples whose titles take the file's writing through many steps.
    const auto other = dir / "Other.store";
    quitWithSamples(other, 300);
    const auto changes = kept::read(other, kept::storeChangeProblem).changes;
    ASSERT_EQ(changes.size(), 303u);

    bool finished = false;
    int steps = 0;
    for (int killedAfter = 1; !finished; ++killedAfter) {
        SCOPED_TRACE("killed after step " + std::to_string(killedAfter));
        writeBytes(keptFile(path), earlierBytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int step = 0;
            const auto written = kept::write(path, changes, kept::storeChangeProblem, [&] {
                if (++step == killedAfter) ::raise(SIGKILL);
            });
            ::_exit(written.status.ok() && written.kept == changes.size() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        finished = WIFEXITED(status);
        ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL) << "status " << status;
        const auto found = kept::read(path, kept::storeChangeProblem);
        ASSERT_EQ(found.outcome, kept::Read::Outcome::read) << found.reason;
        EXPECT_TRUE(found.changes.size() == earlier.changes.size() || found.changes.size() == changes.size())
            << found.changes.size() << " changes";
        if (finished) {
            EXPECT_EQ(found.changes.size(), changes.size());
        }
        steps = killedAfter;
    }
    EXPECT_GT(steps, 8) << "the write took fewer steps than its file has chunks";

    // Killed with its new file written but not renamed: the next start writes the earlier one, and
    // sweeps the unfinished one.
    writeBytes(keptFile(path), earlierBytes);
    writeBytes(path.string() + "-pending.new", fileBytes(keptFile(other)));
    {
        Store next(Store::Location::file(path), log.logger);
        EXPECT_EQ(thoughtTexts(next), std::vector<std::string>{"kept earlier"});
        EXPECT_EQ(count(next, "ActivityRecord"), 0);
    }
    EXPECT_EQ(folderListing(dir.path()).count("Quenlot.store-pending.new"), 0u);
    EXPECT_EQ(folderListing(dir.path()).count("Quenlot.store-pending"), 0u);
}

// A kept file a start cannot use is set aside, with one line saying why, within the start's usual
// time: nothing of it runs, and it no longer stands in the way of what the next quit keeps.
TEST(KeptChanges, AFileAStartCannotUseIsSetAsideAndTheNextQuitKeepsItsOwn) {
    struct Case {
        const char* name;
        // Turns the kept file of a session that parked "kept earlier" into something else.
        std::function<void(const std::filesystem::path& kept, const std::filesystem::path& store)> make;
        const char* reason;
    };
    const auto replace = [](std::string bytes) {
        return [bytes](const std::filesystem::path& kept, const std::filesystem::path&) { writeBytes(kept, bytes); };
    };
    const auto withSql = [](std::string sql) {
        return [sql](const std::filesystem::path& kept, const std::filesystem::path&) { tamper(kept, sql); };
    };
    const Case cases[] = {
        {"an empty file, as a kill left one", replace(""), "empty"},
        {"not a database", replace("these are not changes"), "not a database"},
        {"views giving thoughts of 100 MB",
         withSql("DROP TABLE ChangeValue; CREATE VIEW ChangeValue AS SELECT 1 AS change, 2 AS position, "
                 "zeroblob(100000000) AS value"),
         "tables the store never makes"},
        {"a view that never ends",
         withSql("DROP TABLE ChangeValue; CREATE VIEW ChangeValue AS WITH RECURSIVE r(x) AS (SELECT 0 UNION ALL "
                 "SELECT x + 1 FROM r) SELECT 1 AS change, x AS position, x AS value FROM r ORDER BY x DESC"),
         "tables the store never makes"},
        {"a trigger", withSql("CREATE TRIGGER t AFTER INSERT ON Change BEGIN SELECT 1; END"),
         "tables the store never makes"},
        {"a thought longer than a park allows",
         withSql("UPDATE ChangeValue SET value = printf('%.*c', 4097, 'x') WHERE position = 2"),
         "a kept change's value is longer than 4096 bytes"},
        {"a date that is no number", withSql("UPDATE ChangeValue SET value = 'soon' WHERE position = 3"),
         "a kept change's value is no number"},
        {"more changes than a quit keeps",
         withSql("WITH RECURSIVE r(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM r WHERE x < 100001) "
                 "INSERT INTO Change (id, makesDay, sql) SELECT x, 0, 'DELETE FROM ResumeRecord' FROM r"),
         "more than 100000 changes"},
        {"another version's", withSql("PRAGMA user_version = 4"), "kept by a build of schema version 4"},
        {"larger than a kept file can be",
         [](const std::filesystem::path& kept, const std::filesystem::path&) {
             std::filesystem::resize_file(kept, std::uintmax_t{65} << 20);
         },
         "larger than 64 MB"},
        {"a folder",
         [](const std::filesystem::path& kept, const std::filesystem::path&) {
             std::filesystem::remove(kept);
             std::filesystem::create_directory(kept);
         },
         "not a regular file"},
        {"a named pipe",
         [](const std::filesystem::path& kept, const std::filesystem::path&) {
             std::filesystem::remove(kept);
             ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"a link to the store itself",
         [](const std::filesystem::path& kept, const std::filesystem::path& store) {
             std::filesystem::remove(kept);
             std::filesystem::create_symlink(store, kept);
         },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        RecordingLogger log;
        quitKeeping(path, "kept earlier", log);
        c.make(keptFile(path), path);

        platform::VirtualClock clock;
        platform::VirtualScheduler scheduler(clock);
        auto browser = holdLock(path);
        const auto start = std::chrono::steady_clock::now();
        {
            Store store(Store::Location::file(path), log.logger);
            // Bounded work: a file that made the start read without end, or hundreds of
            // megabytes, never lets it get here.
            EXPECT_LT(since(start).count(), 5000);
            store.retryWith(scheduler);
            EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(asideFile(path))));
            const std::string line = std::string("Démarrage : Quenlot.store-pending mis de côté sous "
                                                 "Quenlot.store-pending.refused : ") + c.reason;
            EXPECT_TRUE(logged(log, [&](const std::string& m) { return m == line; })) << loggedText(log);
            ParkedThought thought("kept by the next quit", Date(keptDay + 1), std::nullopt);
            ASSERT_TRUE(store.insert(thought));
            EXPECT_FALSE(store.saveNow());
        }
        EXPECT_TRUE(logged(log, [](const std::string& m) {
            return m == "Fermeture : 1 modification(s) gardée(s) pour le prochain démarrage : database is locked";
        })) << loggedText(log);
        letGo(browser);
        Store next(Store::Location::file(path), log.logger);
        EXPECT_EQ(thoughtTexts(next), std::vector<std::string>{"kept by the next quit"});
        EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
    }
}

// Ten thousand changes kept, and another program still holding the lock at the next start: they
// wait for it in one step, the start and every call after it answer at once, and once the lock
// goes they are all written.
TEST(KeptChanges, ManyKeptChangesWaitForTheLockWithoutHoldingTheStart) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    quitWithSamples(path, 10'000);
    const auto keptCount = kept::read(path, kept::storeChangeProblem).changes.size();
    ASSERT_EQ(keptCount, 10'003u);

    RecordingLogger log;
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    auto browser = holdLock(path);
    CallTimer timed;
    {
        std::optional<Store> store;
        const auto start = std::chrono::steady_clock::now();
        store.emplace(Store::Location::file(path), log.logger);
        // Each change asked for the lock in turn and waited its few milliseconds: most of a minute.
        EXPECT_LT(since(start).count(), 5000);
        store->retryWith(scheduler);
        EXPECT_TRUE(store->isFailing());
        for (int i = 0; i < 20; ++i) {
            auto sample = activity(Date(keptDay + 20'000 + i));
            timed([&] { return store->insert(sample); });
            timed([&] { return store->save(); });
            timed([&] { return store->openParkedThoughts(Date(0)).size(); });
            timed([&] {
                scheduler.advance(1);
                return true;
            });
        }
        EXPECT_LT(timed.milliseconds(), 100);
        letGo(browser);
        scheduler.advance(30);
        EXPECT_FALSE(store->isFailing()) << loggedText(log);
        EXPECT_EQ(count(*store, "ActivityRecord"), 10'020);
    }
    EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
    const auto written = "Démarrage : " + std::to_string(keptCount) + " modification(s) gardée(s) à la fermeture écrite(s)";
    EXPECT_TRUE(logged(log, [&](const std::string& m) { return m == written; })) << loggedText(log);
}

// The start says how many kept changes it wrote: not one it refused.
TEST(KeptChanges, TheStartCountsOnlyWhatItWrote) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    quitKeeping(path, "kept", log);
    // The same insert twice: the second is refused on its own, its id being taken.
    tamper(keptFile(path), "INSERT INTO Change SELECT 2, makesDay, sql FROM Change WHERE id = 1; "
                           "INSERT INTO ChangeValue SELECT 2, position, value FROM ChangeValue WHERE change = 1");
    Store next(Store::Location::file(path), log.logger);
    EXPECT_EQ(thoughtTexts(next), std::vector<std::string>{"kept"});
    EXPECT_TRUE(logged(log, [](const std::string& m) {
        return m == "Démarrage : 1 modification(s) gardée(s) à la fermeture écrite(s)";
    })) << loggedText(log);
    EXPECT_FALSE(logged(log, [](const std::string& m) { return m.starts_with("Démarrage : 2 "); }));
}

// Another program holds the whole file at start: the session runs in memory. What it records is
// kept at quitting, after what an earlier quit kept, and the next start writes both; or, when
// the file opens meanwhile, it goes there with them.
TEST(KeptChanges, ASessionInMemoryKeepsWhatItRecorded) {
    for (const bool opensMeanwhile : {false, true}) {
        SCOPED_TRACE(opensMeanwhile ? "the file opens meanwhile" : "the file stays held until the quit");
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        RecordingLogger log;
        quitKeeping(path, "from an earlier quit", log);
        platform::VirtualClock clock;
        platform::VirtualScheduler scheduler(clock);
        auto browser = holdLock(path, true);
        {
            Store store(Store::Location::file(path), log.logger);
            store.retryWith(scheduler);
            ASSERT_TRUE(store.isInMemory());
            EXPECT_EQ(store.problem(), StoreProblem::locked);
            ParkedThought thought("written in memory", Date(keptDay + 1), std::nullopt);
            auto note = resume("Beta", Date(keptDay + 2), std::string("a note"));
            auto sample = activity(Date(keptDay + 3), "in memory");
            ASSERT_TRUE(store.insert(thought) && store.insert(note) && store.insert(sample) && store.save());
            if (opensMeanwhile) {
                letGo(browser);
                scheduler.advance(10);
                EXPECT_FALSE(store.isInMemory()) << loggedText(log);
                EXPECT_EQ(thoughtTexts(store), (std::vector<std::string>{"from an earlier quit", "written in memory"}));
                EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
            }
        }
        if (!opensMeanwhile) {
            EXPECT_TRUE(logged(log, [](const std::string& m) {
                return m.starts_with("Fermeture : ") &&
                       m.ends_with(" modification(s) gardée(s) pour le prochain démarrage : database is locked");
            })) << loggedText(log);
            letGo(browser);
        }
        Store next(Store::Location::file(path), log.logger);
        EXPECT_EQ(thoughtTexts(next), (std::vector<std::string>{"from an earlier quit", "written in memory"}));
        EXPECT_EQ(next.latestResume(keyB)->note, "a note");
        EXPECT_EQ(activityTimes(next), std::to_string(static_cast<long>(keptDay + 3)) + ".0");
        EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
        EXPECT_TRUE(logged(log, [](const std::string& m) {
            return m.starts_with("Démarrage : ") && m.ends_with(" gardée(s) à la fermeture écrite(s)");
        })) << loggedText(log);
    }
}

// Erasing everything takes what quitting kept, whatever state the store is in: nothing erased
// comes back at a later start. An erase that cannot be done now says so once, with its cause.
TEST(KeptChanges, AnEraseTakesWhatQuittingKeptInEveryState) {
    struct Case {
        const char* name;
        // The store runs in memory, the whole file held by another program.
        bool inMemory;
        // The other program lets go before the quit.
        bool letGoBeforeQuit;
        const char* failure;
    };
    const Case cases[] = {
        {"in memory, the file opening later", true, true,
         "Effacement impossible : fichier du store hors d'atteinte (database is locked), effacé dès qu'il s'ouvrira"},
        {"in memory until the quit", true, false,
         "Effacement impossible : fichier du store hors d'atteinte (database is locked), effacé dès qu'il s'ouvrira"},
        {"on its file, under the lock until the quit", false, false, "Effacement impossible : database is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        RecordingLogger log;
        quitKeeping(path, "erased", log);
        platform::VirtualClock clock;
        platform::VirtualScheduler scheduler(clock);
        auto browser = holdLock(path, c.inMemory);
        {
            Store store(Store::Location::file(path), log.logger);
            store.retryWith(scheduler);
            ASSERT_EQ(store.isInMemory(), c.inMemory);
            const auto before = log.entries().size();
            EXPECT_FALSE(store.eraseAll());
            EXPECT_EQ(store.eraseProblem(), StoreProblem::locked);
            EXPECT_FALSE(std::filesystem::exists(keptFile(path)));
            std::vector<std::string> erasing;
            for (std::size_t i = before; i < log.entries().size(); ++i) {
                if (log.entries()[i].message.starts_with("Effacement")) erasing.push_back(log.entries()[i].message);
            }
            EXPECT_EQ(erasing, std::vector<std::string>{c.failure});
            if (c.letGoBeforeQuit) {
                letGo(browser);
                scheduler.advance(10);
                EXPECT_FALSE(store.isInMemory());
            }
            EXPECT_TRUE(store.parkedThoughts().empty());
        }
        if (!c.letGoBeforeQuit) letGo(browser);
        Store next(Store::Location::file(path), log.logger);
        EXPECT_TRUE(next.parkedThoughts().empty()) << loggedText(log);
        Store again(Store::Location::file(path), log.logger);
        EXPECT_TRUE(again.parkedThoughts().empty());
    }
}

} // namespace
