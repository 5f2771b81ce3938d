// The engine's hot paths: one ingest per activity sample, one tick per second, and a whole
// recorded day through the replay.
#include "ContextCore/ContextEngine.h"
#include "ContextCore/TitleNormalizer.h"
#include "Replay.h"
#include "SampleActivity.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

using namespace quenlot;

namespace {

constexpr Date dayStart{818'928'000};  // a Monday, midnight UTC

// A day's worth of state: idle periods, a large working set, the user's own distraction hosts.
ContextEngine busyEngine(const std::shared_ptr<ManualClock>& clock) {
    ContextEngine engine(clock, Thresholds::standard(), {"org.gnome.Shell"}, Calendar("Europe/Paris", "fr_FR"));
    for (int i = 0; i < 120; ++i) {  // a pause every few minutes over the last day
        engine.timeline.idleBegan(dayStart + i * 600.0);
        engine.timeline.idleEnded(dayStart + i * 600.0 + 150);
    }
    for (int i = 0; i < 200; ++i) {
        ActivityEvent member = bench::sampleEvent(2);
        member.tabURL = Url::parse("https://site" + std::to_string(i) + ".example/page");
        for (int n = 0; n < 2; ++n) engine.workingSet.observe(ContextInfo(member), "project:quenlot");
    }
    for (int i = 0; i < 50; ++i) engine.distractionHosts.insert("distraction" + std::to_string(i) + ".example");
    engine.focusModeDeclares = true;
    clock->set(dayStart + 72'000);
    ActivityEvent first = bench::sampleEvent(0);
    first.timestamp = clock->now();
    engine.ingest(first);
    engine.pin(ContextInfo(first));
    return engine;
}

void ingest(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    ContextEngine engine = busyEngine(clock);
    std::vector<ActivityEvent> events;
    for (int i = 0; i < 64; ++i) events.push_back(bench::sampleEvent(i));
    std::size_t i = 0;
    for (auto _ : state) {
        clock->advance(2);
        ActivityEvent& e = events[i++ % events.size()];
        e.timestamp = clock->now();
        benchmark::DoNotOptimize(engine.ingest(e));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ingest);

void tick(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    ContextEngine engine = busyEngine(clock);
    ActivityEvent away = bench::sampleEvent(2);
    away.tabURL = Url::parse("https://shop.example/cart");
    away.timestamp = clock->now();
    engine.ingest(away);  // an open departure, measured every tick
    for (auto _ : state) {
        clock->advance(0.001);
        benchmark::DoNotOptimize(engine.tick());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(tick);

void normalizeTitle(benchmark::State& state) {
    const std::string titles[] = {"engine.cpp — quenlot", "(3) Inbox — Mail", "● report.md — Edited",
                                  "Pull requests · ana/quenlot", "ana@desk: ~/src/quenlot"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TitleNormalizer::normalize(titles[i++ % std::size(titles)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(normalizeTitle);

// The same titles as if never seen before: the quick path for undecorated titles and the
// regular expressions for the others, without the memory of recent titles.
void normalizeNewTitle(benchmark::State& state) {
    const std::string titles[] = {"engine.cpp — quenlot", "(3) Inbox — Mail", "● report.md — Edited",
                                  "Pull requests · ana/quenlot", "ana@desk: ~/src/quenlot"};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TitleNormalizer::detail::normalizeUncached(titles[i++ % std::size(titles)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(normalizeNewTitle);

void replaySampleDay(benchmark::State& state) {
    std::ifstream file(QUENLOT_SAMPLE_DAY);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    for (auto _ : state) {
        std::size_t decisions = 0;
        replay::Replayer replayer({}, Calendar("Europe/Paris", "fr_FR"), [&](const replay::Emitted&) { ++decisions; });
        for (const auto& line : lines)
            if (!replayer.feed(line).empty()) state.SkipWithError("the sample day does not replay");
        benchmark::DoNotOptimize(decisions);
    }
}
BENCHMARK(replaySampleDay)->Unit(benchmark::kMillisecond);

} // namespace
