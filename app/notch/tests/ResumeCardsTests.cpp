// The question, offer, breadcrumb, park, parked-digest, day-plan and gentle-suggestion cards:
// the texts and limits they compute, the draft's 140-character cap, and each card in the real
// root view (offscreen, software renderer) with what its keys and clicks send.
#include "notch/Kit.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"
#include "notch/ResumeCardTexts.h"

#include "platform/Clock.h"
#include "platform/testing/Wait.h"

#include "ViewTesting.h"

#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quenlot;
using notchtest::collectItems;
using platform::testing::waitUntil;

namespace {

const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

// ---- what the cards compute ----------------------------------------------------------------

TEST(ResumeCardTexts, CharactersAreGraphemeClusters) {
    struct Case {
        QString text;
        int count;
        int keep;
        QString kept;
    };
    const QString e = QString::fromUtf8("e\u0301");  // e and a combining acute accent
    const std::vector<Case> cases{
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"abc", 3, 3, "abc"},
        {e + e + "x", 3, 2, e + e},
        {"a" + family + "b", 3, 2, "a" + family},
        {QString::fromUtf8("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), 2, 1, QString::fromUtf8("\U0001F1EB\U0001F1F7")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cards::graphemeCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(cards::firstGraphemes(c.text, c.keep), c.kept) << c.text.toStdString();
    }
}

TEST(ResumeCardTexts, CounterShowsPastOneHundredWhileTyping) {
    const QString hundred(100, 'a');
    const QString hundredOne(101, 'a');
    EXPECT_FALSE(cards::showsDraftCounter(true, hundred));
    EXPECT_TRUE(cards::showsDraftCounter(true, hundredOne));
    EXPECT_FALSE(cards::showsDraftCounter(false, hundredOne));
    EXPECT_EQ(cards::draftCounter(hundredOne), "101/140");
    // An emoji family is one character of the count.
    EXPECT_EQ(cards::draftCounter(QString(100, 'a') + family), "101/140");
}

TEST(ResumeCardTexts, QuestionEyebrowAndSubtitleByReason) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    // 2026-03-02 14:05 UTC.
    const double start = Date::fromUnix(1772460300).seconds;
    struct Case {
        QVariantMap reason;
        QString eyebrow;
        QVariant subtitle;
    };
    const QString time = us.toString(QTime(14, 5), QLocale::ShortFormat);
    ASSERT_TRUE(time.startsWith("2:05") && time.endsWith("PM")) << time.toStdString();
    const std::vector<Case> cases{
        {{{"kind", "meeting"}, {"title", "Standup"}, {"start", start}}, "BEFORE YOUR MEETING", "Standup at " + time},
        {{{"kind", "meeting"}, {"title", ""}, {"start", start}}, "BEFORE YOUR MEETING", time},
        {{{"kind", "meeting"}, {"title", "%1 %2 review"}, {"start", start}}, "BEFORE YOUR MEETING", "%1 %2 review at " + time},
        {{{"kind", "focusEnd"}, {"minutes", 25}}, QString::fromUtf8("SESSION DONE · 25 MIN"), QVariant()},
        {{{"kind", "leaving"}}, "WHERE WERE YOU AT?", QVariant()},
        {{{"kind", "evening"}}, "WHERE DO YOU STOP TODAY?", QVariant()},
    };
    for (const Case& c : cases) {
        const QString kind = c.reason.value("kind").toString();
        EXPECT_EQ(cards::questionEyebrow(c.reason), c.eyebrow) << kind.toStdString();
        const QVariant subtitle = cards::questionSubtitle(c.reason, us, utc);
        if (c.subtitle.isValid())
            EXPECT_EQ(subtitle.toString(), c.subtitle.toString()) << kind.toStdString();
        else
            EXPECT_TRUE(subtitle.isNull()) << kind.toStdString();
    }
}

TEST(ResumeCardTexts, BreadcrumbMinutesLeftRoundUpAndNeverFallBelowOne) {
    const Date now(1000);
    const std::vector<std::pair<double, int>> cases{
        {61, 2}, {60, 1}, {10, 1}, {0, 1}, {-300, 1}, {120, 2}, {121, 3}, {25 * 60, 25}};
    for (const auto& [left, minutes] : cases) EXPECT_EQ(cards::minutesLeft(now, now + left), minutes) << left;
    EXPECT_EQ(cards::breadcrumbEyebrow(QVariant::fromValue(nullptr), now), "YOU WERE ON");
    EXPECT_EQ(cards::breadcrumbEyebrow(QVariant(), now), "YOU WERE ON");
    EXPECT_EQ(cards::breadcrumbEyebrow(QVariant(now.seconds + 61), now), QString::fromUtf8("FOCUS · 2 MIN LEFT"));
}

TEST(ResumeCardTexts, OfferTitleAndSubtitleByNote) {
    const QVariant none = QVariant::fromValue(nullptr);
    EXPECT_EQ(cards::offerTitle(none, "Budget"), "Budget");
    EXPECT_EQ(cards::offerSubtitle(none, "Budget", "Sheets", "5 min ago"), "Sheets");
    EXPECT_EQ(cards::offerTitle(QString("fix row 12"), "Budget"), QString::fromUtf8("“fix row 12”"));
    // An empty note is still a note.
    EXPECT_EQ(cards::offerTitle(QString(""), "Budget"), QString::fromUtf8("“”"));
    EXPECT_EQ(cards::offerSubtitle(QString(""), "%2 Budget", "Sheets", "5 min ago"),
              QString::fromUtf8("%2 Budget · 5 min ago"));
    EXPECT_EQ(cards::offerEyebrow("returned"), "LAST TIME");
    EXPECT_EQ(cards::offerEyebrow("afterCall"), "BACK FROM YOUR CALL");
    EXPECT_EQ(cards::offerEyebrow("afterMeeting"), "AFTER YOUR MEETING");
}

TEST(ResumeCardTexts, ParkAndDigestTexts) {
    EXPECT_EQ(cards::parkSubtitle(QVariant::fromValue(nullptr)), QString::fromUtf8("It’ll wait for you"));
    EXPECT_EQ(cards::parkSubtitle(QVariantMap{{"title", "Budget review"}}), "You stay on Budget review");
    EXPECT_EQ(cards::parkedEyebrow("afterFocus"), "PARKED DURING YOUR SESSION");
    EXPECT_EQ(cards::parkedEyebrow("evening"), "PARKED TODAY");
    EXPECT_EQ(cards::parkedOverflow(5), "");
    EXPECT_EQ(cards::parkedOverflow(6), "1 more in the menu bar");
    EXPECT_EQ(cards::parkedOverflow(12), "7 more in the menu bar");
}

TEST(ResumeCardTexts, DayPlanTakesAtMostThree) {
    for (int picked = 0; picked <= 3; ++picked) {
        EXPECT_TRUE(cards::dayRowEnabled(true, picked));
        EXPECT_EQ(cards::dayRowEnabled(false, picked), picked < 3) << picked;
    }
}

TEST(NotchModelDraft, TypedDraftKeepsTheFirst140CharactersAndMarksTheEdit) {
    platform::VirtualClock clock{Date(0)};
    NotchModel model(clock);
    model.setDraft("a suggestion");
    model.setDraftIsSuggestion(true);
    QSignalSpy drafts(&model, &NotchModel::draftChanged);

    // A 200-character paste whose 140th character is an emoji family.
    const QString paste = QString(139, 'x') + family + QString(60, 'y');
    model.setProperty("typedDraft", paste);
    EXPECT_EQ(model.draft(), QString(139, 'x') + family);
    EXPECT_EQ(model.property("typedDraft").toString(), model.draft());
    EXPECT_TRUE(model.userHasEdited());
    EXPECT_FALSE(model.draftIsSuggestion());
    EXPECT_EQ(drafts.size(), 1);

    // Typing at the cap changes nothing, and tells nobody.
    model.setTypedDraft(model.draft() + "z");
    EXPECT_EQ(cards::graphemeCount(model.draft()), 140);
    EXPECT_EQ(drafts.size(), 1);
}

// ---- the cards in the root view --------------------------------------------------------------

ContextInfo budget(std::string title = "Budget review") {
    ContextInfo c;
    c.key = ContextKey("org.example.sheets|" + title);
    c.bundleID = "org.example.sheets";
    c.appName = "Sheets";
    c.title = std::move(title);
    return c;
}

struct Cards : notchtest::RootViewTest {
    Cards() : RootViewTest(Date(800'000'000)) {}

