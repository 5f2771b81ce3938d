// What the calendar costs the caller: a query over calendars with hostile rules, first when
// their expansion is made, then when it is kept (the queries every 20 s within the hour).
#include "platform/linux/IcsCalendarStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

struct Calendars {
    QTemporaryDir home;
    std::filesystem::path folder = std::filesystem::path(home.path().toStdString()) / "calendars";
    platform::VirtualClock clock{quenlot::Date::fromUnix(1741600000), quenlot::Calendar("Europe/Berlin", "de_DE")};

    // `events` counted second-by-second rules, as in the calendar of 20 (5 KB) or 100.
    explicit Calendars(int events) {
        std::filesystem::create_directories(folder);
        if (events == 0) return;
        std::ofstream file(folder / "hostile.ics");
        file << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:b\n";
        for (int i = 0; i < events; ++i)
            file << "BEGIN:VEVENT\nUID:e" << i << "\nDTSTAMP:20250101T000000Z\nDTSTART:20200101T000000Z\n"
                 << "RRULE:FREQ=SECONDLY;COUNT=100000000\nEND:VEVENT\n";
        file << "END:VCALENDAR\n";
    }
    platform::IcsCalendarStore store() {
        return platform::IcsCalendarStore({folder, &clock, nullptr, std::nullopt,
                                           platform::IcsCalendarStore::defaultQueryStepBudget, 600, {}},
                                          platform::Logger("bench", "Calendar", platform::LogConfiguration{platform::LogLevel::error, false, std::make_shared<platform::RecordingLogSink>()}));
    }
};

// `events` meetings of today in a zone the file defines, each ending in 9999: libical expanded
// the zone afresh, from 1601, for each time past the years it held (25 ms each here).
struct ZonedCalendar : Calendars {
    explicit ZonedCalendar(int events) : Calendars(0) {
        std::ofstream file(folder / "hostile.ics");
        file << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:b\nBEGIN:VTIMEZONE\nTZID:Z\nBEGIN:STANDARD\n"
                "DTSTART:16011028T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYDAY=-1SU;"
                "BYMONTH=10\nEND:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:16010325T020000\nTZOFFSETFROM:+0100\n"
                "TZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
        for (int i = 0; i < events; ++i)
            file << "BEGIN:VEVENT\nUID:z" << i << "\nDTSTAMP:20250101T000000Z\nDTSTART;TZID=Z:20250310T1000"
                 << (i % 60 < 10 ? "0" : "") << i % 60 << "\nDTEND;TZID=Z:99991231T000000\nEND:VEVENT\n";
        file << "END:VCALENDAR\n";
    }
};

void BM_QueryEndingPastTheWindowsYear(benchmark::State& state) {
    ZonedCalendar calendars(static_cast<int>(state.range(0)));
    const auto from = calendars.clock.now();
    for (auto _ : state) {
        auto store = calendars.store();
        benchmark::DoNotOptimize(store.events(from, from + 3600));
    }
}
BENCHMARK(BM_QueryEndingPastTheWindowsYear)->Arg(100)->Unit(benchmark::kMillisecond);

// Every query expands afresh (a new store each time): the worst a query costs.
void BM_QueryExpanding(benchmark::State& state) {
    Calendars calendars(static_cast<int>(state.range(0)));
    const auto from = calendars.clock.now();
    for (auto _ : state) {
        auto store = calendars.store();
        benchmark::DoNotOptimize(store.events(from, from + 3600));
    }
}
BENCHMARK(BM_QueryExpanding)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The queries that follow within the same hours: answered from the expansion kept.
void BM_QueryKept(benchmark::State& state) {
    Calendars calendars(static_cast<int>(state.range(0)));
    auto store = calendars.store();
    const auto from = calendars.clock.now();
    store.events(from, from + 3600);
    for (auto _ : state) benchmark::DoNotOptimize(store.events(from + 20, from + 3620));
}
BENCHMARK(BM_QueryKept)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
