// Calls and meetings on the virtual clock: which calls lead to an offer, when a meeting's
// question and its offer come, an offer held during a call, and captures that land only in
// the interruption they were started for.
#include "SeededJournal.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::context;
using testing::paris;

constexpr std::int32_t editorPid = 4000;
constexpr std::int32_t zoomPid = 5000;
constexpr platform::AudioDevice microphone = 7;

struct InterruptionTests : testing::SeededJournal {
    void SetUp() override {
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        desktop.audio.setDefaultInput({0, microphone});
        desktop.audio.setRunning(microphone, false);
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
        defaults.values.set("dayPlanEnabled", false);
    }
    void editor() { front(editorPid, "code", "Code", "engine.cpp — quenlot"); }
    void zoom() { front(zoomPid, "zoom", "Zoom", "Zoom Meeting"); }
    ContextKey editorKey() const { return context("code", "Code", "engine.cpp — quenlot").key; }

    // A meeting with a video link, so the calendar counts it.
    void meeting(std::string id, std::string title, Date start, Date end) {
        platform::CalendarEvent e;
        e.identifier = std::move(id);
        e.title = std::move(title);
        e.start = start;
        e.end = end;
        e.url = "https://meet.google.com/abc-defg-hij";
        desktop.calendar.allEvents.push_back(std::move(e));
    }
    // Ticks on until a card of that kind shows; the time it showed.
    std::optional<Date> untilShown(std::string_view kind, Duration limit) {
        const auto before = notch->shown.size();
        for (Duration waited = 0; waited < limit; waited += 1) {
            stay(1);
            for (auto i = before; i < notch->shown.size(); ++i) {
                if (caseName(notch->shown[i].content) == kind) return clock.now();
            }
        }
        return std::nullopt;
    }
};

