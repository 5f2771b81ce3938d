// The store's heavy paths on a real file: a large save, the day's journal over a year, the
// weekly activity purge, the open notes loaded at launch, the tray menu's thoughts, and opening
// the file at launch.
#include "SampleActivity.h"
#include "storage/Store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quenlot;

namespace {

constexpr double day = 86'400;
constexpr Date epoch{757'382'400};  // 2025-01-01T00:00:00Z

// A folder of its own under the system's temporary folder, removed at the end.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlot-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void removeStore(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

const platform::Logger& quietLogger() {
    static const platform::Logger logger("com.quenlot.app", "Persistence",
                                         platform::LogConfiguration{platform::LogLevel::fault, false,
                                                                    std::make_shared<platform::RecordingLogSink>()});
    return logger;
}

ActivityRecord sample(int i, Date at) { return ActivityRecord(bench::sampleEvent(i, at)); }

ContextInfo task(int i) {
    ActivityEvent e;
    e.bundleID = "code";
    e.appName = "Code";
    e.windowTitle = "file" + std::to_string(i) + ".cpp — quenlot";
    e.documentURL = Url::parse("file:///home/ana/src/quenlot/src/file" + std::to_string(i) + ".cpp");
    return ContextInfo(e);
}

// 100,000 activity samples inserted and saved at once.
void InsertAndSave100k(benchmark::State& state) {
    Scratch scratch;
    const auto file = scratch.file("Quenlot.store");
    std::vector<ActivityRecord> samples;
    for (int i = 0; i < 100'000; ++i) samples.push_back(sample(i, epoch + i * 5.0));
    for (auto _ : state) {
        state.PauseTiming();
        removeStore(file);
        auto store = std::make_unique<Store>(Store::Location::file(file), quietLogger());
        auto batch = samples;
        state.ResumeTiming();
        for (auto& record : batch) store->insert(record);
        const bool saved = store->save();
        benchmark::DoNotOptimize(saved);
        state.PauseTiming();
        if (!saved || store->isInMemory()) state.SkipWithError("save failed");
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(InsertAndSave100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The visits of one day among a year of journal entries, 500 a day, over as many distinct
// tasks a day as the argument says (500: every entry a task of its own).
void JournalVisitsOfADay(benchmark::State& state) {
    const auto tasks = static_cast<int>(state.range(0));
    Scratch scratch;
    Store store(Store::Location::file(scratch.file("Quenlot.store")), quietLogger());
    for (int d = 0; d < 365; ++d) {
        for (int i = 0; i < 500; ++i) {
            JournalEntry entry(JournalEntry::Kind::anchor, task(i % tasks), epoch + d * day + 8 * 3600 + i * 60.0, 55);
            store.insert(entry);
        }
    }
    store.save();
    const Date start = epoch + 200 * day;
    std::size_t visits = 0;
    for (auto _ : state) {
        const auto found = store.journalVisits(start, start + day, JournalEntry::Kind::anchor);
        visits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    if (visits != 500) state.SkipWithError("expected 500 visits");
}
BENCHMARK(JournalVisitsOfADay)->Arg(40)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The purge at the seven-day cutoff over 1,000,000 samples spread over eight days: the day
// that goes, in one call (PurgeOneDayOfEight), and as the program's tick takes it, at most
// 5,000 rows a call (PurgeOneDayOfEightInTicks: the time is the longest call, the thread's
// longest stall; `calls` and `total_ms` say how the day went).
class PurgeFixture {
public:
    PurgeFixture() : master_(scratch_.file("master.store")), file_(scratch_.file("Quenlot.store")) {
        constexpr int count = 1'000'000;
        Store store(Store::Location::file(master_), quietLogger());
        for (int i = 0; i < count; ++i) {
            auto record = sample(i, epoch + i * (8 * day / count));
            store.insert(record);
        }
        store.save();
    }
    // The copy is flushed to the disk first: the purge's first sync would otherwise pay for
    // writing the whole copy out, which a store that has been on the disk for a while never does.
    std::unique_ptr<Store> freshCopy() const {
        removeStore(file_);
        std::filesystem::copy_file(master_, file_);
        if (const int fd = ::open(file_.c_str(), O_RDWR | O_CLOEXEC); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return std::make_unique<Store>(Store::Location::file(file_), quietLogger());
    }
    static constexpr Date now = epoch + 8 * day;

private:
    Scratch scratch_;
    std::filesystem::path master_;
    std::filesystem::path file_;
};

void PurgeOneDayOfEight(benchmark::State& state) {
    const PurgeFixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = fixture.freshCopy();
        state.ResumeTiming();
        const bool purged = store->purgeActivity(PurgeFixture::now - 604'800);
        benchmark::DoNotOptimize(purged);
        state.PauseTiming();
        if (!purged || store->isInMemory()) state.SkipWithError("purge failed");
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(PurgeOneDayOfEight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PurgeOneDayOfEightInTicks(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const PurgeFixture fixture;
    double calls = 0;
    double total = 0;
    for (auto _ : state) {
        auto store = fixture.freshCopy();
        double longest = 0;
        auto outcome = Store::Purge::unfinished;
        while (outcome == Store::Purge::unfinished) {
            const auto start = Clock::now();
            outcome = store->purgeActivity(PurgeFixture::now - 604'800, 5'000);
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            longest = std::max(longest, took);
            total += took;
            ++calls;
        }
        if (outcome != Store::Purge::finished || store->isInMemory()) state.SkipWithError("purge failed");
        state.SetIterationTime(longest);
    }
    state.counters["calls"] = calls / static_cast<double>(state.iterations());
    state.counters["total_ms"] = 1000 * total / static_cast<double>(state.iterations());
}
BENCHMARK(PurgeOneDayOfEightInTicks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The open notes over 10,000 resume records, most with a note, some handed back.
void OpenResumeNotes10k(benchmark::State& state) {
    Scratch scratch;
    Store store(Store::Location::file(scratch.file("Quenlot.store")), quietLogger());
    WorkspaceSnapshot snapshot;
    snapshot.takenAt = epoch;
    snapshot.windows.push_back(WindowSnapshot{"code", "Code", std::string("engine.cpp — quenlot"),
                                              Url::fileUrl("/home/ana/src/quenlot/src/engine.cpp"),
                                              WindowFrame{0, 0, 1200, 800}, std::string("DP-1")});
    for (int i = 0; i < 10'000; ++i) {
        ActivityEvent e;
        e.bundleID = "code";
        e.appName = "Code";
        e.windowTitle = "task " + std::to_string(i % 2'000);
        const Date at = epoch + i * 600.0;
        ResumeRecord record(ContextInfo(e), i % 5 == 0 ? std::nullopt : std::optional<std::string>("where I was"), at,
                            at, snapshot, ResumeRecord::Kind::leaving);
        if (i % 7 == 0) record.restitutedAt = at + 60;
        store.insert(record);
    }
    store.save();
    std::size_t keys = 0;
    for (auto _ : state) {
        const auto notes = store.openResumeNotes();
        keys = notes.size();
        benchmark::DoNotOptimize(keys);
    }
    if (keys == 0) state.SkipWithError("no open notes");
}
BENCHMARK(OpenResumeNotes10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the tray menu reads each time it opens, over 5,000 open thoughts: the eight it shows
// and the count of all (arg 1), against reading every open thought (arg 0).
void MenuThoughts5k(benchmark::State& state) {
    Scratch scratch;
    Store store(Store::Location::file(scratch.file("Quenlot.store")), quietLogger());
    for (int i = 0; i < 5'000; ++i) {
        ParkedThought thought("remember to look at issue " + std::to_string(i) + " before the review", epoch + i * 60.0,
                              std::nullopt);
        if (i % 10 == 0) thought.doneAt = epoch + i * 60.0 + 30;
        store.insert(thought);
    }
    store.save();
    std::int64_t count = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            count = static_cast<std::int64_t>(store.openParkedThoughts(Date::distantPast()).size());
        } else {
            count = store.oldestOpenParkedThoughts(8).count;
        }
        benchmark::DoNotOptimize(count);
    }
    if (count != 4'500) state.SkipWithError("wrong count");
}
BENCHMARK(MenuThoughts5k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A year of normal use, as the application leaves it: the last week of activity (a sample
// every 15 s over 8 hours a day; older samples are purged), and for each of 250 working days
// 60 journal lines, 12 resume notes with a snapshot of a working desk, 3 parked thoughts,
// and 30 projects with their last workspace.
void writeAYearOfUse(const std::filesystem::path& file) {
    Store store(Store::Location::file(file), quietLogger());
    WorkspaceSnapshot desk;
    for (int w = 0; w < 6; ++w) {
        desk.windows.push_back(WindowSnapshot{"code", "Code", "file" + std::to_string(w) + ".cpp — quenlot",
                                              Url::fileUrl("/home/ana/src/quenlot/src/file" + std::to_string(w) + ".cpp"),
                                              WindowFrame{100.0 * w, 40, 1200, 800}, std::string("DP-1")});
    }
    BrowserTabs tabs{"org.chromium.Chromium", {}};
    for (int t = 0; t < 12; ++t) {
        tabs.urls.push_back(*Url::parse("https://github.com/ana/quenlot/pull/" + std::to_string(100 + t) + "/files"));
    }
    desk.tabs.push_back(tabs);
    for (int d = 0; d < 250; ++d) {
        const Date morning = epoch + d * day + 8 * 3600;
        for (int i = 0; i < 60; ++i) {
            JournalEntry entry(JournalEntry::Kind::anchor, task(i % 25), morning + i * 480.0, 420);
            store.insert(entry);
        }
        for (int i = 0; i < 12; ++i) {
            desk.takenAt = morning + i * 2400.0;
            ResumeRecord note(task(i), std::string("where I was"), desk.takenAt, desk.takenAt, desk,
                              ResumeRecord::Kind::leaving);
            store.insert(note);
        }
        for (int i = 0; i < 3; ++i) {
            ParkedThought thought("call back about the release " + std::to_string(i), morning + i * 3600.0, task(i));
            store.insert(thought);
        }
        store.save();
    }
    for (int p = 0; p < 30; ++p) store.saveProjectState("project " + std::to_string(p), desk, epoch + 250 * day);
    const Date weekAgo = epoch + 243 * day;
    for (int d = 0; d < 7; ++d) {
        for (int i = 0; i < 8 * 240; ++i) {
            auto record = sample(i, weekAgo + d * day + 8 * 3600 + i * 15.0);
            store.insert(record);
        }
        store.save();
    }
}

// Opening the store at launch, on the GUI thread, after a year of normal use.
void OpenAfterAYear(benchmark::State& state) {
    Scratch scratch;
    const auto file = scratch.file("Quenlot.store");
    writeAYearOfUse(file);
    for (auto _ : state) {
        Store store(Store::Location::file(file), quietLogger());
        benchmark::DoNotOptimize(&store);
        if (store.isInMemory()) state.SkipWithError("open failed");
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(OpenAfterAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
