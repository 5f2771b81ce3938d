// What one settings write costs the interface thread when the file holds many entries: the
// program writes `lastActive` every minute, and a filter switched or a focus started writes too.
// The write encodes the whole file, writes it to a temporary file, syncs it and renames it.
#include "platform/FileUserDefaults.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path root;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quenlot-defaults-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(root); }
};

// `count` small entries, each an integer.
platform::DefaultsFile entries(std::int64_t count) {
    platform::DefaultsFile file;
    for (std::int64_t i = 0; i < count; ++i) file.values.emplace("entry" + std::to_string(i), i);
    return file;
}

// That many small entries (about 47 bytes each in the file, as in a file of 62,500 entries and
// 2.94 MB), written once, then read by the store that is measured.
void BM_OneWriteAmong(benchmark::State& state) {
    Folder folder;
    quenlot::ManualClock clock{quenlot::Date::fromUnix(1'714'558'500)};
    const platform::Logger logger("bench", "Persistence",
                                  {platform::LogLevel::error, false, std::make_shared<platform::RecordingLogSink>()});
    {
        platform::FileUserDefaults defaults(folder.root, clock, logger);
        defaults.set("seed", 0);
        const auto text = platform::encodeDefaults(entries(state.range(0)));
        FILE* out = std::fopen(defaults.filePath().c_str(), "w");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    platform::FileUserDefaults defaults(folder.root, clock, logger);
    double minute = 0;
    for (auto _ : state) defaults.set("lastActive", quenlot::Date(minute += 60));
    state.counters["file bytes"] = static_cast<double>(fs::file_size(defaults.filePath()));
}
BENCHMARK(BM_OneWriteAmong)->Arg(100)->Arg(60'000)->Unit(benchmark::kMillisecond);

// The file read at the start, before the program answers anything.
void BM_ReadAmong(benchmark::State& state) {
    const auto text = platform::encodeDefaults(entries(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::decodeDefaults(text));
}
BENCHMARK(BM_ReadAmong)->Arg(60'000)->Unit(benchmark::kMillisecond);

// The text of the file alone, the part of a write that is processor time.
void BM_EncodeAmong(benchmark::State& state) {
    const auto file = entries(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(platform::encodeDefaults(file));
}
BENCHMARK(BM_EncodeAmong)->Arg(60'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
