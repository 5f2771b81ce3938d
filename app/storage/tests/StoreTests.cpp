#include "storage/ActivityDays.h"
#include "storage/Schema.h"
#include "storage/Store.h"

#include "StoreTestSupport.h"

#include "ContextCore/Text.h"

#include "platform/VirtualScheduler.h"
#include "platform/testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

using namespace quenlot;
using namespace quenlot::testing_support;

namespace {

// Makes the store's deletes from one table, and dropping it, fail as a refused statement would.
void denyDeletesFrom(const Store& store, const std::string& table) {
    static std::string denied;
    denied = table;
    sqlite3_set_authorizer(
        StoreTestAccess::handle(store),
        [](void* user, int action, const char* name, const char*, const char*, const char*) {
            const auto& refused = *static_cast<const std::string*>(user);
            const bool deletes = action == SQLITE_DELETE || action == SQLITE_DROP_TABLE;
            return deletes && name != nullptr && refused == name ? SQLITE_DENY : SQLITE_OK;
        },
        &denied);
}

class StoreTest : public ::testing::Test {
protected:
    RecordingLogger log;
    Store store{Store::Location::memory(), log.logger};
};

// ---- the main context ----------------------------------------------------------------------

TEST_F(StoreTest, InsertsAndDeletesAreSeenAtOnceAndLastOnlyOnceSaved) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    {
        Store file(Store::Location::file(path), log.logger);
        ASSERT_FALSE(file.isInMemory());
        auto kept = resume("Alpha", Date(10), std::string("note"));
        auto dropped = resume("Beta", Date(11), std::string("note"));
        ASSERT_TRUE(file.insert(kept));
        ASSERT_TRUE(file.insert(dropped));
        EXPECT_NE(kept.id, 0);
        EXPECT_NE(kept.id, dropped.id);
        EXPECT_TRUE(file.hasChanges());
        EXPECT_EQ(file.latestResume(keyA), kept);
        ASSERT_TRUE(file.remove(dropped));
        EXPECT_EQ(file.latestResume(keyB), std::nullopt);
        EXPECT_FALSE(file.remove(dropped));  // already gone
        ASSERT_TRUE(file.save());
        EXPECT_FALSE(file.hasChanges());

        auto unsaved = resume("Beta", Date(12), std::string("never saved"));
        ASSERT_TRUE(file.insert(unsaved));
        EXPECT_TRUE(file.latestResume(keyB).has_value());
    }
    Store reopened(Store::Location::file(path), log.logger);
    ASSERT_FALSE(reopened.isInMemory());
    EXPECT_TRUE(reopened.latestResume(keyA).has_value());
    EXPECT_EQ(reopened.latestResume(keyB), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StoreTest, UpdatesWriteOnlyWhatTheCopyChangedSinceItWasRead) {
    auto entry = journal("focus", Date(100), 0);
    ASSERT_TRUE(store.insert(entry));
    entry.duration = 1500;
    ASSERT_TRUE(store.update(entry));
    const auto visits = store.journalVisits(Date(0), Date(200), JournalEntry::Kind::focus);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].duration, 1500);

    JournalEntry stranger = entry;
    stranger.id = entry.id + 100;
    EXPECT_FALSE(store.update(stranger));

    // A copy read before the note was handed back edits the note: the stamp stays.
    auto note = resume("Alpha", Date(10), std::string("first draft"));
    ASSERT_TRUE(store.insert(note));
    auto older = *store.latestOpenResume(keyA);
    store.markRestituted(keyA, Date(50));
    older.note = "edited later";
    ASSERT_TRUE(store.update(older));
    const auto stored = store.latestResume(keyA);
    EXPECT_EQ(stored->note, "edited later");
    EXPECT_EQ(stored->restitutedAt, Date(50));
    EXPECT_TRUE(store.openResumeNotes().empty());

    // Two copies changing different fields both keep their change; a copy changed again
    // writes only its new change.
    auto first = *store.latestResume(keyA);
    auto second = first;
    first.title = "Renamed";
    second.kindRaw = "evening";
    ASSERT_TRUE(store.update(first) && store.update(second));
    EXPECT_EQ(store.latestResume(keyA)->title, "Renamed");
    EXPECT_EQ(store.latestResume(keyA)->kindRaw, "evening");
    second.note = "third";
    ASSERT_TRUE(store.update(second));
    EXPECT_EQ(store.latestResume(keyA)->title, "Renamed");

    // A copy the store never saw writes every field; one without any change only finds its row.
    ResumeRecord whole = resume("Alpha", Date(10), std::string("whole"));
    whole.id = note.id;
    ASSERT_TRUE(store.update(whole));
    EXPECT_EQ(store.latestResume(keyA), whole);
    EXPECT_TRUE(store.update(whole));
    ASSERT_TRUE(store.remove(whole));
    EXPECT_FALSE(store.update(whole));
}

TEST(StoreIds, AnIdIsNeverGivenTwiceSoAStaleCopyReachesNoOtherRow) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    ParkedThought staleB("B", Date(2), std::nullopt);
    {
        Store store(Store::Location::file(path));
        ParkedThought a("A", Date(1), std::nullopt);
        ASSERT_TRUE(store.insert(a) && store.insert(staleB) && store.save());
        ASSERT_TRUE(store.remove(ParkedThought(staleB)));
        ParkedThought c("C", Date(3), std::nullopt);
        ASSERT_TRUE(store.insert(c));
        EXPECT_GT(c.id, staleB.id);
        staleB.text = "stale";
        EXPECT_FALSE(store.update(staleB));
        EXPECT_FALSE(store.remove(staleB));
        ASSERT_TRUE(store.save());
        // The highest row deleted and saved: its id stays spent after a restart too.
        ASSERT_TRUE(store.remove(c) && store.save());
        staleB = c;
    }
    Store reopened(Store::Location::file(path));
    ParkedThought d("D", Date(4), std::nullopt);
    ASSERT_TRUE(reopened.insert(d));
    EXPECT_GT(d.id, staleB.id);
    EXPECT_FALSE(reopened.remove(staleB));
    std::vector<std::string> texts;
    for (const auto& t : reopened.openParkedThoughts(Date(0))) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "D"}));
}

// ---- resume notes --------------------------------------------------------------------------

TEST_F(StoreTest, OpenNotesMapEachKeyToItsLatestLeaving) {
    // The later leaving is inserted first, so that "last row wins" would be caught.
    auto a1 = resume("Alpha", Date(10), std::string("n1"), "leaving", Date(80));
    auto a2 = resume("Alpha", Date(20), std::string("n2"), "leaving", Date(50));
    auto aNoNote = resume("Alpha", Date(30), std::nullopt, "leaving", Date(95));
    auto b = resume("Beta", Date(40), std::string("n"), "meeting", Date(40));
    auto bGivenBack = resume("Beta", Date(41), std::string("n"), "meeting", Date(90));
    bGivenBack.restitutedAt = Date(60);
    auto cNoNote = resume("Gamma", Date(42), std::nullopt);
    for (auto* r : {&a1, &a2, &aNoNote, &b, &bGivenBack, &cNoNote}) ASSERT_TRUE(store.insert(*r));

    const std::map<ContextKey, Date> expected{{keyA, Date(80)}, {keyB, Date(40)}};
    EXPECT_EQ(store.openResumeNotes(), expected);

    // The newest record of a key, with or without a note; the newest open one.
    EXPECT_EQ(store.latestResume(keyA), aNoNote);
    EXPECT_EQ(store.latestOpenResume(keyA), a2);
    EXPECT_EQ(store.latestResume(keyB), bGivenBack);
    EXPECT_EQ(store.latestOpenResume(keyB), b);
    EXPECT_EQ(store.latestOpenResume(cNoNote.context().key), std::nullopt);
    EXPECT_TRUE(store.latestResume(cNoNote.context().key).has_value());
}

TEST_F(StoreTest, MarkRestitutedStampsOnlyWhatLacksAStampAndAlwaysSaves) {
    auto withNote = resume("Alpha", Date(10), std::string("n"));
    auto withoutNote = resume("Alpha", Date(11), std::nullopt);
    auto stamped = resume("Alpha", Date(12), std::string("n"));
    stamped.restitutedAt = Date(5);
    auto other = resume("Beta", Date(13), std::string("n"));
    for (auto* r : {&withNote, &withoutNote, &stamped, &other}) ASSERT_TRUE(store.insert(*r));

    store.markRestituted(keyA, Date(99));
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(scalar(store, "SELECT group_concat(coalesce(restitutedAt, 'none'), ',') FROM "
                            "(SELECT restitutedAt FROM ResumeRecord ORDER BY id)"),
              "99.0,99.0,5.0,none");
    EXPECT_EQ(store.openResumeNotes(), (std::map<ContextKey, Date>{{keyB, Date(13)}}));

    // Everything of the key already stamped: nothing changes, and the save still happens.
    auto pending = resume("Gamma", Date(14), std::nullopt);
    ASSERT_TRUE(store.insert(pending));
    store.markRestituted(keyA, Date(200));
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(count(store, "ResumeRecord WHERE restitutedAt = 200"), 0);
}

