// The X11 backend on a real desktop. Run by hand in a Release build, inside the headless desktop:
//
//   scripts/headless-desktop -- build/release/platform/X11Bench
//
// ActivationToMainThread: from the request that makes another application's window active
// (_NET_ACTIVE_WINDOW, as a taskbar sends it) to the workspace's applicationActivated on the
// main thread, switching between two xterm processes; median and 99th percentile in counters.
// EventThreadIdle: what the X event thread costs over ten seconds in which nothing changes.
#include "platform/linux/X11Desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Desktop {
    std::shared_ptr<platform::x11::Connection> connection;
    std::unique_ptr<platform::x11::X11WindowSystem> windows;
    std::unique_ptr<platform::Workspace> workspace;
    std::vector<std::unique_ptr<QProcess>> terminals;
    std::vector<std::pair<std::int32_t, platform::WindowHandle>> targets;  // pid, window

    bool start() {
        connection = platform::x11::openDisplay(platform::Logger("com.quenlot.bench", "Activity", {platform::LogLevel::error, false, platform::standardErrorLogSink()}));
        if (!connection) return false;
        windows = platform::x11::makeWindowSystem(connection);
        workspace = platform::x11::makeWorkspace(connection);
        for (const char* title : {"Bench A", "Bench B"}) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("xterm"), {QStringLiteral("-T"), QString::fromLatin1(title), QStringLiteral("-e"),
                                                     QStringLiteral("sleep"), QStringLiteral("3600")});
            if (!process->waitForStarted(10000)) return false;
            const auto pid = static_cast<std::int32_t>(process->processId());
            terminals.push_back(std::move(process));
            for (int i = 0; i < 1000 && windows->windows(pid).empty(); ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (windows->windows(pid).empty()) return false;
            targets.emplace_back(pid, windows->windows(pid).front());
        }
        return true;
    }

    // Before the application object goes.
    void stop() {
        for (auto& process : terminals) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished(3000);
        }
        terminals.clear();
        workspace.reset();
        windows.reset();
        connection.reset();
    }
};

Desktop& desktop() {
    static Desktop d;
    static const bool started = d.start();
    if (!started) std::fprintf(stderr, "no X desktop: run under scripts/headless-desktop\n");
    return d;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void ActivationToMainThread(benchmark::State& state) {
    auto& d = desktop();
    if (d.targets.size() != 2) {
        state.SkipWithError("no X desktop");
        return;
    }
    std::vector<double> samples;
    int misses = 0;
    std::size_t next = 0;
    // Start from a known front.
    d.windows->raise(d.targets[1].second);
    for (auto _ : state) {
        // Named members rather than a structured binding, which clang 14's lambdas cannot capture.
        const auto pid = d.targets[next].first;
        const auto window = d.targets[next].second;
        next = 1 - next;
        QEventLoop loop;
        Clock::time_point arrived{};
        auto connection = QObject::connect(d.workspace.get(), &platform::Workspace::applicationActivated, &loop, [&](int activated) {
            if (activated != pid) return;
            arrived = Clock::now();
            loop.quit();
        });
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const auto sent = Clock::now();
        d.windows->raise(window);
        loop.exec();
        QObject::disconnect(connection);
        if (arrived == Clock::time_point{}) {
            ++misses;
            state.SetIterationTime(2.0);
            continue;
        }
        const std::chrono::duration<double> elapsed = arrived - sent;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["max_ms"] = percentile(samples, 1.0);
    state.counters["misses"] = misses;
}
BENCHMARK(ActivationToMainThread)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The event thread's task folder, found by the name it gives itself.
std::filesystem::path eventThread() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "quenlot-x11") return task.path();
    }
    return {};
}

struct ThreadCost {
    double cpuNanoseconds = 0;  // from schedstat: time spent on a CPU
    long wakeUps = 0;           // voluntary context switches: each return from a wait
};

ThreadCost costOf(const std::filesystem::path& task) {
    ThreadCost cost;
    std::ifstream schedstat(task / "schedstat");
    schedstat >> cost.cpuNanoseconds;
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) cost.wakeUps = std::stol(line.substr(24));
    }
    return cost;
}

void EventThreadIdle(benchmark::State& state) {
    auto& d = desktop();
    const auto task = eventThread();
    if (!d.connection || task.empty()) {
        state.SkipWithError("no event thread");
        return;
    }
    for (auto _ : state) {
        QCoreApplication::processEvents();
        const auto before = costOf(task);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const auto after = costOf(task);
        state.counters["cpu_us_in_10s"] = (after.cpuNanoseconds - before.cpuNanoseconds) / 1000.0;
        state.counters["wakeups_in_10s"] = double(after.wakeUps - before.wakeUps);
    }
}
BENCHMARK(EventThreadIdle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    desktop().stop();
    return 0;
}
