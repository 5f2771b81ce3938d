#include "platform/linux/IcsCalendarStore.h"

#include "platform/testing/Wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const fs::path fixtures = QUENLOT_CALENDAR_FIXTURES;

quenlot::Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return quenlot::Date::fromUnix(static_cast<double>(timegm(&t)));
}

std::string utcText(quenlot::Date d) {
    const auto seconds = static_cast<std::time_t>(d.unixSeconds());
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d %H:%M", &t);
    return text;
}

// "UID start–end title", in UTC, for compact expectations.
std::vector<std::string> rows(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.identifier + " " + utcText(e.start) + "–" + utcText(e.end).substr(6) + " " + e.title.value_or("∅"));
    return out;
}

struct IcsCalendarStoreTests : ::testing::Test {
    QTemporaryDir home;
    fs::path folder = fs::path(home.path().toStdString()) / "data" / "com.quenlot.app" / "calendars";
    VirtualClock clock{quenlot::Date(), quenlot::Calendar("Europe/Berlin", "de_DE")};
    MemoryUserDefaults defaults;
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    std::optional<std::string> environmentAddress;
    double queryWait = 60;
    std::size_t budget = IcsCalendarStore::defaultQueryStepBudget;
    std::function<void()> expansionBegins;

    IcsCalendarStore makeStore() {
        // A generous wait: a loaded machine must not turn a query into one answered late.
        return IcsCalendarStore({folder, &clock, &defaults, environmentAddress,
                                 budget, queryWait, expansionBegins},
                                Logger("test", "Calendar", LogConfiguration{LogLevel::debug, false, sink}));
    }
    void install(std::initializer_list<std::string> names) {
        fs::create_directories(folder);
        for (const auto& name : names) fs::copy_file(fixtures / name, folder / name);
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& e : sink->entries()) lines.push_back(e.message);
        return lines;
    }
};

bool requestAccess(IcsCalendarStore& store) {
    std::optional<bool> granted;
    detach([](IcsCalendarStore& s, std::optional<bool>& out) -> Task<> { out = co_await s.requestFullAccess(); }(
        store, granted));
    return granted.value();
}

TEST_F(IcsCalendarStoreTests, TheFolderIsTheGrant) {
    auto store = makeStore();
    EXPECT_EQ(store.authorization(), CalendarAuthorization::notDetermined);
    EXPECT_THAT(store.events(utc(2025, 1, 1), utc(2026, 1, 1)), IsEmpty());

    EXPECT_TRUE(requestAccess(store));
    EXPECT_EQ(store.authorization(), CalendarAuthorization::fullAccess);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(requestAccess(store)) << "asking again keeps the grant";

    // Something that cannot be listed where the folder should be: denied, and it stays so.
    fs::remove(folder);
    std::ofstream(folder) << "not a folder";
    EXPECT_EQ(store.authorization(), CalendarAuthorization::denied);
    EXPECT_FALSE(requestAccess(store));
    EXPECT_TRUE(fs::is_regular_file(folder));
    fs::remove(folder);
    if (::geteuid() != 0) {  // permissions do not bind the superuser
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::none);
        EXPECT_EQ(store.authorization(), CalendarAuthorization::denied);
        fs::permissions(folder, fs::perms::owner_all);
    }
}