TEST(StoreDayStop, ChoosesEveningThenNoteThenNewestWithinTheInterval) {
    struct Row {
        double createdAt;
        std::optional<std::string> note;
        std::optional<std::string> kindRaw;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<std::size_t> chosen;  // index into rows
    };
    const std::string n = "note";
    const Case cases[] = {
        {"an older evening beats a newer note", {{1100, {}, "evening"}, {1500, n, "leaving"}}, 0},
        {"the newest with a note", {{1100, n, "leaving"}, {1200, n, "meeting"}, {1300, {}, "leaving"}}, 1},
        {"the newest when none has note or kind", {{1400, {}, {}}, {1100, {}, {}}}, 0},
        {"the newer of two evenings", {{1100, {}, "evening"}, {1300, {}, "evening"}}, 1},
        {"a misspelt kind is not evening", {{1100, {}, "Evening"}, {1200, n, {}}}, 1},
        {"the start is inside", {{1000, {}, {}}}, 0},
        {"the end is outside", {{2000, n, "evening"}, {1999.5, {}, {}}}, 1},
        {"before the start is outside", {{999.5, n, "evening"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Store store(Store::Location::memory());
        std::vector<ResumeRecord> inserted;
        for (const auto& row : c.rows) {
            inserted.push_back(resume("Alpha", Date(row.createdAt), row.note, row.kindRaw));
            ASSERT_TRUE(store.insert(inserted.back()));
        }
        const auto chosen = store.dayStopRecord(DateInterval{Date(1000), Date(2000)});
        if (c.chosen) {
            EXPECT_EQ(chosen, inserted[*c.chosen]) << c.name;
        } else {
            EXPECT_EQ(chosen, std::nullopt) << c.name;
        }
    }
}

// ---- journal -------------------------------------------------------------------------------

TEST_F(StoreTest, JournalQueriesTakeStartButNotEndOldestFirst) {
    const std::vector<std::pair<std::string_view, double>> entries{
        {"anchor", 1999.999}, {"anchor", 1000}, {"anchor", 999.999}, {"anchor", 2000}, {"anchor", 1500},
        {"drift", 1000},      {"drift", 1999},  {"drift", 2000},     {"returned", 1500}, {"bogus", 1500},
        {"focus", 1200},
    };
    for (const auto& [kind, at] : entries) {
        auto e = journal(kind, Date(at));
        ASSERT_TRUE(store.insert(e));
    }
    struct Case {
        JournalEntry::Kind kind;
        std::vector<double> starts;
    };
    const Case cases[] = {
        {JournalEntry::Kind::anchor, {1000, 1500, 1999.999}},
        {JournalEntry::Kind::drift, {1000, 1999}},
        {JournalEntry::Kind::returned, {1500}},
        {JournalEntry::Kind::focus, {1200}},
    };
    for (const auto& c : cases) {
        std::vector<double> starts;
        for (const auto& visit : store.journalVisits(Date(1000), Date(2000), c.kind)) starts.push_back(visit.start.seconds);
        EXPECT_EQ(starts, c.starts) << JournalEntry::rawValue(c.kind);
        EXPECT_EQ(store.journalCount(Date(1000), Date(2000), JournalEntry::rawValue(c.kind)),
                  static_cast<int>(c.starts.size()));
    }
    EXPECT_EQ(store.driftCount(Date(1000), Date(2000)), 2);
    EXPECT_EQ(store.returnedCount(Date(1000), Date(2000)), 1);
    EXPECT_EQ(store.journalCount(Date(1000), Date(2000), "bogus"), 1);
    EXPECT_EQ(store.journalCount(Date(2000), Date(1000), "anchor"), 0);
}

TEST_F(StoreTest, JournalVisitsCarryTheRebuiltContextAndDuration) {
    auto entry = journal("anchor", Date(1200), 420, "Quarterly plan");
    entry.windowTitle.reset();
    ASSERT_TRUE(store.insert(entry));
    const auto visits = store.journalVisits(Date(1000), Date(2000), JournalEntry::Kind::anchor);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0], (FocusVisit{entry.context(), Date(1200), 420}));
    EXPECT_EQ(visits[0].context.title, "Quarterly plan");
}

TEST_F(StoreTest, JournalVisitsThatDifferOnlyByTheirTabKeepTheirOwnContext) {
    // Two pages of one browser window title: the rebuilt contexts must not be shared.
    std::vector<JournalEntry> entries;
    for (const auto* url : {"https://example.org/a", "https://example.org/b"}) {
        auto entry = journal("anchor", Date(1200 + 100 * entries.size()), 60, "Docs");
        entry.tabURL = Url::parse(url);
        ASSERT_TRUE(store.insert(entry));
        entries.push_back(entry);
    }
    const auto visits = store.journalVisits(Date(1000), Date(2000), JournalEntry::Kind::anchor);
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].context, entries[0].context());
    EXPECT_EQ(visits[1].context, entries[1].context());
    EXPECT_NE(visits[0].context.key, visits[1].context.key);
}

TEST_F(StoreTest, LastJournalDayIsTheCalendarDayOfTheNewestEarlierEntry) {
    const Calendar paris("Europe/Paris", "fr_FR");
    // 31 March 2024 lasts 23 hours in Paris.
    for (const Date at : {paris.date(2024, 3, 30, 10), paris.date(2024, 3, 31, 12), paris.date(2024, 4, 2, 0)}) {
        auto e = journal("drift", at);
        ASSERT_TRUE(store.insert(e));
    }
    struct Case {
        Date before;
        std::optional<DateInterval> day;
    };
    const Case cases[] = {
        {paris.date(2024, 4, 2, 0), DateInterval{paris.date(2024, 3, 31), paris.date(2024, 4, 1)}},
        {paris.date(2024, 4, 2, 0, 0, 1), DateInterval{paris.date(2024, 4, 2), paris.date(2024, 4, 3)}},
        {paris.date(2024, 3, 31, 11), DateInterval{paris.date(2024, 3, 30), paris.date(2024, 3, 31)}},
        {paris.date(2024, 3, 30, 10), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(store.lastJournalDay(c.before, paris), c.day) << c.before.seconds;
    EXPECT_EQ(store.lastJournalDay(paris.date(2024, 4, 2, 0), paris)->duration(), 23 * 3600);
}

// ---- parked thoughts -----------------------------------------------------------------------

TEST_F(StoreTest, OpenThoughtsAreUndoneSinceTheDateOldestFirst) {
    ParkedThought late("late", Date(1200), std::nullopt);
    ParkedThought atSince("at since", Date(1000), std::nullopt);
    ParkedThought before("before", Date(999), std::nullopt);
    ParkedThought done("done", Date(1100), std::nullopt);
    done.doneAt = Date(1150);
    for (auto* t : {&late, &atSince, &before, &done}) ASSERT_TRUE(store.insert(*t));
    EXPECT_EQ(store.openParkedThoughts(Date(1000)), (std::vector<ParkedThought>{atSince, late}));
}

// The menu's rows: the head of the full list, in its order (ties on the date in insertion
// order), under the count of every thought not done.
TEST_F(StoreTest, TheOldestOpenThoughtsComeWithTheCountOfAll) {
    for (int i = 0; i < 12; ++i) {
        ParkedThought thought("t" + std::to_string(i), Date(100 - (i / 2) * 10), std::nullopt);
        if (i % 5 == 0) thought.doneAt = Date(200);
        ASSERT_TRUE(store.insert(thought));
    }
    const auto all = store.openParkedThoughts(Date::distantPast());
    ASSERT_EQ(all.size(), 9u);
    for (const std::size_t limit : {0u, 3u, 8u, 9u, 20u}) {
        SCOPED_TRACE(limit);
        const auto open = store.oldestOpenParkedThoughts(limit);
        EXPECT_EQ(open.count, 9);
        EXPECT_EQ(open.oldest, std::vector<ParkedThought>(all.begin(), all.begin() + std::min(limit, all.size())));
    }
    // A thought done leaves both.
    store.setThoughtDone(all.front().uuid, true, Date(300));
    const auto open = store.oldestOpenParkedThoughts(1);
    EXPECT_EQ(open.count, 8);
    EXPECT_EQ(open.oldest, std::vector<ParkedThought>{all[1]});
}

TEST_F(StoreTest, SetThoughtDoneTogglesAndIgnoresUnknownThoughts) {
    ParkedThought thought("call back", Date(10), std::nullopt);
    ASSERT_TRUE(store.insert(thought));
    store.setThoughtDone(thought.uuid, true, Date(20));
    EXPECT_FALSE(store.hasChanges());
    EXPECT_TRUE(store.openParkedThoughts(Date(0)).empty());

    store.setThoughtDone(thought.uuid, false, Date(30));
    const auto open = store.openParkedThoughts(Date(0));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].doneAt, std::nullopt);

    // No such thought: nothing changes and nothing is saved, so earlier changes stay pending.
    ParkedThought pending("pending", Date(40), std::nullopt);
    ASSERT_TRUE(store.insert(pending));
    store.setThoughtDone(Uuid::random(), true, Date(50));
    EXPECT_TRUE(store.hasChanges());
    EXPECT_EQ(store.openParkedThoughts(Date(0)).size(), 2u);
}

// ---- projects ------------------------------------------------------------------------------

TEST_F(StoreTest, ProjectStateIsOneRowPerLowerCasedName) {
    WorkspaceSnapshot first;
    first.takenAt = Date(1);
    WorkspaceSnapshot second;
    second.takenAt = Date(2);
    second.tabs.push_back(BrowserTabs{"org.example.browser", {*Url::parse("https://example.org/")}});

    store.saveProjectState("Acme", first, Date(10));
    store.saveProjectState("ACME", second, Date(20));
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(count(store, "ProjectState"), 1);
    const auto state = store.projectState("acme");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->key, "acme");
    EXPECT_EQ(state->name, "ACME");
    EXPECT_EQ(state->snapshot(), second);
    EXPECT_EQ(state->updatedAt, Date(20));
    // The caller lower-cases the key; the store compares it as given.
    EXPECT_EQ(store.projectState("ACME"), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
}

// ---- purge and erase -----------------------------------------------------------------------

TEST_F(StoreTest, PurgeDeletesOnlyActivityBeforeTheCutoffAndSaves) {
    for (const double at : {100.0, 199.9, 200.0, 300.0}) {
        auto a = activity(Date(at));
        ASSERT_TRUE(store.insert(a));
    }
    EXPECT_TRUE(store.purgeActivity(Date(200)));
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(activityTimes(store), "200.0,300.0");
}