    void SetUp() override {
        RootViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(load(QSize(640, 640)));
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    std::vector<QQuickItem*> all(const QString& name) const {
        std::vector<QQuickItem*> items, named;
        if (card_) collectItems(card_, items);
        for (QQuickItem* i : items)
            if (i->objectName() == name) named.push_back(i);
        return named;
    }
    QQuickItem* one(const QString& name) const {
        const auto items = all(name);
        return items.empty() ? nullptr : items.front();
    }
    std::vector<QQuickItem*> visible(const QString& name) const {
        std::vector<QQuickItem*> shown;
        for (QQuickItem* i : all(name))
            if (i->isVisible()) shown.push_back(i);
        return shown;
    }
    QString texts() const {
        std::vector<QQuickItem*> items;
        if (card_) collectItems(card_, items);
        QStringList out;
        for (QQuickItem* i : items)
            if (i->inherits("QQuickText") && i->isVisible()) out << i->property("text").toString();
        return out.join(" | ");
    }

    // Shows the content and waits for its card to stand still, fully in.
    QQuickItem* show(NotchContent content) {
        model.setContent(std::move(content));
        EXPECT_TRUE(waitUntil([&] {
            card_ = shownCard();
            return card_ && card_->opacity() == 1 && card_->scale() == 1 && card_->height() > 0;
        }));
        settle();
        return card_;
    }
    // Lays the card out and draws it once, as the next frame would, so that positioners have
    // placed new rows before a click aims at them.
    void settle() { (void)window.grabWindow(); }

    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, Qt::LeftButton, {}, notchtest::centreOf(item));
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const NotchAction& a : sent) names.emplace_back(caseName(a));
        return names;
    }

    QQuickItem* card_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Cards, QuestionTypesThroughTheCapAndSendsItsKeys) {
    show(ResumeQuestion{budget(), questionReason::FocusEnd{25}});
    EXPECT_TRUE(texts().contains(QString::fromUtf8("SESSION DONE · 25 MIN"))) << texts().toStdString();
    QQuickItem* field = one("draftField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(one("clickToAnswer")->isVisible());

    // Inactive: a click on the headline or the footer sends nothing; on the row, activateInput.
    click(one("questionHeadline"));
    click(one("questionFooter"));
    EXPECT_TRUE(sent.empty()) << sentNames().size();
    click(field);
    EXPECT_EQ(sentNames(), Names{"activateInput"});
    sent.clear();

    model.setIsInputActive(true);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_FALSE(one("clickToAnswer")->isVisible());
    EXPECT_FALSE(one("activateLayer")->isVisible());

    // A 200-character paste keeps 140 characters, in the field and the draft.
    const QString paste = QString(139, 'p') + family + QString(60, 'q');
    field->setProperty("text", paste);
    QMetaObject::invokeMethod(field, "textEdited");
    EXPECT_EQ(model.draft(), QString(139, 'p') + family);
    EXPECT_EQ(field->property("text").toString(), model.draft());
    EXPECT_TRUE(model.userHasEdited());

    // Typing at the cap is taken back.
    QTest::keyClick(&window, Qt::Key_Z);
    EXPECT_EQ(model.draft(), QString(139, 'p') + family);
    EXPECT_EQ(field->property("text").toString(), model.draft());

    // Blank is an answer: the placeholder goes, Return sends it as it stands.
    model.setDraft("   ");
    settle();
    EXPECT_FALSE(one("draftPlaceholder")->isVisible());
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<action::SubmitNote>(sent[0]).text, "   ");
    sent.clear();

    model.setDraft("");
    settle();
    EXPECT_TRUE(one("draftPlaceholder")->isVisible());
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_EQ(sentNames(), (Names{"submitNote", "dismissQuestion"}));
    EXPECT_EQ(std::get<action::SubmitNote>(sent[0]).text, "");
}

