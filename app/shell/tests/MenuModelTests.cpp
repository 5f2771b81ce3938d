// The tray menu's entries for the states the model can be in, and the shortening of texts.
#include "shell/MenuModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quenlot {
namespace {

const Date now(800'000'000);

MenuFormats fixedFormats() {
    MenuFormats formats;
    formats.timeOfDay = [](Date) { return QStringLiteral("3:05 PM"); };
    formats.relative = [](Date, Date) { return QStringLiteral("2 hours ago"); };
    return formats;
}

MenuState baseState() {
    MenuState state;
    state.now = now;
    return state;
}

ContextInfo anchor(std::string title) {
    ContextInfo context;
    context.key = ContextKey("org.gnome.TextEditor|notes.txt");
    context.bundleID = "org.gnome.TextEditor";
    context.appName = "Text Editor";
    context.title = std::move(title);
    return context;
}

ParkedThought thought(int i) { return ParkedThought("thought " + std::to_string(i), now - 100 + i, std::nullopt); }

ResumeRecord note(std::optional<std::string> text, std::string title = "Quarterly report") {
    ResumeRecord record(anchor(title), std::move(text), now - 7200, now - 7200, WorkspaceSnapshot::empty(), ResumeRecord::Kind::leaving);
    return record;
}

// The titles, one level deep, with "---" for dividers and ">" before submenus.
std::vector<QString> titles(const std::vector<MenuEntry>& entries) {
    std::vector<QString> out;
    for (const auto& e : entries) {
        if (e.kind == MenuEntry::Kind::divider) {
            out.push_back(QStringLiteral("---"));
        } else if (e.kind == MenuEntry::Kind::submenu) {
            out.push_back(QStringLiteral(">") + e.title);
        } else {
            out.push_back(e.title);
        }
    }
    return out;
}

const MenuEntry& find(const std::vector<MenuEntry>& entries, const QString& title) {
    for (const auto& e : entries) {
        if (e.title == title) return e;
    }
    static const MenuEntry none;
    ADD_FAILURE() << "no entry " << title.toStdString();
    return none;
}

TEST(MenuModelTests, AQuietStateStartsWithTheAnchorRowAndEndsWithQuit) {
    const auto menu = buildMenu(baseState(), fixedFormats());
    const std::vector<QString> expected{
        "No anchor yet", "---", "Pause for 1 Hour", ">Start a Focus Session", "Where Was I?", "Park a Thought…",
        "Plan My Day…", "My Week", ">Parked Thoughts", ">Recent Notes", "History…", "---", "Version 1.0",
        "Settings…", "Quit Quenlot"};
    EXPECT_EQ(titles(menu), expected);
    EXPECT_EQ(menu.front().kind, MenuEntry::Kind::text);
    EXPECT_EQ(titles(find(menu, "Start a Focus Session").children), (std::vector<QString>{"25 min", "50 min", "90 min"}));
    EXPECT_EQ(find(find(menu, "Start a Focus Session").children, "50 min").command,
              MenuCommand(menuCommand::StartFocus{50}));
    EXPECT_EQ(find(menu, "Pause for 1 Hour").command, MenuCommand(menuCommand::PauseForAnHour{}));
}

TEST(MenuModelTests, EachStateChangesOnlyItsOwnEntries) {
    struct Case {
        const char* name;
        std::function<void(MenuState&)> adjust;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    const std::vector<Case> cases{
        {"paused", [](MenuState& s) { s.pausedUntil = now + 3600; }, {"Resume Now", "Paused until 3:05 PM"},
         {"Pause for 1 Hour"}},
        {"pinned", [](MenuState& s) {
             s.anchor = anchor("notes.txt");
             s.isPinned = true;
         },
         {"Unpin This Task"}, {"No anchor yet"}},
        {"focus running", [](MenuState& s) { s.focusMinutesLeft = 25; }, {"Stop Focus Session (25 min left)"},
         {"Start a Focus Session"}},
        {"untrusted", [](MenuState& s) { s.accessibilityTrusted = false; }, {"Grant Accessibility Access…"}, {}},
        {"update pending", [](MenuState& s) { s.pendingVersion = "2.1"; }, {"Update to Version 2.1"}, {}},
        {"storage failing", [](MenuState& s) { s.storageFailing = true; },
         {"Notes and Thoughts Aren\u2019t Being Saved"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = baseState();
        c.adjust(state);
        const auto shown = titles(buildMenu(state, fixedFormats()));
        for (const auto& title : c.present) EXPECT_NE(std::find(shown.begin(), shown.end(), title), shown.end()) << title.toStdString();
        for (const auto& title : c.absent) {
            EXPECT_EQ(std::find(shown.begin(), shown.end(), title), shown.end()) << title.toStdString();
            EXPECT_EQ(std::find(shown.begin(), shown.end(), ">" + title), shown.end()) << title.toStdString();
        }
    }

    // Both conditional heads come first, in order, each with its divider.
    auto state = baseState();
    state.pendingVersion = "2.1";
    state.accessibilityTrusted = false;
    const auto shown = titles(buildMenu(state, fixedFormats()));
    EXPECT_EQ(std::vector<QString>(shown.begin(), shown.begin() + 5),
              (std::vector<QString>{"Update to Version 2.1", "---", "Grant Accessibility Access…", "---", "No anchor yet"}));
}

TEST(MenuModelTests, TheAnchorRowSaysHowLongAndWhetherItIsPinned) {
    auto state = baseState();
    state.anchor = anchor("notes.txt");
    state.anchorSince = now - 10;
    auto row = buildMenu(state, fixedFormats()).front();
    EXPECT_EQ(row.title, "notes.txt");
    EXPECT_EQ(row.subtitle, "Text Editor · anchor for 1 min");
    EXPECT_EQ(row.iconBundleID, "org.gnome.TextEditor");
    EXPECT_EQ(row.command, MenuCommand(menuCommand::GoBackToAnchor{}));

    state.anchorSince = now - 3900;
    EXPECT_EQ(buildMenu(state, fixedFormats()).front().subtitle, "Text Editor · anchor for 1 hr, 5 min");
    state.anchorSince.reset();
    EXPECT_EQ(buildMenu(state, fixedFormats()).front().subtitle, "Text Editor");
    state.isPinned = true;
    EXPECT_EQ(buildMenu(state, fixedFormats()).front().subtitle, "Text Editor · pinned");
}

TEST(MenuModelTests, ParkedThoughtsListTheEightOldestUnderTheirCount) {
    for (const int count : {0, 8, 9}) {
        SCOPED_TRACE(count);
        auto state = baseState();
        for (int i = 0; i < count; ++i) state.openThoughts.push_back(thought(i));
        const auto menu = buildMenu(state, fixedFormats());
        const auto& parked = menu[8];
        ASSERT_EQ(parked.kind, MenuEntry::Kind::submenu);
        const auto children = titles(parked.children);
        EXPECT_EQ(children.back(), "Show All…");
        EXPECT_EQ(parked.children.back().command, MenuCommand(menuCommand::OpenHistory{HistorySection::parked}));
        if (count == 0) {
            EXPECT_EQ(parked.title, "Parked Thoughts");
            EXPECT_EQ(children, (std::vector<QString>{"Nothing parked", "Show All…"}));
            continue;
        }
        EXPECT_EQ(parked.title, QStringLiteral("Parked Thoughts (%1)").arg(count));
        ASSERT_EQ(children.size(), 10u);
        EXPECT_EQ(children[0], "thought 0");
        EXPECT_EQ(children[7], "thought 7");
        EXPECT_EQ(children[8], "---");
        EXPECT_EQ(parked.children[0].subtitle, "Click to mark as done");
        EXPECT_EQ(parked.children[0].command, MenuCommand(menuCommand::MarkThoughtDone{state.openThoughts[0].uuid}));
    }
    // The tray reads only the rows it shows: the title counts them all.
    auto state = baseState();
    for (int i = 0; i < 8; ++i) state.openThoughts.push_back(thought(i));
    state.openThoughtCount = 5000;
    const auto parked = buildMenu(state, fixedFormats())[8];
    EXPECT_EQ(parked.title, "Parked Thoughts (5000)");
    EXPECT_EQ(parked.children.size(), 10u);
}

TEST(MenuModelTests, RecentNotesShowFiveWithTheirTaskAndAge) {
    for (const int count : {0, 5, 6}) {
        SCOPED_TRACE(count);
        auto state = baseState();
        for (int i = 0; i < count; ++i) state.recentNotes.push_back(note("note " + std::to_string(i)));
        // A record without a note never shows.
        state.recentNotes.insert(state.recentNotes.begin(), note(std::nullopt));
        const auto menu = buildMenu(state, fixedFormats());
        const auto& notes = menu[9];
        ASSERT_EQ(notes.title, "Recent Notes");
        const auto children = titles(notes.children);
        if (count == 0) {
            EXPECT_EQ(children, std::vector<QString>{"No notes yet"});
            continue;
        }
        ASSERT_EQ(children.size(), 7u);
        EXPECT_EQ(children[0], "note 0");
        EXPECT_EQ(children[4], "note 4");
        EXPECT_EQ(children[6], "Show All Notes…");
        EXPECT_EQ(notes.children[0].subtitle, "Quarterly report · 2 hours ago");
        EXPECT_EQ(notes.children[0].command, MenuCommand(menuCommand::OpenHistory{HistorySection::notes}));
    }
}

TEST(MenuModelTests, ShortenKeepsTheHeadAndTheTailOfUserPerceivedCharacters) {
    const QString of44(44, QLatin1Char('a'));
    EXPECT_EQ(shorten(of44, 44, 22, 21), of44);
    const QString of45 = QString(22, QLatin1Char('h')) + QStringLiteral("MID") + QString(20, QLatin1Char('t'));
    ASSERT_EQ(of45.size(), 45);
    EXPECT_EQ(shorten(of45, 44, 22, 21), QString(22, QLatin1Char('h')) + QStringLiteral("…D") + QString(20, QLatin1Char('t')));
    const QString of40(40, QLatin1Char('x'));
    EXPECT_EQ(shorten(of40, 40, 20, 19), of40);
    const QString of41 = QString(20, QLatin1Char('a')) + QStringLiteral("b") + QString(20, QLatin1Char('c'));
    EXPECT_EQ(shorten(of41, 40, 20, 19), QString(20, QLatin1Char('a')) + QStringLiteral("…") + QString(19, QLatin1Char('c')));

    // A flag is one character of two code points each in two UTF-16 units: never split.
    QString flags;
    for (int i = 0; i < 45; ++i) flags += QStringLiteral("🇫🇷");
    const QString cut = shorten(flags, 44, 22, 21);
    QString expected;
    for (int i = 0; i < 22; ++i) expected += QStringLiteral("🇫🇷");
    expected += QStringLiteral("…");
    for (int i = 0; i < 21; ++i) expected += QStringLiteral("🇫🇷");
    EXPECT_EQ(cut, expected);
}

TEST(MenuModelTests, LongTextsAreShortenedInTheirEntries) {
    auto state = baseState();
    state.anchor = anchor(std::string(41, 'T'));
    state.openThoughts.push_back(ParkedThought(std::string(45, 'p'), now, std::nullopt));
    state.recentNotes.push_back(note(std::string(44, 'n'), std::string(29, 'k')));
    const auto menu = buildMenu(state, fixedFormats());
    EXPECT_EQ(menu.front().title, QString(20, 'T') + "…" + QString(19, 'T'));
    EXPECT_EQ(menu[8].children[0].title, QString(22, 'p') + "…" + QString(21, 'p'));
    EXPECT_EQ(menu[9].children[0].title, QString(44, 'n'));
    EXPECT_EQ(menu[9].children[0].subtitle, QString(14, 'k') + "…" + QString(13, 'k') + " · 2 hours ago");
}

TEST(MenuModelTests, LabelsFoldTheSubtitleAndKeepAmpersandsLiteral) {
    MenuEntry entry;
    entry.title = QStringLiteral("R&D plan");
    EXPECT_EQ(menuLabel(entry), "R&&D plan");
    entry.subtitle = QStringLiteral("Notes & more · pinned");
    EXPECT_EQ(menuLabel(entry), "R&&D plan — Notes && more · pinned");
}

TEST(MenuModelTests, ShortcutsAreShownOnlyWhereRecorded) {
    auto state = baseState();
    state.shortcutKeys.emplace("askResumeNote", QStringLiteral("Alt+Meta+J"));
    state.focusMinutesLeft = 3;
    const auto menu = buildMenu(state, fixedFormats());
    EXPECT_EQ(find(menu, "Where Was I?").shortcut, "Alt+Meta+J");
    EXPECT_EQ(find(menu, "Park a Thought…").shortcut, "");
    EXPECT_EQ(find(menu, "Stop Focus Session (3 min left)").shortcut, "");
}

} // namespace
} // namespace quenlot