TEST_F(IcsCalendarStoreTests, ExpandsRepeatsAcrossDaylightSavingWithExclusionsAndMovedInstances) {
    install({"team.ics", "personal.ics"});
    defaults.set(IcsCalendarStore::userAddressesKey, DefaultsValue::Array{"ana@example.org"});
    auto store = makeStore();

    // 09:30 in Berlin is 08:30 UTC before 30 March and 07:30 after; 17 March is excluded; 10
    // March was moved to 11 March at 14:00; the rule ends before 14 April.
    EXPECT_THAT(rows(store.events(utc(2025, 3, 1), utc(2025, 4, 30))),
                ElementsAre("standup@example.org 03-03 08:30–08:45 Standup",
                            "review@example.org 03-04 09:00–10:00 Design review",
                            "dentist@example.org 03-05 15:00–15:45 Dentist",
                            "holiday@example.org 03-06 23:00–23:00 Holiday",
                            "standup@example.org 03-11 13:00–13:15 Standup (moved)",
                            "standup@example.org 03-24 08:30–08:45 Standup",
                            "standup@example.org 03-31 07:30–07:45 Standup",
                            "standup@example.org 04-07 07:30–07:45 Standup"));

    // The moved instance leaves its old slot empty and shows where it went, in either range.
    EXPECT_THAT(rows(store.events(utc(2025, 3, 10), utc(2025, 3, 10, 23, 59))), IsEmpty());
    EXPECT_THAT(rows(store.events(utc(2025, 3, 11, 12), utc(2025, 3, 11, 13))),
                ElementsAre("standup@example.org 03-11 13:00–13:15 Standup (moved)"));
    // An instance still running at the range's start is returned (the monitor drops it).
    EXPECT_THAT(rows(store.events(utc(2025, 3, 24, 8, 40), utc(2025, 3, 24, 9))),
                ElementsAre("standup@example.org 03-24 08:30–08:45 Standup"));
}

TEST_F(IcsCalendarStoreTests, MapsTheFactsTheMeetingRuleNeeds) {
    install({"team.ics", "personal.ics"});
    defaults.set(IcsCalendarStore::userAddressesKey, DefaultsValue::Array{"ana@example.org"});
    auto store = makeStore();
    const auto events = store.events(utc(2025, 3, 1), utc(2025, 3, 12));
    ASSERT_EQ(events.size(), 5u);
    const auto& standup = events[0];
    EXPECT_EQ(standup.url, "https://meet.jit.si/standup");
    EXPECT_EQ(standup.location, "Room 4");
    EXPECT_EQ(standup.notes, "Yesterday, today, blockers");
    EXPECT_FALSE(standup.isAllDay || standup.isCancelled);
    EXPECT_THAT(standup.attendees, ElementsAre(CalendarAttendee{false, false}, CalendarAttendee{true, false}));

    EXPECT_TRUE(events[1].isCancelled);
    EXPECT_FALSE(events[2].url || events[2].location || events[2].notes);
    EXPECT_TRUE(events[3].isAllDay);
    EXPECT_EQ(events[3].start, utc(2025, 3, 6, 23)) << "midnight in the user's zone";
    const auto& moved = events[4];
    EXPECT_THAT(moved.attendees, ElementsAre(CalendarAttendee{false, false}, CalendarAttendee{true, true}))
        << "the override's own answers count";
    EXPECT_FALSE(moved.url) << "an override carries its own facts";
}

TEST_F(IcsCalendarStoreTests, FindsTheCurrentUserByConfigurationThenOrganizerThenEnvironment) {
    fs::create_directories(folder);
    std::ofstream(folder / "invite.ics") << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n"
                                            "BEGIN:VEVENT\nUID:a\nDTSTAMP:20250101T000000Z\nDTSTART:20250310T100000Z\n"
                                            "ORGANIZER:mailto:boss@example.org\n"
                                            "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org\n"
                                            "ATTENDEE:mailto:boss@example.org\nEND:VEVENT\n"
                                            "BEGIN:VEVENT\nUID:b\nDTSTAMP:20250101T000000Z\nDTSTART:20250310T110000Z\n"
                                            "ORGANIZER:mailto:boss@example.org\n"
                                            "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org\n"
                                            "ATTENDEE:mailto:other@example.org\nEND:VEVENT\nEND:VCALENDAR\n";
    struct Case {
        std::string name;
        std::optional<DefaultsValue> configured;
        std::optional<std::string> environment;
        std::vector<bool> meInA, meInB;
    };
    const std::vector<Case> cases{
        {"configured", DefaultsValue::Array{"Me@Example.org"}, "boss@example.org", {true, false}, {true, false}},
        {"one configured string", DefaultsValue("mailto:me@example.org"), std::nullopt, {true, false}, {true, false}},
        {"the organizer's own entry, then the environment", std::nullopt, "me@example.org", {false, true},
         {true, false}},
        {"nobody known", std::nullopt, std::nullopt, {false, true}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured) defaults.set(IcsCalendarStore::userAddressesKey, *c.configured);
        else defaults.remove(IcsCalendarStore::userAddressesKey);
        environmentAddress = c.environment;
        auto store = makeStore();
        const auto events = store.events(utc(2025, 3, 10), utc(2025, 3, 11));
        ASSERT_EQ(events.size(), 2u);
        auto mine = [](const CalendarEvent& e) {
            std::vector<bool> out;
            for (const auto& a : e.attendees) out.push_back(a.isCurrentUser);
            return out;
        };
        EXPECT_EQ(mine(events[0]), c.meInA);
        EXPECT_EQ(mine(events[1]), c.meInB);
    }
}