// A purge with a limit deletes the oldest rows first and says when it stopped short; rows
// that share one time more often than the limit go together, so every call makes progress.
TEST_F(StoreTest, ALimitedPurgeTakesTheOldestFirstAndSaysWhatIsLeft) {
    struct Case {
        std::vector<double> times;
        std::size_t limit;
        std::vector<Store::Purge> outcomes;
        std::vector<std::string> left;  // after each call
    };
    using P = Store::Purge;
    const std::vector<Case> cases{
        {{140, 100, 120, 110, 130, 250}, 2, {P::unfinished, P::unfinished, P::finished},
         {"120.0,130.0,140.0,250.0", "140.0,250.0", "250.0"}},
        {{150, 100, 120, 130, 250}, 2, {P::unfinished, P::finished}, {"130.0,150.0,250.0", "250.0"}},
        {{100, 100, 100, 110, 250}, 2, {P::unfinished, P::finished}, {"110.0,250.0", "250.0"}},
        {{100, 110}, 5, {P::finished}, {""}},
        {{250}, 1, {P::finished}, {"250.0"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.eraseAll());
        for (const double at : c.times) {
            auto a = activity(Date(at));
            ASSERT_TRUE(store.insert(a));
        }
        ASSERT_TRUE(store.save());
        for (std::size_t call = 0; call < c.outcomes.size(); ++call) {
            EXPECT_EQ(store.purgeActivity(Date(200), c.limit), c.outcomes[call]) << "call " << call;
            EXPECT_FALSE(store.hasChanges());
            EXPECT_EQ(activityTimes(store), c.left[call])
                << "call " << call;
        }
    }
    denyDeletesFrom(store, "ActivityDay1");
    auto old = activity(Date(1));
    ASSERT_TRUE(store.insert(old) && store.save());
    EXPECT_EQ(store.purgeActivity(Date(200), 1), Store::Purge::failed);
}

// Whether the purge deletes rows from a day or drops the whole day.
TEST(StorePurge, AFailureIsLoggedAndSavesNothing) {
    for (const std::vector<double>& times : {std::vector<double>{100, 300}, std::vector<double>{100}}) {
        RecordingLogger log;
        Store store(Store::Location::memory(), log.logger);
        auto earlier = journal("anchor", Date(5));
        ASSERT_TRUE(store.insert(earlier));
        for (const double at : times) {
            auto a = activity(Date(86'400 + at));
            ASSERT_TRUE(store.insert(a));
        }
        denyDeletesFrom(store, "ActivityDay1");
        EXPECT_FALSE(store.purgeActivity(Date(86'400 + 200)));
        EXPECT_TRUE(store.hasChanges());
        EXPECT_EQ(count(store, "ActivityRecord"), static_cast<int>(times.size()));
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, platform::LogLevel::error);
        EXPECT_EQ(entries[0].message, "Purge impossible : not authorized");
    }
}

// Samples are kept by day: a purge drops each day wholly before the cutoff, deletes by time
// in a day that straddles it, and goes by the timestamps, never by the table a row sits in.
TEST(StorePurge, DropsWholeDaysAndGoesByTheTimestamps) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    constexpr double day = 86'400;
    constexpr double first = 9'000 * day;
    std::vector<ActivityRecord> samples;
    {
        Store store(Store::Location::file(path));
        for (const double at : {0.0, 3'600.0, 80'000.0, day, day + 10, 2 * day, 2 * day + 5}) {
            samples.push_back(activity(Date(first + at), "at " + std::to_string(static_cast<int>(at))));
            ASSERT_TRUE(store.insert(samples.back()));
        }
        ASSERT_TRUE(store.save());
        const std::vector<std::string> days{"ActivityDay9000", "ActivityDay9001", "ActivityDay9002", "ActivityRecord"};
        EXPECT_EQ(activityTables(store), days);
        for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].id, samples[i - 1].id);

        // Rows are found by id in any day; one keeps its table when its time moves past the cutoff.
        EXPECT_TRUE(store.remove(samples[4]));
        EXPECT_FALSE(store.remove(samples[4]));
        samples[1].timestamp = Date(first + 2 * day + 1);
        EXPECT_TRUE(store.update(samples[1]));
        ASSERT_TRUE(store.save());

        EXPECT_TRUE(store.purgeActivity(Date(first + 2 * day)));
        EXPECT_EQ(activityTimes(store), "777772800.0,777772801.0,777772805.0");
        EXPECT_EQ(activityTables(store),
                  (std::vector<std::string>{"ActivityDay9000", "ActivityDay9002", "ActivityRecord"}));
    }
    Store store(Store::Location::file(path));
    EXPECT_EQ(count(store, "ActivityRecord"), 3);
    // Nothing says the purged day was recorded, and a late sample brings it back.
    EXPECT_EQ(scalar(store, "SELECT count(*) FROM sqlite_sequence WHERE name = 'ActivityDay9001'"), "0");
    EXPECT_FALSE(store.update(samples[3]));
    auto late = activity(Date(first + day + 20));
    ASSERT_TRUE(store.insert(late) && store.save());
    EXPECT_EQ(count(store, "ActivityRecord"), 4);
    EXPECT_TRUE(store.remove(late));
}

// A day goes whole only when all of it is older than the cutoff: a sample exactly at the
// cutoff keeps its day, and the older samples beside it go one by one.
TEST_F(StoreTest, ASampleAtTheCutoffKeepsItsDay) {
    constexpr double cutoff = 9'000 * 86'400.0 + 500;
    const struct {
        std::vector<double> times;
        std::string left;
        std::vector<std::string> tables;
    } cases[] = {
        {{cutoff}, "777600500.0", {"ActivityDay9000", "ActivityRecord"}},
        {{cutoff - 1, cutoff}, "777600500.0", {"ActivityDay9000", "ActivityRecord"}},
        {{cutoff - 2, cutoff - 0.001}, "", {"ActivityRecord"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.eraseAll());
        for (const double at : c.times) {
            auto a = activity(Date(at));
            ASSERT_TRUE(store.insert(a));
        }
        ASSERT_TRUE(store.save());
        EXPECT_TRUE(store.purgeActivity(Date(cutoff)));
        EXPECT_EQ(activityTimes(store), c.left) << c.times.size() << " samples";
        EXPECT_EQ(activityTables(store), c.tables) << c.times.size() << " samples";
    }
}

// A file from before keeps its samples in one table: they are removed, purged and erased as
// the days' are, while new samples go to their days.
TEST(StorePurge, SamplesKeptInTheOldSingleTableStillGo) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    Store store(Store::Location::file(path));
    ASSERT_EQ(scalar(store, "INSERT INTO ActivityRecord (id, \"timestamp\", bundleID, appName) VALUES "
                            "(1, 10, 'b', 'App'), (2, 20, 'b', 'App'), (3, 100, 'b', 'App'); SELECT 'ok'"),
              "ok");
    ActivityRecord legacy;
    legacy.id = 1;
    EXPECT_TRUE(store.remove(legacy));
    auto recent = activity(Date(9'000 * 86'400.0));
    ASSERT_TRUE(store.insert(recent));
    EXPECT_GT(recent.id, RowId{1} << 32);
    EXPECT_TRUE(store.purgeActivity(Date(50)));
    EXPECT_EQ(activityTimes(store), "100.0,777600000.0");
    EXPECT_TRUE(store.eraseAll());
    EXPECT_EQ(activityTables(store), std::vector<std::string>{"ActivityRecord"});
    EXPECT_EQ(count(store, "ActivityRecord"), 0);
}

TEST_F(StoreTest, EraseGoesOnPastAFailingTypeAndStillSaves) {
    auto r = resume("Alpha", Date(1), std::string("n"));
    auto a = activity(Date(1));
    auto j = journal("anchor", Date(1));
    ParkedThought t("t", Date(1), std::nullopt);
    ASSERT_TRUE(store.insert(r) && store.insert(a) && store.insert(j) && store.insert(t));
    store.saveProjectState("Acme", WorkspaceSnapshot::empty(), Date(1));
    denyDeletesFrom(store, "JournalEntry");

    EXPECT_FALSE(store.eraseAll());
    EXPECT_FALSE(store.hasChanges());
    for (const char* table : {"ResumeRecord", "ActivityRecord", "ParkedThought", "ProjectState"}) {
        EXPECT_EQ(count(store, table), 0) << table;
    }
    EXPECT_EQ(count(store, "JournalEntry"), 1);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Effacement impossible : not authorized");
}

TEST(StoreErase, LeavesNoTraceInTheFileOrItsLog) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    const std::string marker = "ZQX-private-marker-7731";
    Store store(Store::Location::file(path));
    ASSERT_FALSE(store.isInMemory());
    // Several saves, so that older copies of the rows sit in the log as well.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 50; ++i) {
            auto r = resume(marker + " title " + std::to_string(i), Date(i), marker + " note");
            auto a = activity(Date(i), marker + " window");
            auto j = journal("anchor", Date(i), 60, marker + " journal");
            ParkedThought t(marker + " thought", Date(i), std::nullopt);
            ASSERT_TRUE(store.insert(r) && store.insert(a) && store.insert(j) && store.insert(t));
        }
        store.saveProjectState(marker + " project", WorkspaceSnapshot::empty(), Date(round));
        ASSERT_TRUE(store.save());
    }
    const bool written = fileBytes(path).find(marker) != std::string::npos ||
                         fileBytes(path.string() + "-wal").find(marker) != std::string::npos;
    ASSERT_TRUE(written);

    EXPECT_TRUE(store.eraseAll());
    for (const char* table : {"ResumeRecord", "ActivityRecord", "JournalEntry", "ParkedThought", "ProjectState"}) {
        EXPECT_EQ(count(store, table), 0) << table;
    }
    EXPECT_EQ(fileBytes(path).find(marker), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(path.string() + "-wal"), 0u);

    // The store goes on working after an erase.
    auto again = resume("Alpha", Date(1), std::string("n"));
    EXPECT_TRUE(store.insert(again) && store.save());
}

// Activity purged in a tick's batches, from the day that holds the cutoff, is overwritten, not
// left in free pages, whatever the SQLite build's default: once the store is closed the file
// holds none of it.
TEST(StorePurge, LeavesNoTraceOfThePurgedActivityInTheFile) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    const std::string marker = "ZQX-purged-marker-4417";
    {
        Store store(Store::Location::file(path));
        ASSERT_FALSE(store.isInMemory());
        EXPECT_EQ(scalar(store, "PRAGMA secure_delete"), "1");
        for (int i = 0; i < 3000; ++i) {
            auto a = activity(Date(i * 0.05), marker + " window " + std::to_string(i));
            ASSERT_TRUE(store.insert(a));
        }
        auto kept = activity(Date(500), "kept");
        ASSERT_TRUE(store.insert(kept) && store.save());
        while (store.purgeActivity(Date(400), 1000) == Store::Purge::unfinished) {
        }
        EXPECT_EQ(count(store, "ActivityRecord"), 1);
    }
    EXPECT_EQ(fileBytes(path).find(marker), std::string::npos);
    EXPECT_NE(fileBytes(path).find("kept"), std::string::npos);
}

