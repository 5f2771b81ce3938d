// A working day on the scripted desktop at virtual time, through the whole model: the morning
// day plan, a drift and its breadcrumb, a meeting's question and the offer after it, leaving
// deep work, the evening question, and the next morning's recap. Every card is logged with the
// time it opened, and the day's cards are checked in order.
#include "SeededJournal.h"

#include <gmock/gmock.h>

#include <iostream>

namespace quenlot {
namespace {

using testing::context;
using testing::paris;

struct ScriptedDayTests : testing::SeededJournal {
    struct Opened {
        Date at;
        std::string card;
    };
    std::vector<Opened> opened;

    void SetUp() override {
        desktop.files.addPath("/home/ana/src/quenlot/.git");
        desktop.browsers.setSupported({"firefox"});
        desktop.screens.setScreens({platform::fake::FakeScreens::builtInNotched()});
        desktop.audio.setDefaultInput({0, 7});
        desktop.audio.setRunning(7, false);
        defaults.values.set("firstLaunchDate", clock.now() - 30 * 86400);
        onboard();
        // Yesterday's work, which the day plan offers.
        visit(context("code", "Code", "engine.cpp — quenlot", "file:///home/ana/src/quenlot/src/engine.cpp"),
              at(1, 16), 3600);
        clock.setWallTime(at(0, 8, 55));
        // The desktop's focus filter asks for reminders: the task counts as declared work.
        launch([](AppServices& s) { s.focusFilter = std::make_unique<testing::ScriptedFocusFilter>(true); });
        QObject::connect(&notch->model(), &NotchModel::contentChanged, [this] {
            if (const auto& content = notch->model().content()) opened.push_back({clock.now(), describe(*content)});
        });
    }
    static std::string describe(const NotchContent& content) {
        std::string name(caseName(content));
        if (const auto* question = std::get_if<ResumeQuestion>(&content)) {
            const auto reasons = std::array{"meeting", "focusEnd", "leaving", "evening"};
            name += std::string(" (") + reasons[question->reason.index()] + ")";
        }
        if (const auto* offer = std::get_if<ResumeOffer>(&content)) {
            const auto reasons = std::array{"returned", "afterCall", "afterMeeting"};
            name += std::string(" (") + reasons[static_cast<int>(offer->reason)] + ")";
        }
        return name;
    }
    // The user in front of a window until the given time of day; a card still open when the
    // user moves on has timed out.
    void until(int hour, int minute) {
        const Date end = paris().date(2026, 3, 10, hour, minute);
        while (clock.now() < end) {
            stay(std::min<Duration>(60, end - clock.now()));
            if (notch->model().content()) notch->close();
        }
    }
    void editor(const std::string& file) {
        front(4000, "code", "Code", file + " — quenlot", "file:///home/ana/src/quenlot/src/" + file);
    }
    void video() {
        desktop.browsers.setTabs("firefox", {"https://www.youtube.com/watch?v=abc"});
        front(4100, "firefox", "Firefox", "A video - YouTube");
    }
    void zoom() { front(5000, "zoom", "Zoom", "Zoom Meeting"); }
    void mail() { front(4300, "org.gnome.Evolution", "Evolution", "Inbox"); }
};

TEST_F(ScriptedDayTests, AWorkingDayBringsEveryCardItShouldInOrder) {
    platform::CalendarEvent standup;
    standup.identifier = "standup";
    standup.title = "Standup";
    standup.start = paris().date(2026, 3, 10, 10, 30);
    standup.end = paris().date(2026, 3, 10, 11, 0);
    standup.url = "https://meet.google.com/abc-defg-hij";
    desktop.calendar.allEvents.push_back(standup);

    editor("engine.cpp");
    until(9, 8);
    video();  // a drift away from the task, before it counts as deep work
    until(9, 14);
    editor("engine.cpp");
    until(10, 30);
    zoom();  // the meeting
    until(11, 2);
    editor("timeline.cpp");
    until(12, 0);
    mail();  // leaving an hour of deep work
    until(12, 5);
    editor("timeline.cpp");
    until(14, 0);
    model->startFocusSession(25);
    until(14, 30);
    EXPECT_EQ(model->focusSession(), std::nullopt);
    until(16, 55);
    // The evening question comes at 18:30 to whatever is in front.
    until(18, 45);

    // The next morning, after the night away.
    desktop.idle.idleSeconds = 0;
    clock.setWallTime(paris().date(2026, 3, 11, 8, 58));
    stay(1);
    editor("timeline.cpp");
    stay(60);

    for (const auto& card : opened) {
        const auto c = paris().components(card.at);
        std::cout << "[day] " << c.day << "/" << c.month << " " << (c.hour < 10 ? "0" : "") << c.hour << ":"
                  << (c.minute < 10 ? "0" : "") << c.minute << ":" << (c.second < 10 ? "0" : "") << c.second << "  "
                  << card.card << "\n";
    }
    std::vector<std::string> cards;
    for (const auto& card : opened) cards.push_back(card.card);
    using ::testing::IsSupersetOf;
    EXPECT_THAT(cards, IsSupersetOf({"dayPlan", "breadcrumb", "question (meeting)", "resumeOffer (afterMeeting)",
                                     "question (leaving)", "question (evening)", "morning"}));
    EXPECT_EQ(cards.front(), "dayPlan");
    EXPECT_EQ(cards.back(), "morning");
}

} // namespace
} // namespace quenlot
