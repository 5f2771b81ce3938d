// The notch as the QML views read it: every payload as JavaScript values, every action sendable
// by name, the card shown while closing, the surface's measures and the curve of each change,
// and the countdown bar's rules.
#include "notch/NotchQmlValues.h"
#include "notch/NotchViewModel.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quenlot;

namespace {

ContextInfo editorTask() {
    ContextInfo c;
    c.key = ContextKey("org.example.editor|report.txt");
    c.bundleID = "org.example.editor";
    c.appName = "Editor";
    c.title = "report.txt";
    return c;
}

// One default value of every action case.
template <std::size_t... I>
std::vector<NotchAction> everyAction(std::index_sequence<I...>) {
    return {NotchAction(std::in_place_index<I>)...};
}

struct ViewModel : testing::Test {
    platform::VirtualClock clock{Date(10'000)};
    NotchModel model{clock};
    NotchViewModel view;
    std::vector<NotchAction> sent;

    void SetUp() override {
        model.onAction = [this](const NotchAction& a) { sent.push_back(a); };
        view.setModel(&model);
    }
};

TEST_F(ViewModel, SendsEveryActionByNameWithItsArgument) {
    const QString uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    for (const NotchAction& action : everyAction(std::make_index_sequence<std::variant_size_v<NotchAction>>())) {
        const QString name = QString::fromUtf8(caseName(action).data());
        sent.clear();
        const QVariant argument = name == "toggleThought" ? QVariant(uuid) : QVariant("arg");
        ASSERT_TRUE(view.send(name, argument)) << name.toStdString();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(caseName(sent[0]), caseName(action));
    }
    // The argument arrives where each action carries it.
    view.send("switchTo", "org.example.editor|report.txt");
    EXPECT_EQ(std::get<action::SwitchTo>(sent.back()).key.rawValue(), "org.example.editor|report.txt");
    view.send("toggleThought", uuid.toLower());
    EXPECT_EQ(std::get<action::ToggleThought>(sent.back()).id.string(), uuid.toStdString());
    view.send("submitNote", "<b>x</b>");
    EXPECT_EQ(std::get<action::SubmitNote>(sent.back()).text, "<b>x</b>");
}

TEST_F(ViewModel, RefusesUnknownNamesAndBadArguments) {
    const std::pair<const char*, QVariant> bad[] = {
        {"launchMissiles", QVariant()}, {"switchTo", QVariant()},       {"submitNote", QVariant(3)},
        {"toggleThought", "not-a-uuid"}, {"toggleDayTask", QVariant()}, {"", QVariant()},
    };
    for (const auto& [name, argument] : bad) EXPECT_FALSE(view.send(name, argument)) << name;
    EXPECT_TRUE(sent.empty());
}

TEST_F(ViewModel, PayloadsAsJavaScriptValues) {
    Breadcrumb b{editorTask(), Date(500), std::nullopt, true};
    model.setContent(NotchContent(b));
    EXPECT_EQ(view.contentCase(), "breadcrumb");
    QVariantMap p = view.content();
    EXPECT_EQ(p["anchor"].toMap()["title"], "report.txt");
    EXPECT_EQ(p["anchor"].toMap()["key"], "org.example.editor|report.txt");
    EXPECT_EQ(p["anchor"].toMap()["windowTitle"].typeId(), QMetaType::Nullptr);
    EXPECT_EQ(p["leftAt"], 500.0);
    EXPECT_EQ(p["focusEnd"].typeId(), QMetaType::Nullptr);
    EXPECT_EQ(p["canLink"], true);

    TaskSwitcher s;
    s.recent = {SwitcherTask{editorTask(), "the intro", Date(42), 600, true}};
    s.projects = {SwitcherProject{"Quarterly", "quarterly", editorTask(), std::nullopt, 0, false}};
    s.focus = FocusStatus{Date(1), Date(2), false};
    s.focusMinutes = 25;
    model.setContent(NotchContent(s));
    p = view.content();
    const QVariantList recent = p["recent"].toList();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0].toMap()["id"], "org.example.editor|report.txt");
    EXPECT_EQ(recent[0].toMap()["note"], "the intro");
    EXPECT_EQ(recent[0].toMap()["lastSeen"], 42.0);
    EXPECT_EQ(p["projects"].toList()[0].toMap()["key"], "quarterly");
    EXPECT_EQ(p["focus"].toMap()["end"], 2.0);
    EXPECT_EQ(p["current"].typeId(), QMetaType::Nullptr);
    EXPECT_EQ(p["focusMinutes"], 25);