// Every sample has a day within range, every day one table name, and every id its day.
TEST(StorePurge, DaysTablesAndIdsMatch) {
    using namespace activity_days;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [seconds, day] : std::vector<std::pair<double, Day>>{
             {0, firstDay}, {-5e9, firstDay}, {nan, firstDay}, {86'400 * 9'000.5, 9'000}, {1e300, lastDay}}) {
        EXPECT_EQ(dayOf(Date(seconds)), day) << seconds;
    }
    for (const auto& [name, day] : std::vector<std::pair<std::string, std::optional<Day>>>{
             {"ActivityRecord", 0}, {"ActivityDay9000", 9'000}, {"ActivityDay09000", std::nullopt},
             {"ActivityDay", std::nullopt}, {"ActivityDay12x", std::nullopt}, {"ActivityDay0", std::nullopt},
             {"ActivityDay99999999", std::nullopt}, {"JournalEntry", std::nullopt}}) {
        EXPECT_EQ(dayOfTable(name), day) << name;
        if (day) {
            EXPECT_EQ(tableName(*day), name);
        }
    }
    constexpr RowId memoryBase = RowId{1} << 52;
    for (const RowId base : {RowId{0}, memoryBase}) {
        EXPECT_EQ(dayOfId(sequenceStart(9'000, base) + 1, memoryBase), 9'000);
        EXPECT_EQ(dayOfId(sequenceStart(lastDay, base) + 0xffff'ffff, memoryBase), lastDay);
    }
    EXPECT_EQ(dayOfId(12, memoryBase), 0);
}

// A day dropped whole is not zeroed first: its pages go to the file's free list, and the
// samples that follow take them and overwrite what they held.
TEST(StorePurge, TheSamplesThatFollowOverwriteADroppedDay) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    const std::string marker = "ZQX-dropped-marker-5120";
    constexpr double first = 9'000 * 86'400.0;
    {
        Store store(Store::Location::file(path));
        for (int i = 0; i < 3000; ++i) {
            auto a = activity(Date(first + i), marker + " window " + std::to_string(i));
            ASSERT_TRUE(store.insert(a));
        }
        ASSERT_TRUE(store.save());
        ASSERT_TRUE(store.purgeActivity(Date(first + 86'400)));
        const auto size = std::filesystem::file_size(path);
        for (int i = 0; i < 3000; ++i) {
            const auto title = "the next day, a longer window title than before " + std::to_string(i);
            auto a = activity(Date(first + 86'400 + i), title);
            ASSERT_TRUE(store.insert(a));
        }
        ASSERT_TRUE(store.save());
        EXPECT_EQ(std::filesystem::file_size(path), size);  // nothing written yet past the checkpoint
    }
    EXPECT_EQ(fileBytes(path).find(marker), std::string::npos);
}

// ---- faults --------------------------------------------------------------------------------

TEST(StoreFaults, AFailedCommitKeepsChangesAndTheNextSaveWritesThem) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    {
        Store store(Store::Location::file(path), log.logger);
        auto first = resume("Alpha", Date(1), std::string("first"));
        auto gone = journal("anchor", Date(2));
        ASSERT_TRUE(store.insert(first) && store.insert(gone) && store.save());
        auto second = resume("Beta", Date(3), std::string("second"));
        ASSERT_TRUE(store.insert(second) && store.remove(gone));

        // The commit hook turns the commit into a rollback, as a failing disk would.
        sqlite3_commit_hook(StoreTestAccess::handle(store), [](void*) { return 1; }, nullptr);
        EXPECT_FALSE(store.save());
        EXPECT_FALSE(store.save());
        // Said once, when saving stops.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, platform::LogLevel::error);
        EXPECT_TRUE(log.entries()[0].message.starts_with("Sauvegarde impossible : ")) << log.entries()[0].message;
        // Still what the queries see, and still pending.
        EXPECT_TRUE(store.hasChanges());
        EXPECT_EQ(store.latestResume(keyB), second);
        EXPECT_EQ(store.journalCount(Date(0), Date(10), "anchor"), 0);

        sqlite3_commit_hook(StoreTestAccess::handle(store), nullptr, nullptr);
        auto third = resume("Gamma", Date(4), std::string("third"));
        ASSERT_TRUE(store.insert(third));
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.hasChanges());
        // And once when it works again, with what the save wrote: two inserts, a removal.
        ASSERT_EQ(log.entries().size(), 2u);
        EXPECT_EQ(log.entries()[1].level, platform::LogLevel::notice);
        EXPECT_EQ(log.entries()[1].message, "Sauvegarde rétablie : 3 modification(s) écrite(s)");
    }
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_TRUE(reopened.latestResume(keyA).has_value());
    EXPECT_TRUE(reopened.latestResume(keyB).has_value());
    EXPECT_EQ(reopened.openResumeNotes().size(), 3u);
    EXPECT_EQ(reopened.journalCount(Date(0), Date(10), "anchor"), 0);
}

// A full disk refuses every commit while samples keep coming: what is pending grows by each new
// sample only (its day's table is made once, not again after each dropped transaction), the log
// says once that saving stopped and once that it works again, and no sample is lost.
TEST(StoreFaults, SamplesWhileCommitsFailAddOnlyThemselvesToWhatIsPending) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    constexpr double day = 9'000 * 86'400.0;
    constexpr int samples = 40;
    {
        Store store(Store::Location::file(path), log.logger);
        sqlite3* handle = StoreTestAccess::handle(store);
        sqlite3_commit_hook(handle, [](void*) { return 1; }, nullptr);
        for (int i = 0; i < samples; ++i) {
            auto sample = activity(Date(day + i), "title " + std::to_string(i));
            ASSERT_TRUE(store.insert(sample));
            EXPECT_FALSE(store.save());
        }
        // What one more failed save runs again: each sample once, and the day's table once.
        struct Counts {
            int made = 0;
            int inserted = 0;
        } counts;
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* text) {
                auto& seen = *static_cast<Counts*>(context);
                const std::string_view sql(static_cast<const char*>(text));
                if (sql.starts_with("CREATE TABLE")) ++seen.made;
                if (sql.starts_with("INSERT INTO ActivityDay")) ++seen.inserted;
                return 0;
            },
            &counts);
        EXPECT_FALSE(store.save());
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        EXPECT_EQ(counts.made, 1);
        EXPECT_EQ(counts.inserted, samples);

        sqlite3_commit_hook(handle, nullptr, nullptr);
        EXPECT_TRUE(store.save());
    }
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].message.starts_with("Sauvegarde impossible : ")) << entries[0].message;
    // The day's table, its index and its sequence, and the samples.
    EXPECT_EQ(entries[1].message, "Sauvegarde rétablie : " + std::to_string(samples + 3) + " modification(s) écrite(s)");
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(count(reopened, "ActivityRecord"), samples);
}

// While saves fail, a sample's save does not try the commit (each try runs every pending change
// again): the scheduler's tries do, a second after the failure, then after twice the wait
// before, up to 30 s; a save the user is told about tries at once. Once the disk takes writes
// again, the next try writes everything without a save asked for, and observers hear of it.
TEST(StoreFaults, WhileSavesFailOnlyTheScheduledTriesAndTheUsersCommit) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    constexpr double day = 9'000 * 86'400.0;
    struct Disk {
        int commits = 0;
        bool full = true;
    } disk;
    {
        Store store(Store::Location::file(path), log.logger);
        store.retryWith(scheduler);
        int told = 0;
        store.addChangeObserver([&] { ++told; });
        sqlite3_commit_hook(
            StoreTestAccess::handle(store),
            [](void* context) {
                auto& d = *static_cast<Disk*>(context);
                ++d.commits;
                return d.full ? 1 : 0;
            },
            &disk);
        int taken = 0;
        const auto takeSample = [&] {
            auto sample = activity(Date(day + taken++));
            EXPECT_TRUE(store.insert(sample));
            return store.save();
        };
        EXPECT_FALSE(takeSample());
        EXPECT_EQ(disk.commits, 1);
        EXPECT_TRUE(store.isFailing());
        for (int i = 0; i < 99; ++i) EXPECT_FALSE(takeSample());
        EXPECT_EQ(disk.commits, 1) << "no sample tries";

        int tries = 1;
        for (const double wait : {1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
            scheduler.advance(wait - 0.5);
            EXPECT_EQ(disk.commits, tries) << "before " << wait << " s";
            scheduler.advance(0.5);
            EXPECT_EQ(disk.commits, ++tries) << "after " << wait << " s";
            EXPECT_FALSE(takeSample());
        }
        ParkedThought thought("call the bank", Date(day), std::nullopt);
        ASSERT_TRUE(store.insert(thought));
        EXPECT_FALSE(store.saveNow());
        EXPECT_EQ(disk.commits, ++tries);

        disk.full = false;
        const int toldBefore = told;
        scheduler.advance(30);
        EXPECT_EQ(disk.commits, ++tries);
        EXPECT_FALSE(store.isFailing());
        EXPECT_FALSE(store.hasChanges());
        EXPECT_EQ(told, toldBefore + 1);
        EXPECT_EQ(count(store, "ActivityRecord"), taken);
    }
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].message.starts_with("Sauvegarde impossible : ")) << entries[0].message;
    EXPECT_TRUE(entries[1].message.starts_with("Sauvegarde rétablie : ")) << entries[1].message;
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(reopened.parkedThoughts().size(), 1u);
}

TEST(StoreFaults, AChangeRefusedOnItsOwnLeavesTheRestOfTheBatch) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    {
        Store store(Store::Location::file(path), log.logger);
        auto before = resume("Alpha", Date(1), std::string("before"));
        ASSERT_TRUE(store.insert(before));
        auto clash = resume("Beta", Date(2), std::string("clash"));
        clash.id = before.id;
        EXPECT_FALSE(store.insert(clash));
        auto after = resume("Gamma", Date(3), std::string("after"));
        EXPECT_TRUE(store.insert(after));
        EXPECT_TRUE(store.save());
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].message, "Sauvegarde impossible : UNIQUE constraint failed: ResumeRecord.id");
    }
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(reopened.openResumeNotes().size(), 2u);
    EXPECT_EQ(reopened.latestResume(keyA)->note, "before");
    EXPECT_EQ(reopened.latestResume(keyB), std::nullopt);
}

TEST(StoreFaults, AChangeThatCannotTakeTheWriteLockWaitsForTheNextSave) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    RowId waitingId = 0;
    {
        Store store(Store::Location::file(path), log.logger);
        auto kept = resume("Alpha", Date(1), std::string("kept"));
        ASSERT_TRUE(store.insert(kept) && store.save());
        // The lock is what matters here, not how long the store waits for it.
        sqlite3_busy_timeout(StoreTestAccess::handle(store), 10);

        sqlite::Status status;
        auto otherWriter = sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(status.ok());
        ASSERT_TRUE(otherWriter.execute("BEGIN IMMEDIATE").ok());
        auto waiting = resume("Beta", Date(2), std::string("waiting"));
        EXPECT_TRUE(store.insert(waiting));
        waitingId = waiting.id;
        EXPECT_GT(waitingId, kept.id);
        auto second = resume("Gamma", Date(3), std::string("second"));
        EXPECT_TRUE(store.insert(second));
        EXPECT_GT(second.id, waitingId);
        kept.note = "edited";
        EXPECT_TRUE(store.update(kept));
        EXPECT_FALSE(store.save());
        EXPECT_FALSE(store.save());
        EXPECT_TRUE(store.hasChanges());

        ASSERT_TRUE(otherWriter.execute("ROLLBACK").ok());
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.hasChanges());
    }
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].message.starts_with("Sauvegarde impossible : ")) << entries[0].message;
    EXPECT_TRUE(entries[1].message.starts_with("Sauvegarde rétablie : ")) << entries[1].message;
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(reopened.latestResume(keyA)->note, "edited");
    ASSERT_TRUE(reopened.latestResume(keyB).has_value());
    EXPECT_EQ(reopened.latestResume(keyB)->id, waitingId);
    EXPECT_EQ(reopened.openResumeNotes().size(), 3u);
}

// A new day's table waits for the lock with its first sample: that sample still takes an id of
// its day, and the update and removal that follow reach it once the lock is free.
TEST(StoreFaults, TheFirstSampleOfADayWaitingForTheWriteLockKeepsItsDaysIds) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    constexpr double day = 9'000 * 86'400.0;
    const RowId dayStart = activity_days::sequenceStart(9'000, 0);
    {
        Store store(Store::Location::file(path), log.logger);
        auto before = activity(Date(day - 10), "the day before");
        ASSERT_TRUE(store.insert(before) && store.save());
        sqlite3_busy_timeout(StoreTestAccess::handle(store), 10);

        sqlite::Status status;
        auto otherWriter = sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(status.ok());
        ASSERT_TRUE(otherWriter.execute("BEGIN IMMEDIATE").ok());
        auto first = activity(Date(day + 5), "first");
        auto second = activity(Date(day + 6), "second");
        ASSERT_TRUE(store.insert(first) && store.insert(second));
        EXPECT_EQ(first.id, dayStart + 1);
        EXPECT_EQ(second.id, dayStart + 2);
        EXPECT_FALSE(store.save());
        ASSERT_TRUE(otherWriter.execute("ROLLBACK").ok());

        first.windowTitle = "first, edited";
        EXPECT_TRUE(store.update(first));
        EXPECT_TRUE(store.remove(second));
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.hasChanges());
    }
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(scalar(reopened, "SELECT group_concat(id || ' ' || windowTitle, ', ') FROM ActivityDay9000"),
              std::to_string(dayStart + 1) + " first, edited");
}

// ---- another program's lock ----------------------------------------------------------------