TEST_F(IcsCalendarStoreTests, SkipsOversizedAndMalformedFilesOnceEachAndReadsTheRest) {
    install({"broken.ics", "personal.ics"});
    {
        std::ofstream big(folder / "huge.ics");
        big << "BEGIN:VCALENDAR\n" << std::string(IcsCalendarStore::maxFileSize, 'x');
    }
    auto store = makeStore();
    const auto from = utc(2025, 3, 1), to = utc(2025, 4, 1);
    EXPECT_THAT(rows(store.events(from, to)), ElementsAre("dentist@example.org 03-05 15:00–15:45 Dentist",
                                                          "holiday@example.org 03-06 23:00–23:00 Holiday"));
    EXPECT_THAT(logLines(), ElementsAre("Calendrier broken.ics illisible : ignoré",
                                        "Calendrier huge.ics trop volumineux (10485776 octets, limite 10485760) : "
                                        "ignoré"));
    store.events(from, to);
    EXPECT_EQ(logLines().size(), 2u) << "an unchanged file is judged once";

    // Files the user adds (in subfolders too) count from the next query on.
    fs::create_directories(folder / "work");
    fs::copy_file(fixtures / "team.ics", folder / "work" / "TEAM.ICS");
    EXPECT_EQ(store.events(from, to).size(), 7u);
}

// Holds the expansions that begin while it is closed, until it opens.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    int held = 0;

    void pass() {
        std::unique_lock lock(mutex);
        if (!open) ++held;
        opened.wait(lock, [&] { return open; });
    }
    void set(bool value) {
        {
            std::lock_guard lock(mutex);
            open = value;
        }
        opened.notify_all();
    }
    int heldCount() {
        std::lock_guard lock(mutex);
        return held;
    }
};

// The caller waits a bounded time for an expansion: one that takes longer leaves the queries
// with the previous answer (said once in the log) and answers the queries after it once done.
TEST_F(IcsCalendarStoreTests, ASlowExpansionLeavesTheQueriesWithThePreviousAnswerUntilItLands) {
    install({"personal.ics"});
    auto gate = std::make_shared<Gate>();
    expansionBegins = [gate] { gate->pass(); };
    queryWait = 0.05;
    auto store = makeStore();
    const auto from = utc(2025, 3, 1), to = utc(2025, 4, 1);
    const std::vector<std::string> before{"dentist@example.org 03-05 15:00–15:45 Dentist",
                                          "holiday@example.org 03-06 23:00–23:00 Holiday"};
    // A loaded machine may take longer than the wait for this one too.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return rows(store.events(from, to)) == before; }));

    // A new file, and an expansion that does not end in time: the previous answer, at once
    // again while that expansion runs, and cut to the range asked.
    fs::create_directories(folder / "work");
    fs::copy_file(fixtures / "team.ics", folder / "work" / "team.ics");
    gate->set(false);
    EXPECT_EQ(rows(store.events(from, to)), before);
    EXPECT_EQ(rows(store.events(from, to)), before);
    EXPECT_THAT(rows(store.events(utc(2025, 3, 5), utc(2025, 3, 6))),
                ElementsAre("dentist@example.org 03-05 15:00–15:45 Dentist"));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return gate->heldCount() > 0; }));
    EXPECT_EQ(gate->heldCount(), 1) << "one expansion at a time";
    EXPECT_THAT(logLines(), ElementsAre("Calendriers : le calcul des occurrences dépasse 50 ms, les réunions viennent "
                                        "du calcul précédent"));

    // Once it lands, the queries after it have the new file's events.
    gate->set(true);
    EXPECT_TRUE(platform::testing::waitUntil([&] { return store.events(from, to).size() == 7u; }));
    EXPECT_EQ(logLines().size(), 1u) << "said once";
}