TEST_F(Cards, QuestionCounterShowsPastOneHundredOnlyWhileTyping) {
    show(ResumeQuestion{budget(), questionReason::Leaving{}});
    QQuickItem* counter = one("draftCounter");
    ASSERT_TRUE(counter);
    const struct {
        int length;
        bool active;
        double opacity;
    } cases[] = {{100, true, 0}, {101, true, 1}, {101, false, 0}};
    for (const auto& c : cases) {
        model.setDraft(QString(c.length, 'a'));
        model.setIsInputActive(c.active);
        settle();
        EXPECT_EQ(counter->opacity(), c.opacity) << c.length << " " << c.active;
        EXPECT_EQ(counter->property("text").toString(), QString("%1/140").arg(c.length));
    }
}

TEST_F(Cards, QuestionMeetingSubtitleAndSuggestionMarker) {
    model.setDraft("check the totals");
    model.setDraftIsSuggestion(true);
    const Date start = clock.now() + 600;
    show(ResumeQuestion{budget(), questionReason::Meeting{"Standup", start}});
    const QString time = QLocale().toString(
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(start.unixSeconds())).time(), QLocale::ShortFormat);
    EXPECT_TRUE(texts().contains("Standup at " + time)) << texts().toStdString();
    EXPECT_TRUE(texts().contains("BEFORE YOUR MEETING"));
    EXPECT_TRUE(one("suggestedHint")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return one("suggestionMarker")->opacity() == 1; }));

    // The first keystroke of the user's own ends the suggestion for good.
    model.setIsInputActive(true);
    QQuickItem* field = one("draftField");
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_S);
    EXPECT_FALSE(model.draftIsSuggestion());
    EXPECT_FALSE(one("suggestedHint")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !one("suggestionMarker")->isVisible(); }));
}