// Another program holds the store's write lock, as a database browser does while an edit is not
// yet written: samples, a park and a note keep coming. No call waits on the lock; the park is
// refused at once with its true cause and is never written after; the log says once that saving
// stopped, with the cause, and once that it works again; once the lock goes, everything that
// waited is written by the retries, without a save asked for.
TEST(StoreLock, AnotherProgramsWriteLockHoldsNoCallAndWhatWaitsIsWrittenOnceItGoes) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    constexpr double day = 9'000 * 86'400.0;
    constexpr int samples = 30;
    CallTimer timed;
    {
        Store store(Store::Location::file(path), log.logger);
        store.retryWith(scheduler);
        auto before = resume("Alpha", Date(day), std::string("before"));
        ASSERT_TRUE(store.insert(before) && store.save());

        sqlite::Status status;
        auto browser = sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(status.ok()) << status.message;
        ASSERT_TRUE(browser.execute("BEGIN EXCLUSIVE").ok());
        ASSERT_TRUE(browser.execute("UPDATE ResumeRecord SET title = title").ok());

        for (int i = 0; i < samples; ++i) {
            auto sample = activity(Date(day + i), "title " + std::to_string(i));
            EXPECT_TRUE(timed([&] { return store.insert(sample); }));
            EXPECT_FALSE(timed([&] { return store.save(); }));
            if (i == samples / 2) {
                // A park, as the model makes it: refused, and taken back at once.
                const auto parkStart = std::chrono::steady_clock::now();
                ParkedThought thought("call the bank", Date(day + i), std::nullopt);
                ASSERT_TRUE(timed([&] { return store.insert(thought); }));
                EXPECT_FALSE(timed([&] { return store.saveNow(); }));
                EXPECT_EQ(store.problem(), StoreProblem::locked);
                EXPECT_STREQ(problemText(store.problem()), "Another program is writing to Quenlot\u2019s store.");
                timed([&] { return store.remove(thought); });
                EXPECT_LT(std::chrono::steady_clock::now() - parkStart, std::chrono::seconds(1));
                // A note: not yet saved, and kept to be.
                auto note = resume("Beta", Date(day + i), std::string("a note"));
                ASSERT_TRUE(timed([&] { return store.insert(note); }));
                EXPECT_FALSE(timed([&] { return store.saveNow(); }));
            }
            timed([&] {
                scheduler.advance(1);
                return true;
            });
        }
        EXPECT_LT(timed.milliseconds(), 100);
        EXPECT_TRUE(store.isFailing());

        ASSERT_TRUE(browser.execute("ROLLBACK").ok());
        scheduler.advance(30);
        EXPECT_FALSE(store.isFailing());
        EXPECT_FALSE(store.hasChanges());
        EXPECT_EQ(store.problem(), StoreProblem::none);
    }
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Sauvegarde impossible : database is locked");
    EXPECT_TRUE(entries[1].message.starts_with("Sauvegarde rétablie : ")) << entries[1].message;
    Store reopened(Store::Location::file(path), log.logger);
    EXPECT_EQ(count(reopened, "ActivityRecord"), samples);
    EXPECT_EQ(reopened.parkedThoughts().size(), 0u);
    EXPECT_EQ(reopened.latestResume(keyB)->note, "a note");
    EXPECT_EQ(reopened.latestResume(keyA)->note, "before");
}

// Once the other program lets go, the first change that takes the lock writes everything
// pending with its own save, without waiting for the next scheduled try.
TEST(StoreLock, TheFirstSaveAfterTheLockGoesWritesEverything) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    RecordingLogger log;
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    Store store(Store::Location::file(path), log.logger);
    store.retryWith(scheduler);
    sqlite::Status status;
    auto browser = sqlite::Connection::openFile(path.string(), status);
    ASSERT_TRUE(browser.execute("BEGIN EXCLUSIVE").ok());
    auto first = journal("anchor", Date(1));
    ASSERT_TRUE(store.insert(first));
    EXPECT_FALSE(store.save());
    ASSERT_TRUE(browser.execute("ROLLBACK").ok());
    auto second = journal("anchor", Date(2));
    ASSERT_TRUE(store.insert(second));
    EXPECT_TRUE(store.save());
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(browser.scalarText("SELECT count(*) FROM JournalEntry"), "2");
}

