#include "MonitorTesting.h"

#include "sensing/CalendarMonitor.h"

#include "platform/fake/FakeDesktop.h"

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using platform::CalendarAttendee;
using platform::CalendarAuthorization;
using platform::CalendarEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const Date nine = Date::fromUnix(1'700'000'000);

CalendarEvent event(std::string id, Date start, Duration length = 1800) {
    CalendarEvent e;
    e.identifier = std::move(id);
    e.title = "Sync";
    e.start = start;
    e.end = start + length;
    e.attendees = {{.isCurrentUser = true}, {}};
    return e;
}

std::vector<std::string> ids(const std::vector<CalendarMonitor::Meeting>& meetings) {
    std::vector<std::string> out;
    for (const auto& m : meetings) out.push_back(m.id);
    return out;
}

TEST(CalendarMonitor, WithoutFullAccessThereAreNoMeetingsAndTheStoreIsNotAsked) {
    for (auto status : {CalendarAuthorization::notDetermined, CalendarAuthorization::restricted,
                        CalendarAuthorization::denied, CalendarAuthorization::writeOnly}) {
        platform::fake::FakeCalendarStore store;
        store.status = status;
        store.allEvents = {event("A", nine)};
        CalendarMonitor monitor(store);
        EXPECT_THAT(monitor.meetings(nine - 3600, nine + 3600), IsEmpty());
        EXPECT_EQ(store.queries, 0);
    }
}

TEST(CalendarMonitor, ListsTheEventsThatStartInTheRangeBothEndsIncluded) {
    platform::fake::FakeCalendarStore store;
    const Date from = nine, to = nine + 3600;
    store.allEvents = {event("running", from - 60), event("atFrom", from), event("inside", from + 1200),
                       event("atTo", to), event("after", to + 0.001)};
    CalendarMonitor monitor(store);
    EXPECT_THAT(ids(monitor.meetings(from, to)),
                ElementsAre("atFrom@1700000000.0", "inside@1700001200.0", "atTo@1700003600.0"));
}

TEST(CalendarMonitor, HandsTheEventsFactsToTheMeetingRule) {
    struct Case {
        std::string name;
        std::function<void(CalendarEvent&)> edit;
        bool isMeeting;
    };
    const std::vector<Case> cases{
        {"one attendee besides the user", [](auto&) {}, true},
        {"all-day", [](auto& e) { e.isAllDay = true; }, false},
        {"cancelled", [](auto& e) { e.isCancelled = true; }, false},
        {"declined by the user", [](auto& e) { e.attendees[0].declined = true; }, false},
        {"declined by someone else", [](auto& e) { e.attendees[1].declined = true; }, true},
        {"the user's first entry decides",
         [](auto& e) { e.attendees = {{true, false}, {true, true}, {false, false}}; }, true},
        {"only the user", [](auto& e) { e.attendees = {{.isCurrentUser = true}}; }, false},
        {"nobody", [](auto& e) { e.attendees.clear(); }, false},
        {"nobody, but a call link",
         [](auto& e) {
             e.attendees.clear();
             e.url = "https://meet.google.com/abc-defg-hij";
         },
         true},
        {"only the user, a call host in the notes in mixed case",
         [](auto& e) {
             e.attendees = {{.isCurrentUser = true}};
             e.location = "Room 4";
             e.notes = "Dial in: Zoom.US/j/123";
         },
         true},
        {"cancelled with a call link",
         [](auto& e) {
             e.isCancelled = true;
             e.url = "https://zoom.us/j/1";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fake::FakeCalendarStore store;
        auto e = event("E", nine);
        c.edit(e);
        store.allEvents = {e};
        CalendarMonitor monitor(store);
        EXPECT_EQ(monitor.meetings(nine, nine).size(), c.isMeeting ? 1u : 0u);
    }
}

TEST(CalendarMonitor, BuildsMeetingsWhoseIdsTellOccurrencesApart) {
    platform::fake::FakeCalendarStore store;
    auto untitled = event("", nine + 0.25, 600);
    untitled.title.reset();
    store.allEvents = {event("weekly", nine), event("weekly", nine + 7 * 86400), untitled};
    CalendarMonitor monitor(store);
    const auto meetings = monitor.meetings(nine, nine + 8 * 86400);
    ASSERT_EQ(meetings.size(), 3u);
    EXPECT_EQ(meetings[0], (CalendarMonitor::Meeting{"weekly@1700000000.0", "Sync", nine, nine + 1800}));
    EXPECT_EQ(meetings[1].id, "weekly@1700604800.0");
    EXPECT_EQ(meetings[2], (CalendarMonitor::Meeting{"@1700000000.25", "", nine + 0.25, nine + 600.25}));
}

TEST(CalendarMonitor, SecondsAreWrittenAsTheShortestDecimalThatReadsBack) {
    const std::vector<std::pair<double, std::string>> cases{
        {1'700'000'000, "1700000000.0"}, {1'700'000'000.5, "1700000000.5"}, {0, "0.0"},
        {-1.5, "-1.5"},  {0.1 + 0.2, "0.30000000000000004"}, {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {1e16, "1e+16"}, {123456789012345.0, "123456789012345.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CalendarMonitor::secondsText(value), text) << value;
}

TEST(CalendarMonitor, ARequestRefreshesTheStatusAndAGrantResetsTheStore) {
    struct Case {
        CalendarAuthorization before, after;
        int statusSignals, resets;
    };
    const std::vector<Case> cases{
        {CalendarAuthorization::notDetermined, CalendarAuthorization::fullAccess, 1, 1},
        {CalendarAuthorization::fullAccess, CalendarAuthorization::fullAccess, 0, 1},
        {CalendarAuthorization::notDetermined, CalendarAuthorization::denied, 1, 0},
        {CalendarAuthorization::denied, CalendarAuthorization::denied, 0, 0},
    };
    for (const auto& c : cases) {
        platform::fake::FakeCalendarStore store;
        store.status = c.before;
        store.statusAfterRequest = c.after;
        CalendarMonitor monitor(store);
        int notified = 0;
        QObject counting;  // ends the connection before `notified` goes, and the monitor after it
        QObject::connect(&monitor, &CalendarMonitor::statusChanged, &counting, [&] { ++notified; });
        bool done = false;
        platform::detach([](CalendarMonitor& m, bool& done) -> platform::Task<> {
            co_await m.requestAccess();
            done = true;
        }(monitor, done));
        ASSERT_TRUE(done);
        EXPECT_EQ(monitor.status(), c.after);
        EXPECT_EQ(notified, c.statusSignals);
        EXPECT_EQ(store.resets, c.resets);
    }
}

} // namespace
} // namespace quenlot
