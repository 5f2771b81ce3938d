#include "HistoryFixture.h"

#include "windows/history/NotesModel.h"

#include <gtest/gtest.h>

using namespace quenlot;
using namespace quenlot::history;

namespace {

struct NotesModelTests : quenlot::testing::HistoryFixture {
    int refreshes = 0;
    std::string nextSnapshot;
    NotesModel model{store, clock, scheduler, NotesModel::Actions{[this] { ++refreshes; }, {}},
                     platform::Logger("com.quenlot.app", "Persistence", logConfiguration())};

    ResumeRecord note(std::optional<std::string> text, Date createdAt, const std::string& title = "Report",
                      const std::string& key = "org.example.editor|report") {
        ResumeRecord record;
        record.contextKey = key;
        record.bundleID = "org.example.editor";
        record.appName = "Editor";
        record.title = title;
        record.note = std::move(text);
        record.createdAt = createdAt;
        record.leftAt = createdAt;
        record.snapshotData = nextSnapshot;
        store.insert(record);
        return record;
    }
    qint64 idOf(int row) const { return model.data(model.index(row), NotesModel::IdRole).toLongLong(); }
};

TEST_F(NotesModelTests, SearchIgnoresCaseAndAccentsInNotesAndTitles) {
    note("Fix the café menu", clock.now() - 60, "Menu");
    note("nothing here", clock.now() - 120, "Résumé draft");
    note("", clock.now() - 180, "Empty note");       // an empty note is still a note
    note(std::nullopt, clock.now() - 240, "Cafe");   // no note: never listed
    store.save();
    model.setActive(true);
    ASSERT_EQ(model.rowCount(), 3);

    struct Case {
        const char* search;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"CAFE", {"Fix the café menu"}},
        {"resume", {"nothing here"}},  // found by the title
        {"  ", {}},                    // spaces are a search, not an empty one
        {"zebra", {}},
        {"", {"Fix the café menu", "nothing here", ""}},
    };
    for (const Case& c : cases) {
        model.setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(column(model, "note"), c.notes) << c.search;
        EXPECT_EQ(model.hasNoMatch(), c.notes.empty()) << c.search;
        EXPECT_FALSE(model.hasNoNotes());
    }
}

TEST_F(NotesModelTests, NoRecordsAtAllIsNotANoMatch) {
    model.setActive(true);
    model.setSearch(QStringLiteral("x"));
    EXPECT_TRUE(model.hasNoNotes());
    EXPECT_FALSE(model.hasNoMatch());
}

TEST_F(NotesModelTests, GroupsByDayNewestFirst) {
    note("three days ago", calendar.date(2026, 12, 11, 18, 0));
    note("yesterday late", calendar.date(2026, 12, 13, 23, 59));
    note("today early", calendar.date(2026, 12, 14, 0, 0));
    note("today", calendar.date(2026, 12, 14, 9, 30));
    store.save();
    model.setActive(true);
    EXPECT_EQ(column(model, "note"),
              (std::vector<std::string>{"today", "today early", "yesterday late", "three days ago"}));
    EXPECT_EQ(column(model, "dayTitle"),
              (std::vector<std::string>{"Today", "Today", "Yesterday", "Friday, December 11"}));
}

TEST_F(NotesModelTests, EditsAreWrittenOnDoneCappedAndEmptyMeansNoNote) {
    note("first draft", clock.now() - 60);
    store.save();
    model.setActive(true);

    const std::string longNote(150, 'x');
    ASSERT_TRUE(model.saveNote(idOf(0), QString::fromStdString(longNote)));
    scheduler.runUntilIdle();
    EXPECT_EQ(column(model, "note"), (std::vector<std::string>{std::string(140, 'x')}));
    EXPECT_EQ(refreshes, 1);

    // Clearing the text on "Done" removes the note: the record leaves the list.
    ASSERT_TRUE(model.saveNote(idOf(0), QString()));
    scheduler.runUntilIdle();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(store.notedResumes().empty());
    EXPECT_TRUE(store.openResumeNotes().empty());
    EXPECT_EQ(refreshes, 2);
}

// An edit in progress is written, never dropped: when another note's edit starts, and when the
// page finishes it although a new search has taken its card out of the list.
TEST_F(NotesModelTests, AnEditInProgressIsWrittenWhenAnotherStartsOrThePageGoes) {
    note("first", clock.now() - 600, "Report");
    note("second", clock.now() - 60, "Mail");
    store.save();
    model.setActive(true);
    const qint64 second = idOf(0);
    const qint64 first = idOf(1);
    EXPECT_TRUE(model.editingId().value<std::nullptr_t>() == nullptr);
    EXPECT_TRUE(model.finishEditing()) << "nothing to write";
    EXPECT_EQ(refreshes, 0);

    model.startEditing(first, QStringLiteral("first"));
    model.setEditText(QStringLiteral("first, typed on"));
    EXPECT_EQ(model.editingId().toLongLong(), first);
    model.startEditing(second, QStringLiteral("second"));
    scheduler.runUntilIdle();
    EXPECT_EQ(column(model, "note"), (std::vector<std::string>{"second", "first, typed on"}));
    EXPECT_EQ(model.editingId().toLongLong(), second);

    model.setEditText(QStringLiteral("second, typed on"));
    model.setSearch(QStringLiteral("Report"));  // the card being edited leaves the list
    scheduler.runUntilIdle();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.finishEditing());
    EXPECT_TRUE(model.editingId().value<std::nullptr_t>() == nullptr);
    EXPECT_EQ(store.notedResumes().front().note, std::optional<std::string>("second, typed on"));
    EXPECT_EQ(refreshes, 2);
}

TEST_F(NotesModelTests, DeletingRefreshesTheEnginesNotes) {
    note("older", clock.now() - 600, "Report", "k|same");
    note("newer", clock.now() - 60, "Report", "k|same");
    store.save();
    model.setActive(true);

    ASSERT_TRUE(model.deleteNote(idOf(0)));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(column(model, "note"), (std::vector<std::string>{"older"}));
    // Another open note of the same context keeps it waiting.
    EXPECT_EQ(store.openResumeNotes().count(ContextKey("k|same")), 1u);
    EXPECT_FALSE(model.deleteNote(12345));  // gone already: nothing happens
    EXPECT_EQ(refreshes, 1);
}

TEST_F(NotesModelTests, RestoreNeedsAWorkspaceAndARestorer) {
    WorkspaceSnapshot snapshot;
    snapshot.windows.push_back(WindowSnapshot{});
    nextSnapshot = snapshotData(snapshot);
    note("with windows", clock.now() - 60);
    nextSnapshot = "not json";  // reads as the empty snapshot
    note("without", clock.now() - 120);
    store.save();
    std::vector<std::string> restored;
    NotesModel restoring{store, clock, scheduler,
                         NotesModel::Actions{{}, [&](const ResumeRecord& r) { restored.push_back(*r.note); }},
                         platform::Logger("com.quenlot.app", "Persistence", logConfiguration())};
    restoring.setActive(true);
    EXPECT_EQ(column(restoring, "canRestore"), (std::vector<std::string>{"true", "false"}));
    restoring.restore(restoring.data(restoring.index(0), NotesModel::IdRole).toLongLong());
    EXPECT_EQ(restored, (std::vector<std::string>{"with windows"}));
    EXPECT_FALSE(model.canRestore());
}

} // namespace