// Quitting while the other program holds the lock ends at once: what could not be written waits
// beside the store file and is written at the next start, or when the lock goes after it. Only
// the store's own statements are ever run from that file.
TEST(StoreLock, QuittingDuringTheLockKeepsWhatIsPendingForTheNextStart) {
    struct Case {
        const char* name;
        bool lockedAtNextStart;
        // Something put into the kept file after the quit, and why nothing of it runs.
        const char* tampering = nullptr;
        const char* refusal = "a kept change is none of the store's";
    };
    const Case cases[] = {
        {"the lock goes before the next start", false},
        {"the lock goes after the next start", true},
        {"a statement of another's in the kept file", false,
         "INSERT INTO Change (id, makesDay, sql) VALUES (100, 0, 'DROP TABLE ParkedThought')"},
        {"an update of a column the table lacks", false,
         "INSERT INTO Change (id, makesDay, sql) VALUES (100, 0, 'UPDATE ParkedThought SET sqlite_master = ?2 "
         "WHERE id = ?1')"},
        {"a day said made by a change that does not make it", false,
         "UPDATE Change SET makesDay = 9001 WHERE makesDay = 0", "a kept change makes no such day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        const std::filesystem::path kept = path.string() + "-pending";
        RecordingLogger log;
        platform::VirtualClock clock;
        platform::VirtualScheduler scheduler(clock);
        constexpr double day = 9'000 * 86'400.0;
        sqlite::Status status;
        sqlite::Connection browser;
        std::chrono::steady_clock::duration quitting{};
        {
            std::optional<Store> store;
            store.emplace(Store::Location::file(path), log.logger);
            store->retryWith(scheduler);
            auto saved = resume("Alpha", Date(day), std::string("saved"));
            ASSERT_TRUE(store->insert(saved) && store->save());
            browser = sqlite::Connection::openFile(path.string(), status);
            ASSERT_TRUE(browser.execute("BEGIN EXCLUSIVE").ok());
            auto sample = activity(Date(day + 1), "kept sample");
            auto note = resume("Beta", Date(day + 2), std::string("kept note"));
            saved.note = "edited";
            ParkedThought refused("refused", Date(day + 3), std::nullopt);
            ASSERT_TRUE(store->insert(sample) && store->insert(note) && store->update(saved) && store->insert(refused));
            EXPECT_FALSE(store->saveNow());
            store->remove(refused);
            const auto start = std::chrono::steady_clock::now();
            store.reset();
            quitting = std::chrono::steady_clock::now() - start;
        }
        EXPECT_LT(quitting, std::chrono::seconds(5));
        EXPECT_TRUE(std::ranges::any_of(log.entries(), [](const auto& e) {
            return e.message.starts_with("Fermeture : ") &&
                   e.message.ends_with(" gardée(s) pour le prochain démarrage : database is locked");
        }));
        ASSERT_TRUE(std::filesystem::exists(kept));
        if (c.tampering != nullptr) {
            auto file = sqlite::Connection::openFile(kept.string(), status);
            ASSERT_TRUE(file.execute(c.tampering).ok());
        }
        if (!c.lockedAtNextStart) {
            ASSERT_TRUE(browser.execute("ROLLBACK").ok());
        }
        {
            Store next(Store::Location::file(path), log.logger);
            next.retryWith(scheduler);
            if (c.tampering != nullptr) {
                // Nothing of it runs, and it is set aside, out of the next quit's way.
                const std::filesystem::path aside = path.string() + "-pending.refused";
                EXPECT_FALSE(std::filesystem::exists(kept));
                EXPECT_TRUE(std::filesystem::exists(aside));
                EXPECT_EQ(next.latestResume(keyA)->note, "saved");
                EXPECT_EQ(count(next, "ParkedThought"), 0);
                const std::string refusal =
                    std::string("Démarrage : Quenlot.store-pending mis de côté sous Quenlot.store-pending.refused : ") +
                    c.refusal;
                EXPECT_TRUE(std::ranges::any_of(log.entries(), [&](const auto& e) { return e.message == refusal; }));
                // It holds what the user wrote: erasing everything takes it too.
                EXPECT_TRUE(next.eraseAll());
                EXPECT_FALSE(std::filesystem::exists(aside));
                continue;
            }
            if (c.lockedAtNextStart) {
                EXPECT_TRUE(next.isFailing());
                ASSERT_TRUE(browser.execute("ROLLBACK").ok());
                scheduler.advance(30);
            }
            EXPECT_FALSE(next.isFailing());
            EXPECT_FALSE(std::filesystem::exists(kept));
        }
        EXPECT_TRUE(std::ranges::any_of(log.entries(), [](const auto& e) {
            return e.message.starts_with("Démarrage : ") &&
                   e.message.ends_with(" gardée(s) à la fermeture écrite(s)");
        }));
        Store reopened(Store::Location::file(path), log.logger);
        EXPECT_EQ(reopened.latestResume(keyA)->note, "edited");
        EXPECT_EQ(reopened.latestResume(keyB)->note, "kept note");
        EXPECT_EQ(activityTimes(reopened), std::to_string(static_cast<long>(day + 1)) + ".0");
        EXPECT_EQ(reopened.parkedThoughts().size(), 0u);
        EXPECT_FALSE(reopened.hasChanges());
    }
}

TEST(StoreText, CredentialsInUrlsAreNeverStored) {
    const std::string secret = "hunter2-ZQX";
    const std::string tab = "https://ana:" + secret + "@intranet.example/wiki/Plan?x=1#top";
    const std::string document = "sftp://ana:" + secret + "@files.example/home/ana/plan.txt";
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    {
        Store store(Store::Location::file(path));
        WorkspaceSnapshot snapshot;
        snapshot.windows.push_back(WindowSnapshot{"org.example.editor", "Editor", std::string("plan.txt"),
                                                  Url::parse(document), WindowFrame{0, 0, 800, 600}, std::nullopt});
        snapshot.tabs.push_back(BrowserTabs{"org.example.browser", {*Url::parse(tab)}});
        const auto onTab = context("org.example.browser", "Browser", "Plan", std::nullopt, tab);
        const auto onDocument = context("org.example.editor", "Editor", "plan.txt", document);

        ActivityEvent event;
        event.bundleID = "org.example.browser";
        event.appName = "Browser";
        event.tabURL = Url::parse(tab);
        event.documentURL = Url::parse(document);
        ActivityRecord sample(event);
        EXPECT_EQ(sample.tabURL->absoluteString(), "https://intranet.example/wiki/Plan?x=1#top");
        ResumeRecord onTabNote(onTab, std::string("n"), Date(1), Date(1), snapshot, ResumeRecord::Kind::leaving);
        ResumeRecord onDocumentNote(onDocument, std::string("n"), Date(1), Date(1), snapshot, ResumeRecord::Kind::leaving);
        JournalEntry line(JournalEntry::Kind::drift, onTab, Date(1), 1);
        // Put into a record by hand, past its initialiser.
        JournalEntry byHand(JournalEntry::Kind::drift, onDocument, Date(2), 1);
        byHand.tabURL = Url::parse(tab);
        ASSERT_TRUE(store.insert(sample) && store.insert(onTabNote) && store.insert(onDocumentNote) &&
                    store.insert(line) && store.insert(byHand));
        store.saveProjectState("Plan", snapshot, Date(1));
        ASSERT_TRUE(store.save());
        EXPECT_EQ(store.latestResume(ContextKey(onTabNote.contextKey))->snapshot().tabs[0].urls[0].absoluteString(),
                  "https://intranet.example/wiki/Plan?x=1#top");
    }
    EXPECT_EQ(fileBytes(path).find(secret), std::string::npos);
    EXPECT_EQ(fileBytes(path.string() + "-wal").find(secret), std::string::npos);
}

TEST(StoreText, QuotesSemicolonsAndSqlComeBackExactly) {
    const std::vector<std::string> nasty{
        "Robert'); DROP TABLE ResumeRecord;--",
        "\"double\" 'single' `back` ; -- /* comment */ % _ \\ ?1 :name @x $y",
        "line\nbreak\ttab and NUL-free émoji 🚀 and ' OR '1'='1",
    };
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    std::vector<ResumeRecord> written;
    {
        Store store(Store::Location::file(path));
        for (const auto& text : nasty) {
            // One tab per text, since the tab's address makes the context's key.
            const auto tab = "https://example.org/a';DROP%20TABLE%20x;--/" + std::to_string(written.size()) +
                             "?q='1'#frag'";
            auto ctx = context("com.example.editor'; --", "Editor \"Pro\"", text, std::nullopt, tab);
            ResumeRecord r(ctx, text, Date(1), Date(1), WorkspaceSnapshot::empty(), ResumeRecord::Kind::evening);
            ASSERT_TRUE(store.insert(r));
            written.push_back(r);
            ParkedThought t(text, Date(1), ctx);
            auto j = JournalEntry(JournalEntry::Kind::drift, ctx, Date(1), 1);
            ASSERT_TRUE(store.insert(t) && store.insert(j));
            store.saveProjectState(text, WorkspaceSnapshot::empty(), Date(1));
        }
        ASSERT_TRUE(store.save());
    }
    Store store(Store::Location::file(path));
    ASSERT_FALSE(store.isInMemory());
    for (const auto& r : written) {
        EXPECT_EQ(store.latestResume(ContextKey(r.contextKey)), r);
        ASSERT_TRUE(r.tabURL.has_value());
    }
    std::vector<std::string> thoughts;
    for (const auto& t : store.openParkedThoughts(Date(0))) thoughts.push_back(t.text);
    EXPECT_EQ(thoughts, nasty);
    for (const auto& text : nasty) {
        const auto state = store.projectState(text::lowercased(text));
        ASSERT_TRUE(state.has_value()) << text;
        EXPECT_EQ(state->name, text);
    }
    EXPECT_EQ(store.driftCount(Date(0), Date(2)), 3);
}

// ---- change notification -------------------------------------------------------------------

TEST_F(StoreTest, ObserversHearOfSavedChangesUntilRemoved) {
    int calls = 0;
    const auto id = store.addChangeObserver([&] { ++calls; });
    auto first = journal("anchor", Date(1));
    ASSERT_TRUE(store.insert(first) && store.save());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(store.save());  // nothing changed
    store.setThoughtDone(Uuid::random(), true, Date(2));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(store.purgeActivity(Date(10)));  // nothing to purge
    EXPECT_EQ(calls, 1);
    auto old = activity(Date(5));
    ASSERT_TRUE(store.insert(old) && store.save());
    EXPECT_TRUE(store.purgeActivity(Date(10)));
    EXPECT_EQ(calls, 3);

    store.removeChangeObserver(id);
    auto second = journal("anchor", Date(2));
    ASSERT_TRUE(store.insert(second) && store.save());
    EXPECT_EQ(calls, 3);
}

// ---- file, schema and location -------------------------------------------------------------

TEST(StoreFile, IsPrivateVersionedAndWriteAhead) {
    TempDir dir;
    const auto folder = dir / "data" / "com.quenlot.app";
    const auto path = folder / "Quenlot.store";
    {
        Store store(Store::Location::file(path));
        ASSERT_FALSE(store.isInMemory());
        EXPECT_FALSE(store.fellBackToMemory());
        auto r = resume("Alpha", Date(1), std::string("n"));
        ASSERT_TRUE(store.insert(r) && store.save());
        EXPECT_EQ(scalar(store, "PRAGMA user_version"), "3");
        EXPECT_EQ(scalar(store, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(modeOf(dir / "data"), 0700u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path.string() + "-wal"), 0600u);
        EXPECT_EQ(modeOf(path.string() + "-shm"), 0600u);
    }
    Store reopened(Store::Location::file(path));
    EXPECT_FALSE(reopened.isInMemory());
    EXPECT_TRUE(reopened.latestResume(keyA).has_value());
    EXPECT_TRUE(Store(Store::Location::memory()).isInMemory());
}

TEST(StoreSchema, MigrationsRunOnceEachInItsOwnTransaction) {
    sqlite::Status status;
    auto connection = sqlite::Connection::openMemory(status);
    ASSERT_TRUE(status.ok());
    const auto v1 = schema::migrations()[0];
    const std::array<schema::Migration, 2> upToTwo{{v1, {2, "CREATE TABLE Later (x)"}}};
    ASSERT_TRUE(schema::migrate(connection, upToTwo).ok());
    EXPECT_EQ(schema::version(connection), 2);
    EXPECT_TRUE(schema::migrate(connection, upToTwo).ok());  // nothing left to run

    // A broken step leaves the file at the last complete version, without its half-done work.
    const std::array<schema::Migration, 3> broken{
        {v1, upToTwo[1], {3, "CREATE TABLE Partial (x); CREATE TABLE Broken ("}}};
    EXPECT_FALSE(schema::migrate(connection, broken).ok());
    EXPECT_EQ(schema::version(connection), 2);
    EXPECT_EQ(connection.scalarText("SELECT count(*) FROM sqlite_master WHERE name = 'Partial'"), "0");
    EXPECT_FALSE(connection.inTransaction());

    // A file newer than this program is refused.
    const std::array<schema::Migration, 1> onlyOne{{v1}};
    EXPECT_FALSE(schema::migrate(connection, onlyOne).ok());
    EXPECT_EQ(schema::version(connection), 2);
    EXPECT_EQ(schema::currentVersion(), 3);
}

TEST(StoreSchema, AFileOfTheFirstVersionKeepsEveryRowAndIdWhenUpgraded) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    const auto everything = [](sqlite::Connection& c) {
        std::string all;
        for (const char* sql :
             {"SELECT group_concat(id || ':' || contextKey || ':' || coalesce(note, '-') || ':' || "
              "length(snapshotData), ',') FROM ResumeRecord",
              "SELECT group_concat(id || ':' || bundleID || ':' || coalesce(tabURL, '-'), ',') FROM ActivityRecord",
              "SELECT group_concat(id || ':' || kindRaw || ':' || duration, ',') FROM JournalEntry",
              "SELECT group_concat(id || ':' || \"text\" || ':' || coalesce(doneAt, '-'), ',') FROM ParkedThought",
              "SELECT group_concat(id || ':' || \"key\" || ':' || name, ',') FROM ProjectState",
              "SELECT count(*) FROM sqlite_master WHERE type = 'index'"}) {
            all += c.scalarText(sql).value_or("?") + "\n";
        }
        return all;
    };
    std::string before;
    {
        std::ofstream(path.string()).close();
        sqlite::Status status;
        auto v1 = sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(status.ok());
        ASSERT_TRUE(schema::migrate(v1, schema::migrations().first(1)).ok());
        ASSERT_TRUE(v1.execute(R"sql(
            INSERT INTO ResumeRecord VALUES (3, 'k|a', 'b', 'App', 'T', NULL, NULL, NULL, 'note', 1, 1, NULL, x'7B7D', 'leaving');
            INSERT INTO ResumeRecord VALUES (7, 'k|b', 'b', 'App', 'T', 'w', NULL, 'https://h/', NULL, 2, 2, 3, x'', NULL);
            INSERT INTO ActivityRecord VALUES (5, 10, 'b', 'App', NULL, NULL, 'https://h/p');
            INSERT INTO JournalEntry VALUES (9, 20, 'drift', 'T', 'App', 'b', 12.5, NULL, NULL, NULL);
            INSERT INTO ParkedThought VALUES (2, 'E621E1F8-C36C-495A-93FC-0C247A3E6E5F', 'idea', 30, NULL, NULL, 31);
            INSERT INTO ProjectState VALUES (4, 'acme', 'Acme', x'', 40);
        )sql").ok());
        ASSERT_EQ(schema::version(v1), 1);
        before = everything(v1);
    }
    Store store(Store::Location::file(path));
    ASSERT_FALSE(store.isInMemory());
    EXPECT_EQ(scalar(store, "PRAGMA user_version"), "3");
    sqlite::Status status;
    auto check = sqlite::Connection::openFile(path.string(), status);
    EXPECT_EQ(everything(check), before);
    EXPECT_EQ(check.scalarText("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%'"),
              "5");
    ParkedThought next("next", Date(50), std::nullopt);
    ASSERT_TRUE(store.insert(next));
    EXPECT_EQ(next.id, 3);
}

TEST(StoreLocation, FollowsXdgThenHomeUnderTheBundleIdentifier) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> bundle;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/home/me", "org.example.focus", "/xdg/data/org.example.focus"},
        {"/xdg/data", "/home/me", std::nullopt, "/xdg/data/com.quenlot.app"},
        {"", "/home/me", std::string(), "/home/me/.local/share/com.quenlot.app"},
        {"relative/data", "/home/me", std::nullopt, "/home/me/.local/share/com.quenlot.app"},
        {std::nullopt, "/home/me", "org.example.focus", "/home/me/.local/share/org.example.focus"},
        {"/xdg/data", std::nullopt, std::nullopt, "/xdg/data/com.quenlot.app"},
        // Never a path relative to wherever the program was started.
        {std::nullopt, "", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"relative/data", "me", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Store::storeDirectory(c.xdg, c.home, c.bundle), c.expected)
            << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

// Sets environment variables for its lifetime.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* now = std::getenv(name);
        saved_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(StoreLocation, AnEmptyHomeGivesThePasswordEntrysElseAMemoryStore) {
    {
        ScopedEnvironment environment;
        environment.set("XDG_DATA_HOME", nullptr);
        environment.set("HOME", "");
        const auto entryHome = Store::passwordEntryHome();
        if (entryHome) {
            EXPECT_EQ(Store::storeDirectory()->parent_path(), std::filesystem::path(*entryHome) / ".local" / "share");
        } else {
            EXPECT_EQ(Store::storeDirectory(), std::nullopt);
        }
    }
    RecordingLogger log;
    Store store(Store::Location::file({}), log.logger);
    EXPECT_TRUE(store.isInMemory() && store.fellBackToMemory());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, platform::LogLevel::fault);
    EXPECT_TRUE(log.entries()[0].message.starts_with("Ouverture du store impossible : ")) << log.entries()[0].message;
}

TEST(StoreLocation, TheStandardStoreLivesInTheDataFolder) {
    TempDir dir;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", dir.path().c_str());
    Store store;
    EXPECT_FALSE(store.isInMemory());
    EXPECT_EQ(Store::storeDirectory(), dir / "com.quenlot.app");
    EXPECT_TRUE(std::filesystem::exists(dir / "com.quenlot.app" / "Quenlot.store"));
    EXPECT_EQ(modeOf(dir / "com.quenlot.app"), 0700u);
}

// ---- opening failures ----------------------------------------------------------------------

// The one fault line with the error text, a working store in memory.
bool fellBackProperly(Store& store, const RecordingLogger& log, std::string* why) {
    const auto fail = [&](std::string reason) {
        *why = std::move(reason);
        return false;
    };
    const auto entries = log.entries();
    if (!store.isInMemory() || !store.fellBackToMemory()) return fail("not in memory");
    if (entries.size() != 1 || entries[0].level != platform::LogLevel::fault) return fail("not one fault line");
    const auto& message = entries[0].message;
    constexpr std::string_view prefix = "Ouverture du store impossible : ";
    constexpr std::string_view suffix = ". Repli en mémoire.";
    if (!message.starts_with(prefix) || !message.ends_with(suffix) || message.size() <= prefix.size() + suffix.size()) {
        return fail("log line: " + message);
    }
    auto r = resume("Alpha", Date(1), std::string("kept in memory"));
    if (!store.insert(r) || !store.save() || !store.latestOpenResume(keyA)) return fail("memory store broken");
    return true;
}

// A valid store file with a few rows, closed.
void writeValidStore(const std::filesystem::path& path, int rows = 200) {
    Store store(Store::Location::file(path));
    for (int i = 0; i < rows; ++i) {
        auto j = journal("anchor", Date(i), 60, "entry " + std::to_string(i));
        store.insert(j);
    }
    store.save();
}

TEST(StoreOpening, ADamagedFileGivesAMemoryStoreAndIsLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        // What the user is told of it.
        StoreProblem problem = StoreProblem::damaged;
    };
    const Case cases[] = {
        {"not a database", [](const auto& p) { writeBytes(p, std::string(8192, 'x')); }},
        {"a damaged page",
         [](const auto& p) {
             writeValidStore(p);
             auto bytes = fileBytes(p);
             for (std::size_t i = 4096; i < 4096 + 2048 && i < bytes.size(); ++i) bytes[i] = '\xA5';
             writeBytes(p, bytes);
         }},
        {"cut short",
         [](const auto& p) {
             writeValidStore(p, 2000);
             auto bytes = fileBytes(p);
             writeBytes(p, bytes.substr(0, bytes.size() / 2));
         }},
        {"written by a newer version",
         [](const auto& p) {
             writeValidStore(p);
             sqlite::Status status;
             auto connection = sqlite::Connection::openFile(p.string(), status);
             connection.execute("PRAGMA user_version = 99");
         },
         StoreProblem::newerVersion},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        c.make(path);
        const auto bytes = fileBytes(path);
        const auto listing = folderListing(dir.path());
        {
            RecordingLogger log;
            Store store(Store::Location::file(path), log.logger);
            std::string why;
            EXPECT_TRUE(fellBackProperly(store, log, &why)) << c.name << ": " << why;
            EXPECT_EQ(store.problem(), c.problem) << c.name;
        }
        EXPECT_EQ(fileBytes(path), bytes) << c.name;
        // What the user wrote meanwhile waits beside it, unless the file is a later version's.
        auto expected = listing;
        if (c.problem != StoreProblem::newerVersion) expected.insert("Quenlot.store-pending");
        EXPECT_EQ(folderListing(dir.path()), expected) << c.name;
    }
}

