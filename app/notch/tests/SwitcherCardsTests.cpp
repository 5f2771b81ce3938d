// The task switcher with its footer, the morning recap and the week review: what their texts
// helpers make of a payload (headings, rows, hover buttons, trailing texts, the focus control,
// the hints, the recap's headline, the week's plurals), then the views themselves offscreen:
// hovering rows ticks once per row entered and shows their buttons, clicks send the row's
// actions, the recap's sentence swaps its symbol in place, the running session counts down.
#include "notch/Kit.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"
#include "notch/NotchQmlValues.h"
#include "notch/RecapTexts.h"
#include "notch/SwitcherTexts.h"

#include "platform/Clock.h"
#include "platform/testing/Wait.h"

#include "ViewTesting.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace quenlot;
using notchtest::centreOf;
using notchtest::collectItems;
using platform::testing::waitUntil;

namespace {

const std::string en = "en_US";

ContextInfo context(const std::string& title, const std::string& app = "Editor") {
    ContextInfo c;
    c.key = ContextKey("org.example." + app + "|" + title);
    c.bundleID = "org.example." + app;
    c.appName = app;
    c.title = title;
    return c;
}

QVariantMap payloadOf(const NotchContent& content) { return qml::payload(content); }

// "label>action" for each hover button, in order.
std::vector<std::string> buttonsOf(const QVariant& row) {
    std::vector<std::string> out;
    for (const QVariant& b : row.toMap().value("buttons").toList()) {
        const QVariantMap m = b.toMap();
        out.push_back(m.value("label").toString().toStdString() + ">" + m.value("action").toString().toStdString());
    }
    return out;
}

std::string str(const QVariant& v) { return v.toString().toStdString(); }

// ---- the switcher's layout ---------------------------------------------------------------------

TEST(SwitcherLayout, HeadingAndHoverButtonsFollowThePayload) {
    struct Case {
        const char* name;
        bool pinned;
        bool dayTask;
        const char* heading;
        const char* symbol;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases{
        {"pinned", true, false, "PINNED", "pin.fill", {"Unpin>unpin"}},
        // The model never sends both, but pinned wins if it did.
        {"pinned day task", true, true, "PINNED", "pin.fill", {"Unpin>unpin"}},
        {"today's task", false, true, "TODAY’S TASK", "sun.max.fill", {"Not a Task>notATask", "Pin as My Task>pin"}},
        {"now", false, false, "NOW", "", {"Not a Task>notATask", "Pin as My Task>pin"}},
    };
    for (const Case& c : cases) {
        TaskSwitcher s;
        // A restorable workspace on the current task is never offered.
        s.current = SwitcherTask{context("parser.rs"), std::nullopt, std::nullopt, 0, true};
        s.isPinned = c.pinned;
        s.isDayTask = c.dayTask;
        const QVariantMap layout = cards::switcherLayout(payloadOf(s), Date(1000), en);
        const QVariantMap heading = layout.value("heading").toMap();
        EXPECT_EQ(str(heading.value("text")), c.heading) << c.name;
        EXPECT_EQ(str(heading.value("symbol")), c.symbol) << c.name;
        EXPECT_EQ(buttonsOf(layout.value("current")), c.buttons) << c.name;
        const QVariantMap current = layout.value("current").toMap();
        EXPECT_EQ(str(current.value("action")), "switchTo") << c.name;
        EXPECT_EQ(str(current.value("argument")), "org.example.Editor|parser.rs") << c.name;
        EXPECT_TRUE(current.value("isLarge").toBool());
    }
}

TEST(SwitcherLayout, ProjectAndRecentRows) {
    TaskSwitcher s;
    s.projects = {
        SwitcherProject{"acme-site", "acme-site", context("index.html"), std::nullopt, 0, false},
        SwitcherProject{"Billing", "billing", context("invoice.rs"), "fix rounding", 90, true},
    };
    s.recent = {
        SwitcherTask{context("notes.md"), std::nullopt, Date(1000 - 180), 59, false},
        SwitcherTask{context("inbox", "Mail"), "answer Lea", Date(1000 - 180), 60, true},
    };
    const QVariantMap layout = cards::switcherLayout(payloadOf(s), Date(1000), en);
    EXPECT_TRUE(layout.value("current").isNull());
    EXPECT_TRUE(layout.value("heading").isNull());
    EXPECT_FALSE(layout.value("isEmpty").toBool());

    const QVariantList projects = layout.value("projects").toList();
    ASSERT_EQ(projects.size(), 2);
    // Without a restorable workspace a project row still has its pin button (so its trailing
    // text gives way on hover), and only that.
    EXPECT_EQ(buttonsOf(projects[0]), std::vector<std::string>{"Pin as My Task>pinProject"});
    EXPECT_EQ(str(projects[0].toMap().value("subtitle")), "index.html");
    EXPECT_EQ(str(projects[0].toMap().value("trailing")), "");
    EXPECT_EQ(buttonsOf(projects[1]),
              (std::vector<std::string>{"Pin as My Task>pinProject", "Restore Workspace>restoreProject"}));
    const QVariantMap billing = projects[1].toMap();
    EXPECT_EQ(str(billing.value("subtitle")), "“fix rounding”");
    EXPECT_EQ(str(billing.value("trailing")), "1 min today");
    EXPECT_EQ(str(billing.value("action")), "switchToProject");
    EXPECT_EQ(str(billing.value("argument")), "billing");
    EXPECT_EQ(str(billing.value("bundleID")), "");

    const QVariantList recent = layout.value("recent").toList();
    ASSERT_EQ(recent.size(), 2);
    // 59 s of focus today: when it was last seen; 60 s: the focus today.
    EXPECT_EQ(str(recent[0].toMap().value("trailing")), "3 min ago");
    EXPECT_EQ(str(recent[1].toMap().value("trailing")), "1 min today");
    EXPECT_EQ(str(recent[0].toMap().value("subtitle")), "Editor");
    EXPECT_EQ(str(recent[1].toMap().value("subtitle")), "“answer Lea”");
    EXPECT_EQ(buttonsOf(recent[0]), std::vector<std::string>{"Pin as My Task>pin"});
    EXPECT_EQ(buttonsOf(recent[1]), (std::vector<std::string>{"Pin as My Task>pin", "Restore Workspace>restoreTask"}));
    EXPECT_EQ(str(recent[1].toMap().value("buttons").toList()[1].toMap().value("argument")), "org.example.Mail|inbox");
}

TEST(SwitcherLayout, CurrentSubtitleAndTheEmptyState) {
    struct Case {
        std::optional<std::string> project;
        std::optional<std::string> note;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {"acme-site", "draft the pricing page", "acme-site · “draft the pricing page”"},
        {"acme-site", std::nullopt, "acme-site"},
        {std::nullopt, "draft the pricing page", "“draft the pricing page”"},
        {std::nullopt, std::nullopt, "Editor"},
    };
    for (const Case& c : cases) {
        TaskSwitcher s;
        s.current = SwitcherTask{context("pricing.html"), c.note, std::nullopt, 0, false};
        s.currentProject = c.project;
        const QVariantMap current = cards::switcherLayout(payloadOf(s), Date(0), en).value("current").toMap();
        EXPECT_EQ(str(current.value("subtitle")), c.subtitle);
    }

    const QVariantMap empty = cards::switcherLayout(payloadOf(TaskSwitcher{}), Date(0), en);
    EXPECT_TRUE(empty.value("isEmpty").toBool());
    EXPECT_TRUE(empty.value("projects").toList().isEmpty());
}

// ---- durations, trailing texts, the meeting line -----------------------------------------------

TEST(SwitcherTexts, DurationsInHoursAndMinutes) {
    const std::vector<std::pair<double, const char*>> cases{
        {0, "0 min"},
        {59, "0 min"},  // under a minute: no fraction of a minute is ever shown
        {-30, "0 min"},
        {std::numeric_limits<double>::quiet_NaN(), "0 min"},
        {60, "1 min"},
        {45 * 60, "45 min"},
        {3 * 3600, "3 hr"},  // no zero-minute part
        {3600 + 5 * 60 + 59, "1 hr, 5 min"},
        {59 * 60 + 59, "59 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(cards::durationText(seconds, en).toStdString(), text) << seconds;
}

TEST(SwitcherTexts, TrailingTextBoundary) {
    const Date now(10'000);
    EXPECT_EQ(cards::trailingText(now - 180, 59, now, en).toStdString(), "3 min ago");
    EXPECT_EQ(cards::trailingText(now - 180, 60, now, en).toStdString(), "1 min today");
    EXPECT_EQ(cards::trailingText(std::nullopt, 59, now, en).toStdString(), "");
    EXPECT_EQ(cards::trailingText(std::nullopt, 7500, now, en).toStdString(), "2 hr, 5 min today");
}

TEST(SwitcherTexts, NextMeetingMinutesRoundUp) {
    const Date now(5000);
    EXPECT_EQ(cards::nextMeetingText("", now + 300, now).toStdString(), "Next meeting in 5 min");
    EXPECT_EQ(cards::nextMeetingText("Standup", now + 90, now).toStdString(), "Standup in 2 min");
    EXPECT_EQ(cards::nextMeetingText("Standup", now + 61, now).toStdString(), "Standup in 2 min");
    EXPECT_EQ(cards::nextMeetingText("Standup", now - 10, now).toStdString(), "Standup in 0 min");
    // A title that itself holds a placeholder is shown as written.
    EXPECT_EQ(cards::nextMeetingText("Review %2", now + 60, now).toStdString(), "Review %2 in 1 min");
}

// ---- the footer --------------------------------------------------------------------------------

TEST(SwitcherFooter, FocusProgressAndMinutesLeft) {
    struct Case {
        const char* name;
        double start, end, now;
        double progress;
        const char* left;
    };
    const std::vector<Case> cases{
        {"10 min into 25", 0, 1500, 600, 0.4, "15 min left"},
        {"a second later", 0, 1500, 601, 601.0 / 1500, "15 min left"},
        {"end equal to start, half a second on", 100, 100, 100.5, 0.5, "0 min left"},
        {"end equal to start, after a second", 100, 100, 102, 1, "0 min left"},
        {"start in the future", 100, 1600, 40, 0, "26 min left"},
        {"past the end", 0, 1500, 1530, 1, "0 min left"},
        {"just short of the end", 0, 1500, 1499.5, 1499.5 / 1500, "1 min left"},
        {"half a second past the end", 0, 1500, 1500.5, 1, "0 min left"},
    };
    for (const Case& c : cases) {
        const QVariantMap focus{{"start", c.start}, {"end", c.end}, {"cappedByMeeting", false}};
        const QVariantMap control = cards::focusControl(focus, Date(c.now));
        EXPECT_NEAR(control.value("progress").toDouble(), c.progress, 1e-9) << c.name;
        EXPECT_EQ(str(control.value("text")), c.left) << c.name;
    }
}

TEST(SwitcherFooter, FormsAndHints) {
    const auto recorded = [](const QString& name) {
        return name == "askResumeNote" ? QStringLiteral("Alt+Super+J") : QString();
    };
    struct Case {
        bool focus;
        bool current;
        const char* form;
    };
    for (const Case& c : std::vector<Case>{{true, true, "running"}, {true, false, "running"}, {false, true, "start"},
                                           {false, false, "none"}}) {
        TaskSwitcher s;
        if (c.current) s.current = SwitcherTask{context("a"), std::nullopt, std::nullopt, 0, false};
        if (c.focus) s.focus = FocusStatus{Date(0), Date(1500), false};
        s.focusMinutes = 50;
        const QVariantMap footer = cards::switcherFooter(payloadOf(s), recorded);
        EXPECT_EQ(str(footer.value("focusForm")), c.form);
        EXPECT_EQ(str(footer.value("startLabel")), "Focus 50 min");
        // No park shortcut recorded: no park hint; the note's shows.
        EXPECT_EQ(str(footer.value("parkKeys")), "");
        EXPECT_EQ(str(footer.value("noteKeys")), "Alt+Super+J");
    }
    for (const auto& [count, text] : std::vector<std::pair<int, const char*>>{{0, "Park"}, {1, "Park (1)"}, {12, "Park (12)"}}) {
        TaskSwitcher s;
        s.parkedCount = count;
        EXPECT_EQ(str(cards::switcherFooter(payloadOf(s), nullptr).value("parkText")), text);
    }
    // Without the package's texts installed, no hint at all.
    const QVariantMap bare = cards::switcherFooter(payloadOf(TaskSwitcher{}), nullptr);
    EXPECT_EQ(str(bare.value("parkKeys")), "");
    EXPECT_EQ(str(bare.value("noteKeys")), "");
}

// ---- the morning recap and the week review -----------------------------------------------------

struct Recap : testing::Test {
    Calendar calendar{"Europe/Paris", "en_US"};
    // Monday 14 December 2026, 9:00.
    Date monday = calendar.date(2026, 12, 14, 9, 0);
};

TEST_F(Recap, EyebrowIsYesterdayOrTheWeekday) {
    EXPECT_EQ(cards::morningEyebrow(calendar.date(2026, 12, 13, 23, 50), monday, calendar, en).toStdString(), "YESTERDAY");
    EXPECT_EQ(cards::morningEyebrow(calendar.date(2026, 12, 13, 0, 10), monday, calendar, en).toStdString(), "YESTERDAY");
    EXPECT_EQ(cards::morningEyebrow(calendar.date(2026, 12, 11, 18, 0), monday, calendar, en).toStdString(), "FRIDAY");
    const Date wednesday = calendar.date(2026, 12, 16, 8, 0);
    EXPECT_EQ(cards::morningEyebrow(monday, wednesday, calendar, en).toStdString(), "MONDAY");
    // The weekday is the calendar's: late Friday evening in Paris is Friday, whatever UTC says.
    EXPECT_EQ(cards::morningEyebrow(calendar.date(2026, 12, 11, 23, 30), monday, calendar, en).toStdString(), "FRIDAY");
    EXPECT_EQ(cards::morningEyebrow(calendar.date(2026, 12, 11, 18, 0), monday, calendar, "de_DE").toStdString(), "FREITAG");
}

TEST_F(Recap, HeadlineAndButtons) {
    const Date friday = calendar.date(2026, 12, 11, 18, 0);
    struct Case {
        const char* name;
        std::optional<ContextInfo> context;
        std::optional<std::string> note;
        bool canRestore;
        const char* bundleID;
        const char* title;
        std::optional<std::string> subtitle;
        const char* primary;  // "" for none
    };
    const std::vector<Case> cases{
        {"note and context", context("parser.rs"), "finish the lexer", false, "org.example.Editor", "“finish the lexer”",
         "parser.rs · Editor", "goBack"},
        {"context, no note", context("parser.rs"), std::nullopt, true, "org.example.Editor", "parser.rs", "Editor",
         "restoreWorkspace"},
        {"no context, no note", std::nullopt, std::nullopt, false, "com.quenlot.app", "Your last session", std::nullopt, ""},
        {"no context, a note, restorable", std::nullopt, "ship it", true, "com.quenlot.app", "“ship it”", std::nullopt,
         "restoreWorkspace"},
        // A title holding a placeholder stays as written next to the app's name.
        {"placeholder in the title", context("%2 draft"), "x", false, "org.example.Editor", "“x”", "%2 draft · Editor",
         "goBack"},
    };
    for (const Case& c : cases) {
        const MorningRecap recap{friday, c.context, c.note, "Here’s where you stopped.", false, WorkspaceSnapshot{}, c.canRestore};
        const QVariantMap texts = cards::morningRecap(payloadOf(recap), monday, calendar, "com.quenlot.app", en);
        EXPECT_EQ(str(texts.value("bundleID")), c.bundleID) << c.name;
        EXPECT_EQ(str(texts.value("eyebrow")), "FRIDAY") << c.name;
        EXPECT_EQ(str(texts.value("title")), c.title) << c.name;
        if (c.subtitle)
            EXPECT_EQ(str(texts.value("subtitle")), *c.subtitle) << c.name;
        else
            EXPECT_TRUE(texts.value("subtitle").isNull()) << c.name;
        const QVariant primary = texts.value("primary");
        EXPECT_EQ(primary.isNull() ? std::string() : str(primary.toMap().value("action")), c.primary) << c.name;
    }
}

TEST_F(Recap, WeekFiguresTakeTheSingularOnlyForOne) {
    struct Case {
        int sessions, returns;
        const char* sessionsLabel;
        const char* returnsLabel;
    };
    for (const Case& c : std::vector<Case>{{1, 1, "focus session", "return to your task"},
                                           {0, 0, "focus sessions", "returns to your task"},
                                           {2, 12, "focus sessions", "returns to your task"}}) {
        WeekSummary w;
        w.sessions = c.sessions;
        w.returns = c.returns;
        const QVariantMap texts = cards::weekReview(payloadOf(w), calendar, en);
        EXPECT_EQ(str(texts.value("sessions").toMap().value("value")), std::to_string(c.sessions));
        EXPECT_EQ(str(texts.value("sessions").toMap().value("label")), c.sessionsLabel);
        EXPECT_EQ(str(texts.value("returns").toMap().value("value")), std::to_string(c.returns));
        EXPECT_EQ(str(texts.value("returns").toMap().value("label")), c.returnsLabel);
        EXPECT_TRUE(texts.value("bestDay").isNull());
        EXPECT_TRUE(texts.value("projects").toList().isEmpty());
    }

    WeekSummary w;
    w.totalFocus = 3 * 3600;
    w.bestDay = WeekSummary::DayTime{calendar.date(2026, 12, 8, 10, 0), 2 * 3600 + 5 * 60};
    w.projects = {{"acme-site", 45 * 60}};
    const QVariantMap texts = cards::weekReview(payloadOf(w), calendar, en);
    EXPECT_EQ(str(texts.value("total")), "3 hr on your tasks");
    EXPECT_EQ(str(texts.value("bestDay")), "Best day: Tuesday, 2 hr, 5 min");
    ASSERT_EQ(texts.value("projects").toList().size(), 1);
    EXPECT_EQ(str(texts.value("projects").toList()[0].toMap().value("duration")), "45 min");
}

// ---- the views ---------------------------------------------------------------------------------

struct CardViews : notchtest::RootViewTest {
    int ticks = 0;

    CardViews() : RootViewTest(Date(100'000)) {}

    void SetUp() override {
        RootViewTest::SetUp();
        model.onHaptic = [this](NotchHaptic h) { ticks += h == NotchHaptic::tick; };
        model.setNotchSize(QSizeF(185, 32));
        load(QSize(640, 560));
    }

    void TearDown() override {
        SwitcherTexts::installShortcutTexts(nullptr);
        RootViewTest::TearDown();
    }

    std::vector<QQuickItem*> named(const QString& name) const {
        std::vector<QQuickItem*> all, out;
        if (QQuickItem* c = shownCard()) collectItems(c, all);
        for (QQuickItem* i : all)
            if (i->objectName() == name && i->isVisible()) out.push_back(i);
        return out;
    }
    bool shows(const NotchContent& content) {
        model.setContent(content);
        return waitUntil([&] {
            QQuickItem* c = shownCard();
            return c && c->opacity() == 1 && c->scale() == 1 && c->height() > 0;
        });
    }
};

TEST_F(CardViews, SwitcherRowsTickOncePerRowEnteredShowTheirButtonsAndSend) {
    TaskSwitcher s;
    s.current = SwitcherTask{context("parser.rs"), std::nullopt, std::nullopt, 120, false};
    s.recent = {SwitcherTask{context("notes.md"), std::nullopt, Date(99'000), 0, true},
                SwitcherTask{context("inbox", "Mail"), std::nullopt, Date(99'500), 0, false}};
    ASSERT_TRUE(shows(s));
    const auto rows = named("action:switchTo");
    ASSERT_EQ(rows.size(), 3u);

    // Entering three rows, moving within each: one tick per row entered.
    QTest::mouseMove(&window, QPoint(2, 540));
    for (QQuickItem* row : rows) {
        QTest::mouseMove(&window, centreOf(row));
        QTest::mouseMove(&window, centreOf(row) + QPoint(3, 1));
    }
    EXPECT_TRUE(waitUntil([&] { return ticks == 3; })) << ticks;

    // The last row is hovered: its trailing text gives way to its pin button.
    QQuickItem* lastRow = rows.back()->parentItem();
    std::vector<QQuickItem*> parts;
    collectItems(lastRow, parts);
    for (QQuickItem* p : parts) {
        if (p->objectName() == "rowTrailing") {
            EXPECT_EQ(p->opacity(), 0);
        }
        if (p->objectName() == "hoverButtons") {
            EXPECT_EQ(p->opacity(), 1);
        }
    }

    // A click on the row goes back to that task; on the restore button restores it.
    sent.clear();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(rows.back()));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<action::SwitchTo>(sent[0]));
    EXPECT_EQ(std::get<action::SwitchTo>(sent[0]).key.rawValue(), "org.example.Mail|inbox");

    const auto restore = named("action:restoreTask");
    ASSERT_EQ(restore.size(), 1u);
    QTest::mouseMove(&window, centreOf(restore[0]));
    sent.clear();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(restore[0]));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<action::RestoreTask>(sent[0]));
    EXPECT_EQ(std::get<action::RestoreTask>(sent[0]).key.rawValue(), "org.example.Editor|notes.md");
}

TEST_F(CardViews, FooterShowsRecordedHintsAndCountsDown) {
    SwitcherTexts::installShortcutTexts([](const QString& name) {
        return name == "parkThought" ? QStringLiteral("Alt+Super+K") : QString();
    });
    TaskSwitcher s;
    s.focus = FocusStatus{clock.now() - 600, clock.now() + 900, false};
    s.parkedCount = 2;
    ASSERT_TRUE(shows(s));
    EXPECT_TRUE(named("switcherEmpty").size() == 1u);
    ASSERT_EQ(named("parkKeys").size(), 1u);
    EXPECT_EQ(named("parkKeys")[0]->property("label").toString(), "Alt+Super+K");
    EXPECT_EQ(named("parkHint")[0]->property("text").toString(), "Park (2)");
    EXPECT_TRUE(named("noteKeys").empty());

    const auto label = named("focusLabel");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0]->property("text").toString(), "15 min left");
    EXPECT_NEAR(named("focusRing")[0]->property("progress").toDouble(), 0.4, 1e-9);
    clock.advance(60);
    EXPECT_TRUE(waitUntil([&] { return label[0]->property("text").toString() == "14 min left"; }))
        << label[0]->property("text").toString().toStdString();

    sent.clear();
    QMetaObject::invokeMethod(named("action:stopFocus")[0], "clicked");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<action::StopFocus>(sent[0]));
}

TEST_F(CardViews, RecapSummaryChangesInPlace) {
    MorningRecap recap{clock.now() - 86'400, context("parser.rs"), std::nullopt, "2 hr on your tasks, mostly on parser.rs.",
                       false, WorkspaceSnapshot{}, false};
    ASSERT_TRUE(shows(recap));
    QQuickItem* before = shownCard();
    ASSERT_EQ(named("summarySymbol").size(), 1u);
    EXPECT_EQ(named("summarySymbol")[0]->property("name").toString(), "chart.bar.fill");

    recap.summary = "A long day on the parser, with the lexer nearly done and the tests green at last.";
    recap.summaryIsAI = true;
    model.setContent(recap);
    EXPECT_TRUE(waitUntil([&] { return named("summarySymbol")[0]->property("name").toString() == "apple.intelligence"; }));
    EXPECT_EQ(shownCard(), before);
    EXPECT_EQ(named("summaryText")[0]->property("text").toString().toStdString(), recap.summary);
    EXPECT_TRUE(waitUntil([&] { return named("summaryText")[0]->opacity() == 1; }));
}

} // namespace
