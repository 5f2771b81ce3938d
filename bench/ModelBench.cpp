// The application model's costs. Run by hand in a Release build:
//
//   build/release/bench/ModelBench --benchmark_filter=RecordedHour
//   scripts/headless-desktop -- build/release/bench/ModelBench --benchmark_filter=IdleProgram
//
// RecordedHour: an hour of recorded activity (a window switch every ten seconds, the one-second
// ticks in between) fed through the model on the scripted desktop and virtual time, as fast as
// it goes, into a store file: events per second, and the store's size afterwards.
// IdleProgram: the quenlot program on the current display with nobody at it: its CPU time over
// QUENLOT_IDLE_SECONDS (300 by default) after ten seconds to settle, as a share of one core, and
// its resident memory, and how often its threads wake up.
#include "SampleActivity.h"

#include "model/AppModel.h"
#include "model/LoggingNotchController.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeLanguageModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace quenlot;

namespace {

platform::Logger quiet(std::string_view category) {
    return platform::Logger("com.quenlot.bench", std::string(category),
                            platform::LogConfiguration{platform::LogLevel::fault, false,
                                                       std::make_shared<platform::RecordingLogSink>()});
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

void RecordedHour(benchmark::State& state) {
    constexpr int hour = 3600;
    constexpr int switchEvery = 10;
    std::uintmax_t storeBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = std::filesystem::temp_directory_path() / ("quenlot-model-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        const auto file = folder / "Quenlot.store";
        {
            platform::VirtualClock clock{Date(757'382'400 + 9 * 3600)};
            platform::VirtualScheduler scheduler{clock};
            platform::MemoryUserDefaults defaults;
            platform::fake::FakeDesktop desktop;
            platform::fake::FakeLanguageModel languageModel{scheduler, platform::LanguageModelAvailability::unsupported};
            Store store(Store::Location::file(file), quiet("Persistence"));
            AppServices services{clock,         scheduler,        defaults,       desktop.workspace, desktop.windows,
                                 desktop.trust, desktop.browsers, desktop.idle,   desktop.audio,     desktop.calendar,
                                 desktop.screens, desktop.files,  languageModel};
            services.notch = std::make_unique<LoggingNotchController>(scheduler, desktop.screens, quiet("Notch"));
            services.workerMode = platform::SerialWorker::Mode::inline_;
            services.loggers = ModelLoggers{quiet("Activity"), quiet("Accessibility"), quiet("Browsers"),
                                            quiet("Permissions"), quiet("Restore"), quiet("Engine"),
                                            quiet("Notch"), quiet("Persistence"), quiet("Intelligence")};
            AppModel model(store, std::move(services));
            model.start();
            scheduler.runUntilIdle();
            state.ResumeTiming();

            for (int second = 0; second < hour; second += switchEvery) {
                model.monitor().events().send(bench::sampleEvent(second / switchEvery, clock.now()));
                scheduler.advance(switchEvery);
            }

            state.PauseTiming();
        }
        storeBytes = sizeOf(file) + sizeOf(file.string() + "-wal");
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (hour / switchEvery));
    state.counters["store_kB"] = static_cast<double>(storeBytes) / 1024;
}
BENCHMARK(RecordedHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds of CPU (user and system) the process has used.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    // Fields 3 to 13 come first; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A "VmRSS"-like line of /proc/<pid>/status, in kB.
double statusKB(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1));
    }
    return 0;
}

// Times each of the process's threads went to sleep and was woken since it started (its
// voluntary context switches), by thread id.
std::map<std::string, double> wakeUps(pid_t pid) {
    std::map<std::string, double> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:")) {
                threads[task.path().filename().string()] = std::stod(line.substr(line.find(':') + 1));
            }
        }
    }
    return threads;
}

// The wake-ups between two readings: a thread seen in both counts its difference, one started
// in between all of its own. A thread that ended in between is not counted (the pool's idle
// threads end after half a minute), so this is a floor.
double wakeUpsBetween(const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
    double total = 0;
    for (const auto& [thread, count] : after) {
        const auto earlier = before.find(thread);
        total += earlier == before.end() ? count : count - earlier->second;
    }
    return total;
}

void IdleProgram(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run it inside scripts/headless-desktop");
        return;
    }
    const char* seconds = std::getenv("QUENLOT_IDLE_SECONDS");
    const int measured = seconds ? std::atoi(seconds) : 300;
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>(QUENLOT_PROGRAM), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, QUENLOT_PROGRAM, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("quenlot did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double before = cpuSeconds(pid);
        const auto wokenBefore = wakeUps(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(measured));
        const double used = cpuSeconds(pid) - before;
        const double woken = wakeUpsBetween(wokenBefore, wakeUps(pid));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent"] = 100 * used / elapsed;
        state.counters["wakeups_per_s"] = woken / elapsed;
        state.counters["rss_MB"] = statusKB(pid, "VmRSS") / 1024;
        state.counters["peak_rss_MB"] = statusKB(pid, "VmHWM") / 1024;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.counters["clean_exit"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
}
BENCHMARK(IdleProgram)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