// A store file whose path is longer than SQLite takes is told as such, in the log and to the user,
// and not blamed on the folder; the longest it takes opens.
TEST(StoreOpening, APathTooLongForSQLiteIsToldAsSuch) {
    const auto longest = static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - std::strlen("-journal");
    for (const std::size_t length : {longest, longest + 1}) {
        SCOPED_TRACE(length);
        TempDir dir;
        // Folders of at most 100 bytes each, down to the length asked for.
        auto folder = dir.path();
        const auto tail = std::string("/com.quenlot.app/Quenlot.store").size();
        while (folder.native().size() + tail < length) {
            const auto left = length - tail - folder.native().size() - 1;
            folder /= std::string(std::min<std::size_t>(left, 100), 'h');
        }
        const auto path = folder / "com.quenlot.app" / "Quenlot.store";
        ASSERT_EQ(path.native().size(), length);
        RecordingLogger log;
        Store store(Store::Location::file(path), log.logger);
        if (length == longest) {
            EXPECT_FALSE(store.isInMemory());
            continue;
        }
        std::string why;
        EXPECT_TRUE(fellBackProperly(store, log, &why)) << why;
        EXPECT_EQ(log.entries()[0].message,
                  "Ouverture du store impossible : unable to open database file (its path is " +
                      std::to_string(length) + " bytes long, SQLite takes at most " + std::to_string(longest) +
                      "). Repli en mémoire.");
        EXPECT_EQ(store.problem(), StoreProblem::pathTooLong);
        EXPECT_STREQ(problemText(store.problem()), "The path to Quenlot\u2019s data folder is too long.");
    }
}

// A file of a later version than this build is not its own: the log says so, the user is told
// so, and nothing of it is written or erased, its activity days included, however long the
// program runs.
TEST(StoreOpening, AFileOfANewerVersionIsNeitherWrittenNorErased) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    {
        Store newer(Store::Location::file(path));
        auto sample = activity(Date(1'000), "a window title");
        ASSERT_TRUE(newer.insert(sample) && newer.save());
        ASSERT_EQ(scalar(newer, "PRAGMA user_version = " + std::to_string(schema::currentVersion() + 1)), "");
    }
    const auto bytes = fileBytes(path);
    const auto listing = folderListing(dir.path());
    RecordingLogger log;
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    {
        Store store(Store::Location::file(path), log.logger);
        store.retryWith(scheduler);
        std::string why;
        ASSERT_TRUE(fellBackProperly(store, log, &why)) << why;
        EXPECT_EQ(log.entries()[0].message, "Ouverture du store impossible : schema version " +
                                                std::to_string(schema::currentVersion() + 1) + " is newer than " +
                                                std::to_string(schema::currentVersion()) + ". Repli en mémoire.");
        EXPECT_EQ(store.problem(), StoreProblem::newerVersion);
        EXPECT_STREQ(problemText(store.problem()), "Quenlot\u2019s data file is from a newer version of Quenlot.");
        EXPECT_TRUE(store.purgeActivity(Date(1'000'000)));
        // The file's rows are not erased: it cannot be said done.
        EXPECT_FALSE(store.eraseAll());
        scheduler.advance(3'600);
        EXPECT_TRUE(store.isFailing());
    }
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_EQ(folderListing(dir.path()), listing);
}

using platform::testing::handToUnprivileged;
using platform::testing::runUnprivileged;

TEST(StoreOpening, AnUnwritableFileOrFolderGivesAMemoryStoreAndIsLeftUntouched) {
    struct Case {
        const char* name;
        bool fileExists;
        unsigned fileMode;
        unsigned folderMode;
    };
    // Folders the child may enter; 0755 keeps a root-owned folder closed to it, 0555 any folder.
    const unsigned closedFolder = ::geteuid() == 0 ? 0755 : 0555;
    const Case cases[] = {
        {"a read-only file", true, 0444, 0777},
        {"a closed folder without a store", false, 0, closedFolder},
        {"a closed folder with a store", true, 0666, closedFolder},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto folder = dir / "com.quenlot.app";
        const auto path = folder / "Quenlot.store";
        std::filesystem::create_directory(folder);
        if (c.fileExists) {
            writeValidStore(path);
            ::chmod(path.c_str(), c.fileMode);
        }
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(folder.c_str(), c.folderMode);
        const auto bytes = fileBytes(path);
        const auto listing = folderListing(folder);

        const int result = runUnprivileged([&] {
            RecordingLogger log;
            Store store(Store::Location::file(path), log.logger);
            std::string why;
            if (fellBackProperly(store, log, &why) && store.problem() == StoreProblem::cannotWrite) return true;
            std::fprintf(stderr, "%s: %s (problem %d)\n", c.name, why.c_str(), static_cast<int>(store.problem()));
            return false;
        });
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(fileBytes(path), bytes) << c.name;
        // What the user wrote meanwhile waits beside the file where the folder takes it.
        auto expected = listing;
        if (c.folderMode == 0777) expected.insert("Quenlot.store-pending");
        EXPECT_EQ(folderListing(folder), expected) << c.name;
        ::chmod(folder.c_str(), 0700);
    }
}

// ---- storage that fails while running ------------------------------------------------------

TEST(StoreRecovery, SideFilesLeftReadOnlyAreRepairedAndSavesReachTheFile) {
    TempDir dir;
    const auto folder = dir / "com.quenlot.app";
    const auto path = folder / "Quenlot.store";
    std::filesystem::create_directory(folder);
    writeValidStore(path, 3);
    // What an episode with a read-only store file leaves behind: its log and index, read-only.
    // Not empty: SQLite itself gives an empty side file the store file's mode when it opens it.
    for (const char* suffix : {"-wal", "-shm"}) writeBytes(path.string() + suffix, std::string(32'768, '\0'));
    for (const auto& file : {path, std::filesystem::path(path.string() + "-wal"), std::filesystem::path(path.string() + "-shm")}) {
        ::chmod(file.c_str(), file == path ? 0600 : 0400);
    }
    // The child must own what it repairs.
    ASSERT_TRUE(handToUnprivileged(dir.path()));
    const int result = runUnprivileged([&] {
        RecordingLogger log;
        {
            Store store(Store::Location::file(path), log.logger);
            ParkedThought thought("call back", Date(10), std::nullopt);
            if (store.isInMemory() || !store.insert(thought) || !store.save() || store.isFailing()) {
                for (const auto& e : log.entries()) std::fprintf(stderr, "%s\n", e.message.c_str());
                return false;
            }
            // Checked while open: a clean close usually removes both.
            for (const char* suffix : {"-wal", "-shm"}) {
                if (const auto mode = modeOf(path.string() + suffix); mode != 0600) {
                    std::fprintf(stderr, "%s has mode %o\n", suffix, mode);
                    return false;
                }
            }
        }
        Store reopened(Store::Location::file(path), log.logger);
        return reopened.parkedThoughts().size() == 1 && !reopened.isFailing();
    });
    EXPECT_EQ(result, 0);
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path side = path.string() + suffix;
        if (std::filesystem::exists(side)) {
            EXPECT_EQ(modeOf(side), 0600u) << suffix;
        }
    }
}

TEST(StoreRecovery, ARemovedDataFolderIsMadeAgainWithEverythingSavedBefore) {
    TempDir dir;
    const auto folder = dir / "data" / "com.quenlot.app";
    const auto path = folder / "Quenlot.store";
    RecordingLogger log;
    {
        Store store(Store::Location::file(path), log.logger);
        ParkedThought before("before", Date(1), std::nullopt);
        ASSERT_TRUE(store.insert(before) && store.save());
        std::filesystem::remove_all(dir / "data");
        ParkedThought after("after", Date(2), std::nullopt);
        ASSERT_TRUE(store.insert(after));
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.isFailing());
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        // Later saves go to the new file.
        ParkedThought later("later", Date(3), std::nullopt);
        ASSERT_TRUE(store.insert(later) && store.save());
    }
    Store reopened(Store::Location::file(path), log.logger);
    std::vector<std::string> texts;
    for (const auto& thought : reopened.parkedThoughts()) texts.push_back(thought.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"later", "after", "before"}));
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().front().message, "Dossier de données supprimé : store recréé avec son contenu");
}