TEST_F(Cards, SelectAllTokenRefocusesWithTheWholeDraftSelected) {
    model.setDraft("a suggested note");
    show(ResumeQuestion{budget(), questionReason::Leaving{}});
    model.setIsInputActive(true);
    QQuickItem* field = one("draftField");
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    // Showing the card selected nothing.
    EXPECT_EQ(field->property("selectedText").toString(), "");

    model.setSelectAllToken(model.selectAllToken() + 1);
    // The focus goes at once and comes back on the next turn.
    EXPECT_FALSE(field->hasActiveFocus());
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(field->property("selectedText").toString(), "a suggested note");
    // The first keystroke replaces the selection.
    QTest::keyClick(&window, Qt::Key_X);
    EXPECT_EQ(model.draft(), "x");
}

TEST_F(Cards, OfferButtonsByReasonAndRestore) {
    const struct {
        OfferReason reason;
        bool canRestore;
        const char* eyebrow;
        Names buttons;
    } cases[] = {
        {OfferReason::returned, false, "LAST TIME", {"acknowledge"}},
        {OfferReason::returned, true, "LAST TIME", {"acknowledge", "restoreWorkspace"}},
        {OfferReason::afterCall, true, "BACK FROM YOUR CALL", {"acknowledge", "restoreWorkspace"}},
        {OfferReason::afterCall, false, "BACK FROM YOUR CALL", {"acknowledge", "goBack"}},
        {OfferReason::afterMeeting, false, "AFTER YOUR MEETING", {"acknowledge", "goBack"}},
    };
    for (const auto& c : cases) {
        show(ResumeOffer{budget(), std::nullopt, clock.now() - 300, WorkspaceSnapshot{}, c.canRestore, c.reason});
        EXPECT_TRUE(texts().contains(c.eyebrow)) << texts().toStdString();
        sent.clear();
        for (const char* name : {"action:acknowledge", "action:restoreWorkspace", "action:goBack"})
            for (QQuickItem* button : visible(name)) click(button);
        EXPECT_EQ(sentNames(), c.buttons) << c.eyebrow << " " << c.canRestore;
    }
    // Without a note: the task and its app; with one, the note quoted, the task and the time ago.
    EXPECT_TRUE(texts().contains("Budget review | Sheets")) << texts().toStdString();
    show(ResumeOffer{budget(), "fix row 12", clock.now() + 30, WorkspaceSnapshot{}, false, OfferReason::returned});
    EXPECT_TRUE(texts().contains(QString::fromUtf8("“fix row 12”"))) << texts().toStdString();
}