    model.setContent(NotchContent(ResumeQuestion{editorTask(), questionReason::FocusEnd{50}}));
    EXPECT_EQ(view.content()["reason"].toMap()["kind"], "focusEnd");
    EXPECT_EQ(view.content()["reason"].toMap()["minutes"], 50);

    const Uuid id = Uuid::random();
    model.setContent(NotchContent(ParkedDigest{ParkedDigest::Moment::evening, {{id, "call the bank", true}}}));
    EXPECT_EQ(view.content()["moment"], "evening");
    EXPECT_EQ(view.content()["items"].toList()[0].toMap()["id"], QString::fromStdString(id.string()));

    model.setContent(NotchContent(GentleSuggestion{}));
    EXPECT_EQ(view.contentCase(), "gentleSuggestion");

    model.setCompact(CompactActivity(compactActivity::Meeting{"Standup", Date(10'000 + 600)}));
    EXPECT_EQ(view.compactKind(), "meeting");
    EXPECT_EQ(view.compact()["title"], "Standup");
    EXPECT_EQ(view.ring().toMap()["minutes"], 10);
}

TEST_F(ViewModel, ShowsTheLastCardWhileClosing) {
    model.setContent(NotchContent(NotchToast{"checkmark.circle", "Saved", std::nullopt}));
    model.setContent(std::nullopt);
    EXPECT_FALSE(view.isExpanded());
    EXPECT_EQ(view.contentCase(), "");
    EXPECT_EQ(view.shownCase(), "toast");
    EXPECT_EQ(view.shown()["title"], "Saved");
    model.setLastContent(std::nullopt);
    EXPECT_EQ(view.shownCase(), "");
}

TEST_F(ViewModel, CurveFollowsTheChangeAndReduceMotion) {
    const NotchContent toast = NotchToast{"checkmark.circle", "Saved", std::nullopt};
    model.setContent(toast);
    EXPECT_EQ(view.motion(), (metrics::Motion{true, 0.5, 0.8}));
    const int opening = view.duration();
    model.setContent(NotchContent(NotchToast{"checkmark.circle", "Saved again", std::nullopt}));
    EXPECT_EQ(view.motion(), (metrics::Motion{true, 0.25, 1.0}));
    EXPECT_LT(view.duration(), opening);
    model.setContent(NotchContent(GentleSuggestion{}));
    EXPECT_EQ(view.motion(), (metrics::Motion{true, 0.4, 1.0}));
    model.setCompact(CompactActivity(compactActivity::Drift{"x"}));
    EXPECT_EQ(view.motion(), (metrics::Motion{true, 0.5, 0.8}));

    view.setReduceMotion(true);
    model.setContent(std::nullopt);
    EXPECT_EQ(view.duration(), 200);
    EXPECT_EQ(view.easing().type(), QEasingCurve::OutCubic);
    model.setCompact(std::nullopt);
    EXPECT_EQ(view.duration(), 200);
}

TEST_F(ViewModel, CountdownBarHiddenWhileTypingAndFrozenWhilePaused) {
    EXPECT_FALSE(view.showsCountdownBar());
    model.setCountdown(Countdown::starting(10, clock.now()));
    EXPECT_TRUE(view.showsCountdownBar());
    clock.advance(2.5);
    EXPECT_DOUBLE_EQ(view.countdownFraction(), 0.75);
    model.pauseCountdown(clock.now());
    clock.advance(100);
    EXPECT_DOUBLE_EQ(view.countdownFraction(), 0.75);
    EXPECT_TRUE(view.countdownPaused());
    model.setIsInputActive(true);
    EXPECT_FALSE(view.showsCountdownBar());
    model.setIsInputActive(false);
    EXPECT_TRUE(view.showsCountdownBar());
    model.setCountdown(Countdown::starting(0, clock.now()));
    EXPECT_EQ(view.countdownFraction(), 0);
}

TEST_F(ViewModel, WritesHoverAndFrameBack) {
    int frames = 0;
    model.onSurfaceFrame = [&] { ++frames; };
    view.setHovering(true);
    EXPECT_TRUE(model.isHovering());
    view.reportSurfaceFrame(QRectF(1, 2, 3, 4));
    view.reportSurfaceFrame(QRectF(1, 2, 3, 4));
    EXPECT_EQ(model.surfaceFrame(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(frames, 1);
}

} // namespace
