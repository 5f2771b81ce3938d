#include "storage/Records.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenlot;
using testing_support::context;

namespace {

WorkspaceSnapshot sampleSnapshot() {
    WorkspaceSnapshot s;
    s.takenAt = Date(700'000'000.25);
    s.windows.push_back(WindowSnapshot{"com.example.editor", "Editor", std::string("Plan \"Q3\"; draft"),
                                       Url::fileUrl("/home/me/Plan Q3.txt"), WindowFrame{10, 20, 800, 600},
                                       std::string("DP-1")});
    s.tabs.push_back(BrowserTabs{"org.example.browser", {*Url::parse("https://example.org/a?b=c#d")}});
    return s;
}

TEST(RecordKinds, RawTextsAreExactAndUnknownTextsFallBack) {
    struct Case {
        std::string_view raw;
        std::optional<ResumeRecord::Kind> resume;
        JournalEntry::Kind journal;
    };
    const Case cases[] = {
        {"leaving", ResumeRecord::Kind::leaving, JournalEntry::Kind::anchor},
        {"meeting", ResumeRecord::Kind::meeting, JournalEntry::Kind::anchor},
        {"evening", ResumeRecord::Kind::evening, JournalEntry::Kind::anchor},
        {"Evening", std::nullopt, JournalEntry::Kind::anchor},
        {"", std::nullopt, JournalEntry::Kind::anchor},
        {"anchor", std::nullopt, JournalEntry::Kind::anchor},
        {"focus", std::nullopt, JournalEntry::Kind::focus},
        {"drift", std::nullopt, JournalEntry::Kind::drift},
        {"drfit", std::nullopt, JournalEntry::Kind::anchor},
        {"returned", std::nullopt, JournalEntry::Kind::returned},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResumeRecord::kindFromRaw(c.raw), c.resume) << c.raw;
        EXPECT_EQ(JournalEntry::kindFromRaw(c.raw), c.journal) << c.raw;
    }
    for (auto kind : {ResumeRecord::Kind::leaving, ResumeRecord::Kind::meeting, ResumeRecord::Kind::evening}) {
        EXPECT_EQ(ResumeRecord::kindFromRaw(ResumeRecord::rawValue(kind)), kind);
    }
    for (auto kind : {JournalEntry::Kind::anchor, JournalEntry::Kind::focus, JournalEntry::Kind::drift,
                      JournalEntry::Kind::returned}) {
        EXPECT_EQ(JournalEntry::kindFromRaw(JournalEntry::rawValue(kind)), kind);
    }
    ResumeRecord withoutKind;
    EXPECT_EQ(withoutKind.kind(), std::nullopt);
}

TEST(ResumeRecord, CopiesTheContextAndKeepsTheSnapshot) {
    const auto ctx = context("com.example.editor", "Editor", "Plan.txt — Editor", "file:///home/me/Plan.txt");
    const ResumeRecord record(ctx, std::string("finish the intro"), Date(100), Date(90), sampleSnapshot(),
                              ResumeRecord::Kind::meeting);
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.contextKey, ctx.key.rawValue());
    EXPECT_EQ(record.bundleID, ctx.bundleID);
    EXPECT_EQ(record.appName, ctx.appName);
    EXPECT_EQ(record.title, ctx.title);
    EXPECT_EQ(record.windowTitle, ctx.windowTitle);
    EXPECT_EQ(record.documentURL, ctx.documentURL);
    EXPECT_EQ(record.note, "finish the intro");
    EXPECT_EQ(record.kindRaw, "meeting");
    EXPECT_EQ(record.restitutedAt, std::nullopt);
    EXPECT_EQ(record.snapshot(), sampleSnapshot());
}

TEST(ResumeRecord, SnapshotThatCannotBeEncodedIsStoredEmptyAndReadsAsEmpty) {
    auto broken = sampleSnapshot();
    broken.windows[0].frame.width = std::numeric_limits<double>::infinity();
    const ResumeRecord record(context("a", "A", "t"), std::nullopt, Date(1), Date(1), broken, ResumeRecord::Kind::leaving);
    EXPECT_TRUE(record.snapshotData.empty());
    EXPECT_EQ(record.snapshot(), WorkspaceSnapshot::empty());

    ResumeRecord garbage = record;
    garbage.snapshotData = "{not json";
    EXPECT_EQ(garbage.snapshot(), WorkspaceSnapshot::empty());
}