TEST_F(Cards, BreadcrumbMinutesLeftAndButtons) {
    show(Breadcrumb{budget(), clock.now() - 300, clock.now() + 61, false});
    EXPECT_TRUE(texts().contains(QString::fromUtf8("FOCUS · 2 MIN LEFT"))) << texts().toStdString();
    EXPECT_TRUE(texts().contains(QString::fromUtf8("Sheets · "))) << texts().toStdString();
    EXPECT_TRUE(visible("action:partOfTask").empty());
    for (const char* name : {"action:snooze", "action:goBack"}) click(one(name));
    EXPECT_EQ(sentNames(), (Names{"snooze", "goBack"}));

    sent.clear();
    show(Breadcrumb{budget(), clock.now(), clock.now() - 5, true});
    EXPECT_TRUE(texts().contains(QString::fromUtf8("FOCUS · 1 MIN LEFT"))) << texts().toStdString();
    QQuickItem* link = one("action:partOfTask");
    ASSERT_TRUE(link && link->isVisible());
    EXPECT_EQ(link->property("tip").toString(),
              QString::fromUtf8("%1 won’t count this app or site as time away from this task.")
                  .arg(QGuiApplication::applicationDisplayName()));
    // The link sits at the leading edge, the others at the trailing one.
    EXPECT_LT(link->mapToScene({0, 0}).x(), one("action:snooze")->mapToScene({0, 0}).x() - 100);
    click(link);
    EXPECT_EQ(sentNames(), Names{"partOfTask"});

    show(Breadcrumb{budget(), clock.now(), std::nullopt, false});
    EXPECT_TRUE(texts().contains("YOU WERE ON")) << texts().toStdString();
}