TEST_F(InterruptionTests, OnlyACallOfTwoMinutesOrMoreAwayFromTheCallApplicationLeadsToAnOffer) {
    struct Case {
        std::string name;
        Duration length;
        bool startInCallApp;
        bool offerRestore;
        bool offered;
        bool canRestore;
    };
    const std::vector<Case> cases{
        {"119 s", 119, false, true, false, false},
        {"120 s", 120, false, true, true, true},
        {"120 s, restore off", 120, false, false, true, false},
        {"begun in the call application", 600, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        notch = nullptr;
        launch();
        model->settings()->setOfferRestore(c.offerRestore);
        editor();
        if (c.startInCallApp) zoom();
        const Date start = clock.now();
        model->handleCall(CallDetector::Began{start});
        scheduler.runUntilIdle();
        EXPECT_EQ(model->interruption().has_value(), !c.startInCallApp);
        if (model->interruption()) {
            EXPECT_TRUE(std::holds_alternative<Interruption::Call>(model->interruption()->reason));
            ASSERT_TRUE(model->interruption()->snapshot.has_value());  // captured meanwhile
        }
        zoom();
        stay(c.length);
        model->handleCall(CallDetector::Ended{start, start + c.length});
        scheduler.runUntilIdle();
        EXPECT_EQ(model->interruption(), std::nullopt);
        const auto* offer = lastShown<ResumeOffer>();
        ASSERT_EQ(offer != nullptr, c.offered);
        if (!offer) continue;
        EXPECT_EQ(offer->reason, OfferReason::afterCall);
        EXPECT_EQ(offer->context.key, editorKey());
        EXPECT_EQ(offer->note, std::nullopt);
        EXPECT_EQ(offer->canRestore, c.canRestore);
        EXPECT_FALSE(offer->snapshot.windows.empty());
        EXPECT_EQ(notch->shown.back().countdown, 15);
    }
}

TEST_F(InterruptionTests, BackInTheInterruptedTaskNoOfferShowsAndTheInterruptionIsGone) {
    launch();
    editor();
    const Date start = clock.now();
    model->handleCall(CallDetector::Began{start});
    stay(300);
    model->handleCall(CallDetector::Ended{start, start + 300});
    scheduler.runUntilIdle();
    EXPECT_EQ(model->interruption(), std::nullopt);
    EXPECT_EQ(lastShown<ResumeOffer>(), nullptr);
}

TEST_F(InterruptionTests, AMeetingIsAskedAboutBeforeItAndOfferedAMinuteAfterItWithItsNote) {
    launch();
    editor();
    const Date start = paris().date(2026, 3, 10, 9, 10);
    const Date end = paris().date(2026, 3, 10, 9, 40);
    meeting("standup", "Standup", start, end);

    const auto asked = untilShown("question", 600);
    ASSERT_TRUE(asked.has_value());
    EXPECT_LE(start - *asked, 150);
    EXPECT_GE(start - *asked, 45);
    const auto& question = std::get<ResumeQuestion>(notch->shown.back().content);
    EXPECT_EQ(question.context.key, editorKey());
    EXPECT_EQ(question.reason, QuestionReason(questionReason::Meeting{"Standup", start}));
    ASSERT_TRUE(model->interruption().has_value());
    EXPECT_EQ(std::get<Interruption::Meeting>(model->interruption()->reason).end, end);
    EXPECT_TRUE(model->pendingSnapshots().contains(editorKey()));
    // The note the user left at the question.
    notch->close();
    note(context("code", "Code", "engine.cpp — quenlot"), "Halfway through the parser", *asked,
         oneWindow(*asked), ResumeRecord::Kind::meeting);

    stay(start - clock.now());
    zoom();
    const auto offered = untilShown("resumeOffer", 3600);
    ASSERT_TRUE(offered.has_value());
    EXPECT_GE(*offered, end + 60);
    EXPECT_LT(*offered, end + 80);
    const auto& offer = std::get<ResumeOffer>(notch->shown.back().content);
    EXPECT_EQ(offer.reason, OfferReason::afterMeeting);
    EXPECT_EQ(offer.note, "Halfway through the parser");
    EXPECT_EQ(offer.writtenAt, *asked);
    EXPECT_TRUE(offer.canRestore);
    EXPECT_EQ(model->interruption(), std::nullopt);
    // Handed back: not offered again on the return to the task.
    EXPECT_EQ(store->latestOpenResume(editorKey()), std::nullopt);
    EXPECT_FALSE(model->engine().resume.unreturnedNotes.contains(editorKey()));
}

TEST_F(InterruptionTests, TheOfferAfterAMeetingWaitsWhileACallRunsAndTheCallsEndTakesIt) {
    launch();
    editor();
    const Date start = paris().date(2026, 3, 10, 9, 10);
    const Date end = paris().date(2026, 3, 10, 9, 40);
    meeting("standup", "Standup", start, end);
    ASSERT_TRUE(untilShown("question", 600).has_value());
    notch->close();

    stay(start - clock.now());
    zoom();
    desktop.audio.setRunning(microphone, true);
    stay(end + 5 * 60 - clock.now());  // the call outlasts the meeting by five minutes
    EXPECT_EQ(lastShown<ResumeOffer>(), nullptr);
    ASSERT_TRUE(model->interruption().has_value());

    desktop.audio.setRunning(microphone, false);
    const auto offered = untilShown("resumeOffer", 60);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(*offered, end + 5 * 60 + 20);  // the call detector's end delay
    EXPECT_EQ(std::get<ResumeOffer>(notch->shown.back().content).reason, OfferReason::afterCall);
}

TEST_F(InterruptionTests, MeetingsOutsideTheWindowOrFindingTheNotchBusyAreNotAsked) {
    launch();
    editor();
    const Date now = clock.now();
    meeting("soon", "Too soon", now + 30, now + 600);
    meeting("later", "Not yet", now + 180, now + 900);
    model->handleMeetings(now);
    EXPECT_TRUE(notch->shown.empty());
    EXPECT_TRUE(model->promptedMeetings().empty());

    // Two meetings in the window: one per check, in the calendar's order; the second finds the
    // first one's question on screen and is dropped for good.
    desktop.calendar.allEvents.clear();
    meeting("first", "First", now + 60, now + 600);
    meeting("second", "Second", now + 100, now + 600);
    model->handleMeetings(now);
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shownCases(), std::vector<std::string>{"question"});
    EXPECT_THAT(model->promptedMeetings(), ElementsAre(StartsWith("first@")));
    stay(20);
    model->handleMeetings(clock.now());
    scheduler.runUntilIdle();
    EXPECT_THAT(model->promptedMeetings(), ElementsAre(StartsWith("first@"), StartsWith("second@")));
    EXPECT_EQ(notch->shown.size(), 1u);
    notch->close();
    model->handleMeetings(clock.now());
    scheduler.runUntilIdle();
    EXPECT_EQ(notch->shown.size(), 1u);
}