TEST_F(IcsCalendarStoreTests, CapsTheInstancesOfOneEventInOneQuery) {
    fs::create_directories(folder);
    std::ofstream(folder / "noisy.ics")
        << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n"
           "BEGIN:VEVENT\nUID:minutely\nDTSTAMP:20250101T000000Z\nDTSTART:20250301T000000Z\n"
           "DURATION:PT1M\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:after\nDTSTAMP:20250101T000000Z\nDTSTART:20250310T120000Z\nEND:VEVENT\n"
           "END:VCALENDAR\n";
    auto store = makeStore();
    const auto events = store.events(utc(2025, 3, 10), utc(2025, 3, 11));
    std::map<std::string, int> perEvent;
    for (const auto& e : events) ++perEvent[e.identifier];
    EXPECT_EQ(perEvent["minutely"], static_cast<int>(IcsCalendarStore::maxInstancesPerEvent));
    EXPECT_EQ(perEvent["after"], 1);
    EXPECT_THAT(logLines(), ElementsAre("Calendrier noisy.ics : un évènement se répète au-delà de 1000 occurrences, "
                                        "la suite est ignorée"));
}

// A counted rule of fixed steps ends at a known time: it reaches the range like an open rule,
// and stops at its last occurrence.
TEST_F(IcsCalendarStoreTests, ACountedRuleOfFixedStepsJumpsToTheRangeAndEndsOnItsCount) {
    fs::create_directories(folder);
    std::ofstream(folder / "counted.ics")
        << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n"
           // Every 5 minutes from 1990, 2,750,000 times: the last one is 2016-02-22 14:35.
           "BEGIN:VEVENT\nUID:ended\nDTSTAMP:20250101T000000Z\nDTSTART:19900101T000000Z\n"
           "RRULE:FREQ=MINUTELY;INTERVAL=5;COUNT=2750000\nEND:VEVENT\n"
           "BEGIN:VEVENT\nUID:hourly\nDTSTAMP:20250101T000000Z\nDTSTART:20000101T000000Z\n"
           "DURATION:PT30M\nRRULE:FREQ=HOURLY;COUNT=1000000\nEND:VEVENT\n"
           "END:VCALENDAR\n";
    auto store = makeStore();
    EXPECT_THAT(rows(store.events(utc(2025, 3, 10, 9), utc(2025, 3, 10, 11))),
                ElementsAre("hourly 03-10 09:00–09:30 ∅", "hourly 03-10 10:00–10:30 ∅", "hourly 03-10 11:00–11:30 ∅"));
    EXPECT_LT(store.lastQuerySteps(), 200u);
    std::vector<std::string> ended;
    for (const auto& e : store.events(utc(2016, 2, 22, 14, 25), utc(2016, 2, 22, 15)))
        if (e.identifier == "ended") ended.push_back(utcText(e.start));
    EXPECT_THAT(ended, ElementsAre("02-22 14:25", "02-22 14:30", "02-22 14:35"));
}