// What the store file still refuses at quitting waits beside it for the next start; what cannot
// wait there either is said lost.
TEST(StoreRecovery, FailingSavesAreToldToObserversAndRetriedAtQuit) {
    struct Case {
        const char* name;
        bool diskComesBack;
        bool keptBeside = false;
    };
    for (const auto c : {Case{"the disk comes back before quitting", true},
                         Case{"the disk never comes back", false, true}, Case{"nor can the changes wait", false}}) {
        TempDir dir;
        const auto path = dir / "Quenlot.store";
        // A folder where the kept file is written before it takes its name.
        if (!c.diskComesBack && !c.keptBeside) std::filesystem::create_directory(path.string() + "-pending.new");
        RecordingLogger log;
        {
            Store store(Store::Location::file(path), log.logger);
            int told = 0;
            store.addChangeObserver([&] { ++told; });
            sqlite3_commit_hook(StoreTestAccess::handle(store), [](void*) { return 1; }, nullptr);
            ParkedThought thought("kept", Date(1), std::nullopt);
            ASSERT_TRUE(store.insert(thought));
            EXPECT_FALSE(store.save()) << c.name;
            EXPECT_TRUE(store.isFailing()) << c.name;
            EXPECT_EQ(told, 1) << c.name;
            if (c.diskComesBack) sqlite3_commit_hook(StoreTestAccess::handle(store), nullptr, nullptr);
        }
        Store reopened(Store::Location::file(path), log.logger);
        EXPECT_EQ(reopened.parkedThoughts().size(), c.diskComesBack || c.keptBeside ? 1u : 0u) << c.name;
        const auto entries = log.entries();
        const bool toldLost = std::ranges::any_of(entries, [](const auto& e) {
            return e.message.starts_with("Fermeture : 1 modification(s) non sauvegardée(s) perdue(s) : ");
        });
        EXPECT_EQ(toldLost, !c.diskComesBack && !c.keptBeside) << c.name;
    }
}

// The data folder cannot be used at start and can later: the store goes on in its file with
// everything the user wrote meanwhile, beside what the file held, and stops failing. Noticed
// by the retries on the scheduler while nothing is saved, or at once by the next save.
TEST(StoreRecovery, AStoreThatFellBackToMemoryMovesIntoItsFileOnceItOpens) {
    struct Case {
        const char* name;
        bool fileBefore;  // the folder holds a store with rows of its own
        std::function<void(const std::filesystem::path& folder)> block;
        std::function<void(const std::filesystem::path& folder)> unblock;
        bool bySave;  // else noticed by the retries alone
    };
    const Case cases[] = {
        {"a closed folder with a store, opened later", true,
         [](const auto& folder) { ::chmod(folder.c_str(), 0500); },
         [](const auto& folder) { ::chmod(folder.c_str(), 0700); }, false},
        {"a closed folder without a store, opened before a save", false,
         [](const auto& folder) { ::chmod(folder.c_str(), 0500); },
         [](const auto& folder) { ::chmod(folder.c_str(), 0700); }, true},
        {"a file where the folder belongs, removed later", false,
         [](const auto& folder) {
             std::filesystem::remove_all(folder);
             writeBytes(folder, "in the way");
         },
         [](const auto& folder) { std::filesystem::remove(folder); }, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto folder = dir / "com.quenlot.app";
        const auto path = folder / "Quenlot.store";
        std::filesystem::create_directory(folder);
        if (c.fileBefore) {
            Store before(Store::Location::file(path));
            ParkedThought older("from an earlier day", Date(1), std::nullopt);
            before.insert(older);
            before.saveProjectState("Acme", WorkspaceSnapshot::empty(), Date(1));
            ASSERT_TRUE(before.save()) << c.name;
        }
        c.block(folder);
        // The child must own what it opens again.
        ASSERT_TRUE(handToUnprivileged(dir.path())) << c.name;
        const int result = runUnprivileged([&] {
            bool ok = true;
            const auto expect = [&](bool condition, const char* what) {
                if (!condition) std::fprintf(stderr, "%s: %s\n", c.name, what);
                ok = ok && condition;
            };
            RecordingLogger log;
            platform::VirtualClock clock;
            platform::VirtualScheduler scheduler(clock);
            {
                Store store(Store::Location::file(path), log.logger);
                store.retryWith(scheduler);
                int told = 0;
                store.addChangeObserver([&] { ++told; });
                expect(store.isInMemory() && store.isFailing(), "not in memory at start");

                // What the user writes meanwhile, and a record held across the move (as the
                // focus session holds its journal entry).
                auto note = resume("Alpha", Date(10), std::string("where I was"));
                ParkedThought thought("call the bank", Date(11), std::nullopt);
                ParkedThought dropped("never mind", Date(12), std::nullopt);
                auto held = journal("focus", Date(13), 60);
                auto sample = activity(Date(9'000 * 86'400.0), "in memory");
                auto nextDay = activity(Date(9'001 * 86'400.0), "next day");
                expect(store.insert(note) && store.insert(thought) && store.insert(dropped) && store.insert(held) &&
                           store.insert(sample) && store.insert(nextDay),
                       "insert");
                store.saveProjectState("ACME", WorkspaceSnapshot::empty(), Date(14));
                expect(store.remove(dropped) && store.save(), "save in memory");
                scheduler.advance(5);
                expect(store.isInMemory() && store.isFailing(), "the blocked file was opened");

                c.unblock(folder);
                const int toldBefore = told;
                if (c.bySave) {
                    ParkedThought later("one more", Date(15), std::nullopt);
                    expect(store.insert(later) && store.save(), "the save after the folder opened");
                } else {
                    // The second retry, 10 s after the first.
                    scheduler.advance(9);
                    expect(store.isInMemory(), "tried before its time");
                    scheduler.advance(1);
                }
                expect(!store.isInMemory() && !store.isFailing() && !store.fellBackToMemory(), "still in memory");
                expect(told > toldBefore, "observers not told");
                expect(scheduler.pendingCount() == 0, "still retrying");

                // The held copy names its moved row; a new row takes the file's next id.
                held.duration = 600;
                expect(store.update(held) && store.save(), "update of the held entry");
                sample.windowTitle = "moved";
                expect(store.update(sample) && store.save(), "update of the held sample");
                ParkedThought after("after the move", Date(16), std::nullopt);
                expect(store.insert(after) && store.save(), "insert after the move");
                expect(after.id == (c.fileBefore || c.bySave ? 3 : 2), "the file's next id");
            }
            Store reopened(Store::Location::file(path), log.logger);
            expect(!reopened.isInMemory(), "the file does not open");
            std::vector<std::string> texts;
            for (const auto& t : reopened.parkedThoughts()) texts.push_back(t.text);
            std::vector<std::string> expected{"after the move"};
            if (c.bySave) expected.push_back("one more");
            expected.push_back("call the bank");
            if (c.fileBefore) expected.push_back("from an earlier day");
            expect(texts == expected, "parked thoughts");
            const auto open = reopened.latestOpenResume(keyA);
            expect(open && open->note == "where I was", "the note");
            const auto entries = reopened.journalEntries(Date(0));
            expect(entries.size() == 1 && entries[0].duration == 600, "the held entry's change");
            const auto project = reopened.projectState("acme");
            expect(project && project->name == "ACME" && project->updatedAt == Date(14), "the project");
            expect(scalar(reopened, "SELECT count(*) FROM ProjectState") == "1", "one row per project");
            expect(scalar(reopened, "SELECT max(id) < 1000 FROM ParkedThought") == "1", "ids from memory in the file");
            const auto samples = "SELECT group_concat(windowTitle || ':' || (id < " + std::to_string(RowId{1} << 52) +
                                 "), ',') FROM (SELECT * FROM " + allActivity(reopened) + " ORDER BY \"timestamp\")";
            expect(scalar(reopened, samples) == "moved:1,next day:1", "the samples");
            const auto entriesLogged = log.entries();
            // The note, the thought, the held entry, the two samples and the project (and the
            // later thought).
            const long moved = c.bySave ? 7 : 6;
            expect(std::ranges::count_if(entriesLogged,
                                         [&](const auto& e) {
                                             return e.message == "Store ouvert après le repli en mémoire : " +
                                                                     std::to_string(moved) +
                                                                     " enregistrement(s) versé(s) dans le fichier";
                                         }) == 1,
                   "the log line");
            return ok;
        });
        EXPECT_EQ(result, 0) << c.name;
        ::chmod(folder.c_str(), 0700);
    }
}

// Erasing everything while the file is out of reach cannot be said done; the file's rows go
// when it opens, and only what was written after the erase is kept.
TEST(StoreRecovery, AnEraseWhileTheFileIsOutOfReachErasesItOnceItOpens) {
    TempDir dir;
    const auto aside = dir / "aside.store";
    const auto path = dir / "Quenlot.store";
    {
        Store before(Store::Location::file(path));
        ParkedThought older("a private thought", Date(1), std::nullopt);
        ASSERT_TRUE(before.insert(older) && before.save());
    }
    // The file out of reach: put aside, a folder in its place.
    std::filesystem::rename(path, aside);
    std::filesystem::create_directory(path);
    RecordingLogger log;
    {
        Store store(Store::Location::file(path), log.logger);
        ASSERT_TRUE(store.isInMemory());
        ParkedThought erased("erased too", Date(2), std::nullopt);
        ASSERT_TRUE(store.insert(erased) && store.save());
        EXPECT_FALSE(store.eraseAll());
        EXPECT_TRUE(store.parkedThoughts().empty());
        ParkedThought kept("written after", Date(3), std::nullopt);
        ASSERT_TRUE(store.insert(kept) && store.save());

        std::filesystem::remove(path);
        std::filesystem::rename(aside, path);
        ParkedThought later("once it opened", Date(4), std::nullopt);
        ASSERT_TRUE(store.insert(later) && store.save());
        EXPECT_FALSE(store.isInMemory());
    }
    EXPECT_EQ(fileBytes(path).find("a private thought"), std::string::npos) << "left in the file's free pages";
    Store reopened(Store::Location::file(path), log.logger);
    std::vector<std::string> texts;
    for (const auto& thought : reopened.parkedThoughts()) texts.push_back(thought.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"once it opened", "written after"}));
    const auto entries = log.entries();
    EXPECT_TRUE(std::ranges::any_of(entries, [](const auto& e) {
        return e.message == "Effacement impossible : fichier du store hors d'atteinte (unable to open database file), "
                            "effacé dès qu'il s'ouvrira";
    }));

    // With no file at all, there was nothing on disk to erase.
    TempDir empty;
    writeBytes(empty / "com.quenlot.app", "in the way");
    Store nothing(Store::Location::file(empty / "com.quenlot.app" / "Quenlot.store"), log.logger);
    ASSERT_TRUE(nothing.isInMemory());
    EXPECT_TRUE(nothing.eraseAll());
}

TEST(StoreRecovery, AStoreThatFellBackToMemoryIsFailing) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    writeBytes(path, std::string(8192, 'x'));
    RecordingLogger log;
    Store store(Store::Location::file(path), log.logger);
    EXPECT_TRUE(store.isFailing());
    EXPECT_FALSE(Store(Store::Location::memory(), log.logger).isFailing());
}

} // namespace