TEST_F(InterruptionTests, TwoMeetingsBackToBackKeepTheirCapturesApart) {
    // The first capture visits three applications, the second only one, so the first ends last.
    front(4100, "org.gnome.Terminal", "Terminal", "ana@desk: ~");
    front(4200, "org.inkscape.Inkscape", "Inkscape", "logo.svg");
    launch();
    editor();
    const Date now = clock.now();
    meeting("first", "First", now + 60, now + 600);
    meeting("second", "Second", now + 100, now + 900);

    model->handleMeetings(now);
    ASSERT_TRUE(model->interruption().has_value());
    const auto firstToken = model->interruption()->token;
    // Before the first capture ends: two applications quit and the editor's window changes.
    desktop.workspace.terminate(4100);
    desktop.workspace.terminate(4200);
    desktop.windows.update(static_cast<platform::WindowHandle>(editorPid * 10),
                           [](platform::fake::FakeWindow& w) { w.title = "parser.cpp — quenlot"; });
    model->handleMeetings(now + 1);
    ASSERT_TRUE(model->interruption().has_value());
    EXPECT_NE(model->interruption()->token, firstToken);
    scheduler.runUntilIdle();

    // The second meeting's interruption holds the second meeting's workspace.
    ASSERT_TRUE(model->interruption().has_value());
    const auto& snapshot = model->interruption()->snapshot;
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->windows.size(), 1u);
    EXPECT_EQ(snapshot->windows[0].title, "parser.cpp — quenlot");
    EXPECT_EQ(std::get<Interruption::Meeting>(model->interruption()->reason).end, now + 900);
}

// Erase All Data between a capture that has landed and its use: the note saved afterwards for
// the task left before, and the offer at the end of a call or a meeting running across the
// erase, carry nothing of the erased workspace.
TEST_F(InterruptionTests, AWorkspaceCapturedBeforeAnEraseIsNotUsedAfterIt) {
    launch();
    editor();
    const auto task = context("code", "Code", "engine.cpp — quenlot");

    // A task left: its workspace waits for the note.
    const Date leftAt = clock.now();
    model->apply({decision::TakeSnapshot{task, leftAt}});
    scheduler.runUntilIdle();
    ASSERT_TRUE(model->pendingSnapshots().contains(editorKey()));
    stay(60);
    model->eraseAllData();
    stay(60);
    model->askWhereWereYou(task, {}, true, questionReason::Leaving{});
    scheduler.runUntilIdle();
    model->answerQuestion("Halfway through the parser");
    const auto record = store->latestResume(editorKey());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note, "Halfway through the parser");
    EXPECT_TRUE(record->snapshot().windows.empty());
    EXPECT_EQ(record->leftAt, clock.now()) << "not the time the task was left before the erase";
    store->eraseAll();
    notch->close();

    struct Case {
        const char* name;
        std::function<void(InterruptionTests&)> begin;  // the interruption, its capture landed
        std::function<void(InterruptionTests&)> end;
    };
    const std::vector<Case> cases{
        {"a call",
         [](InterruptionTests& t) { t.model->handleCall(CallDetector::Began{t.clock.now()}); },
         [](InterruptionTests& t) {
             const Date start = t.clock.now() - 300;
             t.model->handleCall(CallDetector::Ended{start, t.clock.now()});
         }},
        {"a meeting",
         [](InterruptionTests& t) {
             t.meeting("standup", "Standup", t.clock.now() + 90, t.clock.now() + 300);
             t.model->handleMeetings(t.clock.now());
             t.scheduler.runUntilIdle();
             ASSERT_NE(t.lastShown<ResumeQuestion>(), nullptr);
             t.notch->close();  // left unanswered
         },
         [](InterruptionTests& t) { t.model->handleMeetings(t.clock.now() + 3600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor();
        c.begin(*this);
        scheduler.runUntilIdle();
        ASSERT_TRUE(model->interruption().has_value());
        ASSERT_TRUE(model->interruption()->snapshot.has_value()) << "captured before the erase";
        zoom();
        model->eraseAllData();
        stay(300);
        c.end(*this);
        scheduler.runUntilIdle();
        const auto* offer = lastShown<ResumeOffer>();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->context.key, editorKey());
        EXPECT_TRUE(offer->snapshot.windows.empty());
        EXPECT_FALSE(offer->canRestore);
        notch->close();
    }
}

} // namespace
} // namespace quenlot