// The hostile calendars: rules no jump can shorten (BY parts pick among every second,
// many exclusions, more rules than count). One query takes at most the budget's steps, logs the
// cause once per file version, and the ordinary events of the other files are still there.
TEST_F(IcsCalendarStoreTests, HostileRulesCostOneBudgetPerQueryAndNameTheirCause) {
    fs::create_directories(folder);
    {
        std::ofstream hostile(folder / "a-hostile.ics");
        hostile << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n";
        for (int i = 0; i < 100; ++i) {
            hostile << "BEGIN:VEVENT\nUID:spam" << i << "\nDTSTAMP:20250101T000000Z\nDTSTART:19700101T000000Z\n"
                    << "SUMMARY:Spam\nRRULE:FREQ=SECONDLY;BYSECOND=7;COUNT=100000000\n";
            for (int r = 0; r < 6; ++r) hostile << "RRULE:FREQ=SECONDLY;BYMINUTE=" << r << "\n";
            for (int x = 0; x < 20; ++x) hostile << "EXDATE:1970010" << (x % 9 + 1) << "T000000Z\n";
            hostile << "END:VEVENT\n";
        }
        hostile << "END:VCALENDAR\n";
    }
    install({"personal.ics"});
    auto store = makeStore();
    const auto from = utc(2025, 3, 1), to = utc(2025, 4, 1);
    const auto events = store.events(from, to);
    EXPECT_LE(store.lastQuerySteps(), IcsCalendarStore::defaultQueryStepBudget);
    std::vector<std::string> ordinary;
    for (const auto& e : events)
        if (!e.identifier.starts_with("spam")) ordinary.push_back(e.identifier);
    EXPECT_THAT(ordinary, ElementsAre("dentist@example.org", "holiday@example.org"));
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Calendrier a-hostile.ics : la règle de récurrence FREQ=SECONDLY;COUNT=100000000;BYSECOND=7 "
                        "(évènement <private>) demande trop de calcul, ses occurrences sont ignorées au-delà de "
                        "20000 pas");
    EXPECT_EQ(lines[1], "Calendrier a-hostile.ics : l'évènement <private> a 7 règles de récurrence, seules les 4 "
                        "premières comptent");

    // The same version over the same hours: answered from the expansion kept, without a step.
    store.events(from + 60, to - 60);
    EXPECT_EQ(store.lastQuerySteps(), 0u);
    EXPECT_EQ(logLines().size(), 2u);
}