TEST(RecordContexts, RebuiltByTheLiveRulesWithoutPidOrProject) {
    auto ctx = context("com.example.editor", "Editor", std::nullopt, "file:///home/me/Report%20Final.txt");
    ctx.project = "Acme";
    ASSERT_EQ(ctx.pid, 4242);

    // A resume record without a window title falls back to the document's name.
    const ResumeRecord record(ctx, std::nullopt, Date(5), Date(5), WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
    const auto fromResume = record.context();
    EXPECT_EQ(fromResume.windowTitle, std::nullopt);
    EXPECT_EQ(fromResume.title, "Report Final.txt");
    EXPECT_EQ(fromResume.key, ctx.key);
    EXPECT_EQ(fromResume.pid, 0);
    EXPECT_EQ(fromResume.project, std::nullopt);

    // Without a document either, the application's name.
    const ResumeRecord bare(context("com.example.chat", "Chat", std::nullopt), std::nullopt, Date(5), Date(5),
                            WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
    EXPECT_EQ(bare.context().title, "Chat");

    // A journal entry without a window title uses its stored title as the window title.
    JournalEntry entry(JournalEntry::Kind::focus, ctx, Date(7), 30);
    entry.windowTitle.reset();
    entry.title = "Quarterly plan";
    const auto fromJournal = entry.context();
    EXPECT_EQ(fromJournal.windowTitle, "Quarterly plan");
    EXPECT_EQ(fromJournal.title, "Quarterly plan");
    EXPECT_EQ(fromJournal.pid, 0);
    EXPECT_EQ(fromJournal.project, std::nullopt);
}

TEST(ActivityRecord, KeepsTheSampleButNotItsIdPidOrProject) {
    ActivityEvent event;
    event.id = Uuid::random();
    event.timestamp = Date(42);
    event.bundleID = "org.example.browser";
    event.appName = "Browser";
    event.pid = 77;
    event.windowTitle = "News";
    event.tabURL = Url::parse("https://example.org/news");
    event.project = "Acme";
    const ActivityRecord record(event);
    EXPECT_EQ(record.timestamp, Date(42));
    EXPECT_EQ(record.bundleID, "org.example.browser");
    EXPECT_EQ(record.appName, "Browser");
    EXPECT_EQ(record.windowTitle, "News");
    EXPECT_EQ(record.tabURL, event.tabURL);
    EXPECT_EQ(record.documentURL, std::nullopt);
}

TEST(ParkedThought, TakesTheTaskOnlyFromAContext) {
    const ParkedThought loose("call the bank", Date(3), std::nullopt);
    EXPECT_EQ(loose.taskTitle, std::nullopt);
    EXPECT_EQ(loose.bundleID, std::nullopt);
    EXPECT_EQ(loose.doneAt, std::nullopt);

    const auto ctx = context("com.example.editor", "Editor", "Plan");
    const ParkedThought parked("check figures", Date(4), ctx);
    EXPECT_EQ(parked.taskTitle, ctx.title);
    EXPECT_EQ(parked.bundleID, "com.example.editor");
    EXPECT_NE(parked.uuid, loose.uuid);
    EXPECT_NE(parked.uuid, Uuid());
}

TEST(ProjectState, KeyIsTheLowerCasedNameAndTheSnapshotCanBeReplaced) {
    ProjectState state("Acme Site Été", sampleSnapshot(), Date(9));
    EXPECT_EQ(state.key, "acme site été");
    EXPECT_EQ(state.name, "Acme Site Été");
    EXPECT_EQ(state.snapshot(), sampleSnapshot());

    state.setSnapshot(WorkspaceSnapshot::empty());
    EXPECT_EQ(state.snapshot(), WorkspaceSnapshot::empty());
    auto broken = sampleSnapshot();
    broken.windows[0].frame.x = std::numeric_limits<double>::quiet_NaN();
    state.setSnapshot(broken);
    EXPECT_TRUE(state.snapshotData.empty());
}

} // namespace