TEST_F(Cards, ParkCardSendsTheDraftAndCancels) {
    show(ParkPrompt{std::nullopt});
    EXPECT_TRUE(texts().contains(QString::fromUtf8("It’ll wait for you"))) << texts().toStdString();
    click(one("draftField"));
    EXPECT_EQ(sentNames(), Names{"activateInput"});
    sent.clear();

    show(ParkPrompt{budget()});
    EXPECT_EQ(one("parkSubtitle")->property("text").toString(), "You stay on Budget review");
    model.setIsInputActive(true);
    ASSERT_TRUE(waitUntil([&] { return one("draftField")->hasActiveFocus(); }));
    for (const char c : std::string("call Ana")) QTest::keyClick(&window, c);
    EXPECT_EQ(model.draft(), "call Ana");
    // The park card does not answer select-all requests.
    model.setSelectAllToken(model.selectAllToken() + 1);
    EXPECT_TRUE(one("draftField")->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_EQ(sentNames(), (Names{"submitPark", "dismissQuestion"}));
    EXPECT_EQ(std::get<action::SubmitPark>(sent[0]).text, "call Ana");
    EXPECT_EQ(model.draft(), "call Ana");  // the card clears nothing
}

TEST_F(Cards, DigestShowsFiveRowsAndCountsTheRest) {
    const auto digest = [](int n) {
        ParkedDigest d{ParkedDigest::Moment::evening, {}};
        for (int i = 0; i < n; ++i) d.items.push_back({Uuid::random(), "thought " + std::to_string(i), i == 0});
        return d;
    };
    const struct {
        int items;
        std::size_t rows;
        QString overflow;
    } cases[] = {{1, 1, ""}, {5, 5, ""}, {6, 5, "1 more in the menu bar"}, {12, 5, "7 more in the menu bar"}};
    for (const auto& c : cases) {
        show(digest(c.items));
        EXPECT_EQ(visible("action:toggleThought").size(), c.rows) << c.items;
        QQuickItem* overflow = one("parkedOverflow");
        EXPECT_EQ(overflow->isVisible(), !c.overflow.isEmpty()) << c.items;
        EXPECT_EQ(overflow->property("text").toString(), c.overflow);
    }
    EXPECT_TRUE(texts().contains("PARKED TODAY"));

    // A done row is struck through and sends its toggle again; "Later" acknowledges.
    const ParkedDigest d = digest(2);
    show(d);
    const auto rows = visible("action:toggleThought");
    ASSERT_EQ(rows.size(), 2u);
    const auto texts = all("thoughtText");
    EXPECT_TRUE(texts[0]->property("font").value<QFont>().strikeOut());
    EXPECT_FALSE(texts[1]->property("font").value<QFont>().strikeOut());
    sent.clear();
    click(rows[0]);
    click(rows[1]);
    click(one("action:acknowledge"));
    ASSERT_EQ(sentNames(), (Names{"toggleThought", "toggleThought", "acknowledge"}));
    EXPECT_EQ(std::get<action::ToggleThought>(sent[0]).id, d.items[0].id);
    EXPECT_EQ(std::get<action::ToggleThought>(sent[1]).id, d.items[1].id);
}

TEST_F(Cards, DayPlanRefusesAFourthPick) {
    const auto plan = [](int picked) {
        DayPlan p;
        for (int i = 0; i < 4; ++i)
            p.items.push_back({"task" + std::to_string(i), "Task " + std::to_string(i), "Sheets",
                               i == 3 ? std::nullopt : std::optional<std::string>("org.example.sheets"), i < picked});
        return p;
    };

    show(plan(0));
    for (QQuickItem* row : all("action:toggleDayTask")) EXPECT_TRUE(row->isEnabled());
    QQuickItem* start = one("action:confirmDay");
    EXPECT_FALSE(start->isEnabled());
    click(start);
    EXPECT_TRUE(sent.empty());
    // The task without an app shows the folder tile.
    EXPECT_EQ(visible("dayPlanFolderTile").size(), 1u);
    EXPECT_EQ(visible("dayPlanAppIcon").size(), 3u);

    show(plan(1));
    EXPECT_TRUE(one("action:confirmDay")->isEnabled());
    // The tick came back from the model: the first row's symbol swaps in, the others stay.
    const auto symbols = all("dayRowSymbol");
    ASSERT_EQ(symbols.size(), 4u);
    EXPECT_LT(symbols[0]->scale(), 1.0);
    EXPECT_DOUBLE_EQ(symbols[1]->scale(), 1.0);

    show(plan(3));
    const auto rows = all("action:toggleDayTask");
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[static_cast<std::size_t>(i)]->isEnabled()) << i;
    EXPECT_FALSE(rows[3]->isEnabled());
    EXPECT_DOUBLE_EQ(rows[3]->opacity(), 0.45);
    sent.clear();
    click(rows[3]);  // the fourth pick is refused on screen
    click(rows[0]);  // a picked one can always be unpicked
    click(one("action:confirmDay"));
    click(one("action:acknowledge"));
    ASSERT_EQ(sentNames(), (Names{"toggleDayTask", "confirmDay", "acknowledge"}));
    EXPECT_EQ(std::get<action::ToggleDayTask>(sent[0]).id, "task0");

    // The model's answer, one unpicked: every row comes back.
    show(plan(2));
    for (QQuickItem* row : all("action:toggleDayTask")) EXPECT_TRUE(row->isEnabled());
}

TEST_F(Cards, GentleSuggestionAnswers) {
    show(GentleSuggestion{});
    EXPECT_TRUE(texts().contains("FEWER REMINDERS?")) << texts().toStdString();
    EXPECT_LE(one("gentleExplanation")->property("lineCount").toInt(), 2);
    click(one("action:acknowledge"));
    click(one("action:acceptGentle"));
    EXPECT_EQ(sentNames(), (Names{"acknowledge", "acceptGentle"}));
}

} // namespace