// A calendar whose time zone repeats every second, as found: libical would expand the zone's
// rule from 1601 without end, so one core busy and memory growing while the meetings stopped
// coming. The zone is read as UTC instead, said once, and the other calendar is read as ever.
TEST_F(IcsCalendarStoreTests, AZoneThatWouldExpandWithoutEndIsReadAsUtcAndNamedOnce) {
    fs::create_directories(folder);
    std::ofstream(folder / "odd.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Odd\r\nBEGIN:STANDARD\r\n"
           "DTSTART:16010101T000000\r\nTZOFFSETFROM:+9959\r\nTZOFFSETTO:-9959\r\nRRULE:FREQ=SECONDLY\r\n"
           "END:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:odd\r\nDTSTART;TZID=Odd:20250305T090000\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    install({"personal.ics"});
    auto store = makeStore();
    EXPECT_THAT(rows(store.events(utc(2025, 3, 5), utc(2025, 3, 6))),
                ElementsAre("odd 03-05 09:00–09:00 ∅", "dentist@example.org 03-05 15:00–15:45 Dentist"));
    // Another window asks libical for other years' offsets; the file is judged once all the same.
    EXPECT_THAT(rows(store.events(utc(2030, 3, 5), utc(2030, 3, 6))), IsEmpty());
    EXPECT_THAT(logLines(), ElementsAre("Calendrier odd.ics : 1 fuseau(x) horaire(s) inutilisable(s), dont Odd "
                                        "(règle FREQ=SECONDLY non annuelle) ; leurs heures sont lues en UTC"));
}

// Real zone data (yearly rules from 1601, a history of RDATEs, UNTILs and offsets with seconds)
// is read as written; a zone whose expansion cannot be bounded is read as UTC, with its reason.
TEST_F(IcsCalendarStoreTests, JudgesEachZoneBeforeLibicalExpandsIt) {
    auto observance = [](const std::string& kind, const std::string& start, const std::string& from,
                         const std::string& to, const std::string& more = "") {
        return "BEGIN:" + kind + "\nDTSTART:" + start + "\nTZOFFSETFROM:" + from + "\nTZOFFSETTO:" + to + "\n" +
               more + "END:" + kind + "\n";
    };
    auto zone = [](const std::string& tzid, const std::string& observances) {
        return "BEGIN:VTIMEZONE\nTZID:" + tzid + "\n" + observances + "END:VTIMEZONE\n";
    };
    // Central European time as one exporter writes it: 09:00 on 10 March is 08:00 UTC.
    const std::string winter = observance("STANDARD", "16010101T030000", "+0200", "+0100",
                                          "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n");
    const std::string summer = observance("DAYLIGHT", "16010101T020000", "+0100", "+0200",
                                          "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\n");
    const std::string history =
        observance("STANDARD", "19370701T000000", "+001932", "+0020", "RDATE:19370701T000000\n") +
        observance("STANDARD", "19400516T000000", "+0020", "+0100", "RDATE:19400516T000000\nRDATE:19770101T000000\n") +
        observance("DAYLIGHT", "19810329T020000", "+0100", "+0200",
                   "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20370329T010000Z\n") +
        observance("STANDARD", "19961027T030000", "+0200", "+0100",
                   "RRULE:FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=25,26,27,28,29,30,31;BYDAY=SU\n");
    std::string thirtyDays = "RRULE:FREQ=YEARLY;BYYEARDAY=1";
    for (int day = 2; day <= 30; ++day) thirtyDays += "," + std::to_string(day);

    struct Case {
        std::string name;
        std::string observances;
        std::string start;   // in UTC
        std::string reason;  // empty when the zone is usable
    };
    const Case cases[] = {
        {"yearly rules from 1601", winter + summer, "08:00", ""},
        {"a history", history, "08:00", ""},
        {"a daily rule", winter + observance("DAYLIGHT", "16010101T020000", "+0100", "+0200", "RRULE:FREQ=DAILY\n"),
         "09:00", "règle FREQ=DAILY non annuelle"},
        {"changes at several hours of the day",
         observance("STANDARD", "20000101T000000", "+0100", "+0100", "RRULE:FREQ=YEARLY;BYHOUR=1,2\n"), "09:00",
         "règle FREQ=YEARLY;BYHOUR=1,2 à plusieurs heures du jour"},
        {"an offset of a day", observance("STANDARD", "20000101T000000", "+0100", "+2400"), "09:00",
         "décalage +2400 hors de ±24 h"},
        {"thirty days a year", observance("STANDARD", "16010101T000000", "+0100", "+0100", thirtyDays + "\n"), "09:00",
         "son expansion demande 29461 pas, plus que les 20000 d'un fuseau"},
        // The same rule ended by an UNTIL is counted up to it only.
        {"thirty days a year until 2025",
         observance("STANDARD", "16010101T000000", "+0100", "+0100", thirtyDays + ";UNTIL=20250101T000000Z\n"),
         "08:00", ""},
    };
    fs::create_directories(folder);
    auto event = [](const std::string& tzid) {
        return "BEGIN:VEVENT\nUID:" + tzid + "\nDTSTAMP:20250101T000000Z\nDTSTART;TZID=" + tzid +
               ":20250310T090000\nEND:VEVENT\n";
    };
    auto read = [&](const std::string& content) {
        std::ofstream(folder / "zone.ics") << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:t\n" << content << "END:VCALENDAR\n";
        sink = std::make_shared<RecordingLogSink>();
        return rows(makeStore().events(utc(2025, 3, 10), utc(2025, 3, 11)));
    };
    const std::string prefix = "Calendrier zone.ics : 1 fuseau(x) horaire(s) inutilisable(s), dont ";
    const std::string suffix = " ; leurs heures sont lues en UTC";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(read(zone("Z", c.observances) + event("Z")), ElementsAre("Z 03-10 " + c.start + "–" + c.start + " ∅"));
        if (c.reason.empty()) EXPECT_THAT(logLines(), IsEmpty());
        else EXPECT_THAT(logLines(), ElementsAre(prefix + "Z (" + c.reason + ")" + suffix));
    }

    // Six zones of ten yearly rules from 1601: the file's zones together may take 50,000 steps,
    // so the first or the last is read as UTC, whichever libical hands over last.
    std::string yearlyTenTimes;
    for (int i = 0; i < 10; ++i) yearlyTenTimes += "RRULE:FREQ=YEARLY\n";
    std::string six = event("Z0") + event("Z5");
    for (int i = 0; i < 6; ++i)
        six += zone("Z" + std::to_string(i), observance("STANDARD", "16010101T000000", "+0100", "+0100", yearlyTenTimes));
    std::vector<std::string> starts;
    for (const auto& row : read(six)) starts.push_back(row.substr(row.find(' ') + 1));
    EXPECT_THAT(starts, ElementsAre("03-10 08:00–08:00 ∅", "03-10 09:00–09:00 ∅"));
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_THAT(logLines()[0], ::testing::AllOf(::testing::StartsWith(prefix + "Z"),
                                                ::testing::EndsWith(" (les fuseaux du fichier demandent plus de "
                                                                    "50000 pas)" + suffix)));
}

