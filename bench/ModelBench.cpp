// The application model's costs. Run by hand in a Release build:
//
//   build/release/bench/ModelBench --benchmark_filter=RecordedHour
//   scripts/headless-desktop -- build/release/bench/ModelBench --benchmark_filter=IdleProgram
//
// RecordedHour: an hour of recorded activity (a window switch every ten seconds, the one-second
// ticks in between) fed through the model on the scripted desktop and virtual time, as fast as
// it goes, into a store file: events per second, and the store's size afterwards.
// IdleProgram/windows:N: the quenlot program on the current display with nobody at it, beside N
// plain windows of the benchmark's own that do nothing: its CPU time over QUENLOT_IDLE_SECONDS
// (300 by default) after QUENLOT_IDLE_SETTLE_SECONDS (10 by default) to settle, as a share of one
// core, and its resident memory, and how often its threads wake up. The windows are made, and
// listed by the window manager, before the program starts; their cost should not show.
#include "SampleActivity.h"

#include "model/AppModel.h"
#include "model/LoggingNotchController.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeLanguageModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Plain windows that do nothing once the window manager has them; they go with the connection.
class IdleWindows {
public:
    explicit IdleWindows(int count) : c_(xcb_connect(nullptr, nullptr)), count_(count) {
        if (xcb_connection_has_error(c_)) return;
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        clientList_ = atom("_NET_CLIENT_LIST");
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        for (int i = 0; i < count; ++i) {
            const auto window = xcb_generate_id(c_);
            const auto x = static_cast<std::int16_t>(i * 7 % 1000);
            const auto y = static_cast<std::int16_t>(i * 3 % 600);
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, x, y, 50, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, 0, nullptr);
            // Placed by the program (WM_NORMAL_HINTS: USPosition and PPosition), so that the
            // manager does not search a free place for each, which takes it minutes for thousands.
            const std::uint32_t hints[18] = {1 | 4, std::uint32_t(x), std::uint32_t(y), 50, 40};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                18, hints);
            xcb_map_window(c_, window);
            if (i % 100 == 99) sync();
        }
        sync();
    }
    ~IdleWindows() { xcb_disconnect(c_); }
    IdleWindows(const IdleWindows&) = delete;
    IdleWindows& operator=(const IdleWindows&) = delete;

    // Until the manager lists them all and has stopped moving the focus among them; false when
    // it has not within ten minutes.
    bool settle() {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 10min;
        auto steadySince = std::chrono::steady_clock::now();
        std::uint32_t active = 0;
        while (std::chrono::steady_clock::now() < deadline && !xcb_connection_has_error(c_)) {
            const auto listed = words(clientList_).size();
            const auto now = words(activeWindow_);
            const std::uint32_t front = now.empty() ? 0 : now.front();
            if (listed < std::size_t(count_) || front != active) steadySince = std::chrono::steady_clock::now();
            active = front;
            if (std::chrono::steady_clock::now() - steadySince >= 3s) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_atom_t atom(std::string_view name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }
    std::vector<std::uint32_t> words(xcb_atom_t property) {
        auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, property, XCB_ATOM_WINDOW, 0, 1u << 20),
                                             nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    xcb_connection_t* c_;
    int count_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t clientList_ = XCB_NONE;
    xcb_atom_t activeWindow_ = XCB_NONE;
};

void IdleProgram(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run it inside scripts/headless-desktop");
        return;
    }
    const char* seconds = std::getenv("QUENLOT_IDLE_SECONDS");
    const int measured = seconds ? std::atoi(seconds) : 300;
    const char* settleSeconds = std::getenv("QUENLOT_IDLE_SETTLE_SECONDS");
    const int settle = settleSeconds ? std::atoi(settleSeconds) : 10;
    const auto windowCount = static_cast<int>(state.range(0));
    IdleWindows windows(windowCount);
    if (windowCount > 0 && !windows.settle()) {
        state.SkipWithError("the window manager did not list the windows: run it inside scripts/headless-desktop");
        return;
    }
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>(QUENLOT_PROGRAM), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, QUENLOT_PROGRAM, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("quenlot did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(settle));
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
BENCHMARK(IdleProgram)->ArgName("windows")->Arg(0)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