// The hostile files, each beside a calendar whose meeting starts in 8 minutes: the
// meeting comes, no reading takes more than its budget, and the log names the file once, however
// many readings there are.
TEST_F(IcsCalendarStoreTests, AHostileFileLeavesTheOtherCalendarsMeetingsAndIsNamedOnce) {
    const auto now = utc(2025, 3, 10, 9, 52);
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(folder / name, std::ios::binary) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:t\r\n" << body
                                                       << "END:VCALENDAR\r\n";
    };
    auto event = [](const std::string& uid, const std::string& properties) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n" + properties + "END:VEVENT\r\n";
    };
    // The zones: one DAYLIGHT observance of 18,793 steps each, under a zone's bound.
    auto zone = [](const std::string& tzid) {
        return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:DAYLIGHT\r\nDTSTART:18000101T020000\r\n"
               "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;"
               "BYDAY=1SU,2SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    };
    // Twelve files of two such zones, an event at `start` in each.
    auto zoneFiles = [&](const std::string& start) {
        for (int i = 0; i < 12; ++i) {
            const std::string a = "A" + std::to_string(i), b = "B" + std::to_string(i);
            const std::string events = event(a, "DTSTART;TZID=" + a + ":" + start + "\r\n") +
                                       event(b, "DTSTART;TZID=" + b + ":" + start + "\r\n");
            write("zones" + std::to_string(100 + i) + ".ics", zone(a) + zone(b) + events);
        }
    };
    std::string observances;
    for (int i = 0; i < 10; ++i) {
        observances += "BEGIN:STANDARD\r\nDTSTART:25820101T000000\r\nDTSTART:00010101T000000\r\n"
                       "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;"
                       "BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28\r\n"
                       "END:STANDARD\r\n";
    }
    const std::string prefix = "Calendrier ";
    const std::string spent = " : le calcul permis à une lecture des calendriers est épuisé, ";
    struct Case {
        std::string name;
        std::size_t budget;
        std::function<void()> write;
        // The log's lines, each a start and an end.
        std::vector<std::pair<std::string, std::string>> log;
        std::function<void(const std::vector<CalendarEvent>&)> check = [](const auto&) {};
    };
    const std::vector<Case> cases{
        {"calendars in calendars, 50,000 deep", IcsCalendarStore::defaultQueryStepBudget,
         [&] {
             std::string nested;
             for (int i = 0; i < 50'000; ++i) nested += "BEGIN:VCALENDAR\r\n";
             for (int i = 0; i < 50'000; ++i) nested += "END:VCALENDAR\r\n";
             std::ofstream(folder / "nested.ics", std::ios::binary) << nested;
         },
         {{"Calendrier nested.ics imbriqué sur plus de 8 niveaux : ignoré", ""}}},
        {"a minutely event with a description of 2 MB", IcsCalendarStore::defaultQueryStepBudget,
         [&] {
             write("minutely.ics", event("minutely", "DTSTART:20250310T092200Z\r\nRRULE:FREQ=MINUTELY\r\nDESCRIPTION:" +
                                                         std::string(2 * 1024 * 1024, 'n') + "\r\n"));
         },
         {{"Calendrier minutely.ics : un évènement se répète au-delà de 1000 occurrences", ""}},
         [](const std::vector<CalendarEvent>& events) {
             for (const auto& e : events) EXPECT_LE(e.notes.value_or("").size(), ics::maxNotesBytes);
         }},
        {"an observance with a second DTSTART", IcsCalendarStore::defaultQueryStepBudget,
         [&] {
             write("two.ics", "BEGIN:VTIMEZONE\r\nTZID:Two\r\n" + observances + "END:VTIMEZONE\r\n" +
                                  event("two", "DTSTART;TZID=Two:20250310T103000\r\n"));
         },
         {{"Calendrier two.ics : 1 fuseau(x) horaire(s) inutilisable(s), dont Two (observance à 2 DTSTART) ; leurs "
           "heures sont lues en UTC",
           ""}},
         [](const std::vector<CalendarEvent>& events) {
             ASSERT_EQ(events.size(), 2u);
             EXPECT_EQ(events[1].start, utc(2025, 3, 10, 10, 30)) << "read as UTC";
         }},
        {"files of zones more than a reading holds, their events today", 100'000,
         [&] { zoneFiles("20250310T130000"); },
         // Each file gets its share of what is left, at first less than one of its zones costs.
         std::vector<std::pair<std::string, std::string>>(12, {prefix + "zones", " occurrence(s) ignorée(s)"})},
        {"the issue's files of zones, their events in 2500", IcsCalendarStore::defaultQueryStepBudget,
         [&] { zoneFiles("25000101T000000"); },
         {}},
        {"moved instances more than a reading holds", 2000,
         [&] {
             std::string moved = event("daily", "DTSTART:20200101T090000Z\r\nRRULE:FREQ=DAILY\r\n");
             for (int i = 0; i < 3000; ++i) {
                 const auto id = utc(2020, 1, 1, 9) + i * 86400.0;
                 const auto seconds = static_cast<std::time_t>(id.unixSeconds());
                 std::tm t{};
                 gmtime_r(&seconds, &t);
                 char text[32];
                 std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &t);
                 moved += event("daily", std::string("RECURRENCE-ID:") + text + "\r\nDTSTART:20250310T1" +
                                             std::to_string(2 + i % 8) + "0000Z\r\n");
             }
             write("moved.ics", moved);
         },
         {{"Calendrier moved.ics" + spent, " occurrence(s) ignorée(s)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        write("valid.ics", event("valid", "DTSTART:20250310T100000Z\r\nDTEND:20250310T103000Z\r\nSUMMARY:Sync\r\n"
                                          "ATTENDEE:mailto:bo@example.org\r\n"));
        c.write();
        sink = std::make_shared<RecordingLogSink>();
        budget = c.budget;
        auto store = makeStore();
        const auto events = store.events(now, now + 3600);
        EXPECT_LE(store.lastQuerySteps(), c.budget);
        const auto valid = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.identifier == "valid"; });
        ASSERT_NE(valid, events.end());
        EXPECT_EQ(valid->start, utc(2025, 3, 10, 10));
        c.check(events);
        // Another window is another reading; the files are named once all the same.
        store.events(now + 86400, now + 86400 + 3600);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), c.log.size()) << ::testing::PrintToString(lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_THAT(lines[i], ::testing::AllOf(::testing::StartsWith(c.log[i].first),
                                                   ::testing::EndsWith(c.log[i].second)));
        }
    }
}

// The files kept are the smallest first, up to the folder's bound: one more is named once.
TEST_F(IcsCalendarStoreTests, KeepsTheSmallestFilesUpToTheFoldersBound) {
    install({"personal.ics"});
    // Files that cost nothing to refuse (nested too deep), of nearly 10 MB each.
    std::string deep;
    for (int i = 0; i < 9; ++i) deep += "BEGIN:VCALENDAR\n";
    deep.resize(IcsCalendarStore::maxFileSize - 1024, '\n');
    for (int i = 0; i < 7; ++i) std::ofstream(folder / ("big" + std::to_string(i) + ".ics")) << deep;
    auto store = makeStore();
    EXPECT_EQ(store.events(utc(2025, 3, 1), utc(2025, 4, 1)).size(), 2u);
    store.events(utc(2025, 3, 2), utc(2025, 4, 2));
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.back(),
              "Calendrier big6.ics ignoré : avec lui, les calendriers dépasseraient ensemble 67108864 octets");
}

} // namespace
} // namespace platform
