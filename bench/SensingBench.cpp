// Sensing on a real desktop. Run by hand in a Release build, inside the headless desktop:
//
//   scripts/headless-desktop -- build/release/bench/SensingBench
//
// SwitchToActivityEvent: from the request that makes another window active (_NET_ACTIVE_WINDOW,
// as a taskbar sends it) to the activity monitor's event taken on the main thread, through the
// accessibility client (window facts, the document source over AT-SPI) and the permission; 200
// switches between two xterms, then between an xterm and mousepad; median and 99th percentile
// in counters.
// SwitchCpu: the process's CPU time (all its threads) per switch between two xterms, from the
// manager's change of the active window through everything the switch sets off: 100 switches,
// one every 0.3 s, less what the same ticking costs without them. Its threads' context switches
// per switch count the wake-ups, which cost the most on a busy or virtual machine and vary less
// with its load.
// Most of a switch's time is spent in the kernel (waits, wake-ups, sockets), which callgrind does
// not see: profile it with perf record -g over the benchmark instead.
// MonitorIdle: the process's CPU time over 60 s in which nothing changes, the monitor running.
#include "storage/Log.h"

#include "sensing/ActivityMonitor.h"

#include "platform/linux/Atspi.h"
#include "platform/linux/X11Desktop.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

platform::Logger quietLogger() {
    return platform::Logger("com.quenlot.bench", "Activity",
                            {platform::LogLevel::error, false, platform::standardErrorLogSink()});
}

platform::Task<> collect(platform::Channel<quenlot::ActivityEvent>& channel,
                         std::function<void(const quenlot::ActivityEvent&)> take) {
    while (auto event = co_await channel.next()) take(*event);
}

// Makes a window active as a taskbar does, on a connection of its own that is only written to.
class Taskbar {
public:
    Taskbar() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;  // no display: the benchmarks say so and skip
        const std::string_view name = "_NET_ACTIVE_WINDOW";
        auto* atom = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        if (atom) activeWindow_ = atom->atom;
        std::free(atom);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Taskbar() { xcb_disconnect(c_); }
    Taskbar(const Taskbar&) = delete;
    Taskbar& operator=(const Taskbar&) = delete;

    void activate(platform::WindowHandle window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = activeWindow_;
        message.data.data32[0] = 2;  // a pager or taskbar acting for the user
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_atom_t activeWindow_ = XCB_NONE;
    xcb_window_t root_ = XCB_NONE;
};

struct Sensing {
    platform::SystemClock clock;
    std::unique_ptr<platform::QtScheduler> scheduler;
    std::shared_ptr<platform::x11::Connection> connection;
    std::unique_ptr<platform::x11::X11WindowSystem> windows;
    std::unique_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::atspi::AccessibilityBus> bus;
    std::unique_ptr<platform::atspi::DesktopAccessibilityTrust> trust;
    std::unique_ptr<platform::atspi::AtspiBrowserTabs> tabs;
    std::unique_ptr<quenlot::Permissions> permissions;
    std::unique_ptr<quenlot::AccessibilityClient> ax;
    std::unique_ptr<quenlot::BrowserTabsReader> browsers;
    std::unique_ptr<quenlot::ActivityMonitor> monitor;
    std::vector<std::unique_ptr<QProcess>> terminals;
    std::vector<std::pair<std::int32_t, platform::WindowHandle>> targets; // pid, window
    std::function<void(const quenlot::ActivityEvent&)> onEvent = [](const quenlot::ActivityEvent&) {};
    QTemporaryFile document;
    Taskbar taskbar;

    // Starts the program and waits for its window.
    bool launch(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->start(program, arguments);
        if (!process->waitForStarted(10000)) return false;
        const auto pid = static_cast<std::int32_t>(process->processId());
        terminals.push_back(std::move(process));
        for (int i = 0; i < 1000 && windows->windows(pid).empty(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (windows->windows(pid).empty()) return false;
        targets.emplace_back(pid, windows->windows(pid).front());
        return true;
    }

    bool start() {
        scheduler = std::make_unique<platform::QtScheduler>(clock);
        connection = platform::x11::openDisplay(quietLogger());
        if (!connection) return false;
        windows = platform::x11::makeWindowSystem(connection);
        workspace = platform::x11::makeWorkspace(connection);
        bus = platform::atspi::sessionAccessibilityBus(clock);
        windows->setDocumentSource(platform::atspi::makeDocumentSource(bus));
        trust = std::make_unique<platform::atspi::DesktopAccessibilityTrust>(bus);
        tabs = std::make_unique<platform::atspi::AtspiBrowserTabs>(bus, quietLogger());
        for (const char* title : {"Bench A", "Bench B"}) {
            if (!launch(QStringLiteral("xterm"), {QStringLiteral("-T"), QString::fromLatin1(title), QStringLiteral("-e"),
                                                  QStringLiteral("sleep"), QStringLiteral("3600")})) {
                return false;
            }
        }
        // A GTK editor that shows the document's path in its title, when one is installed.
        if (document.open()) {
            document.write("notes\n");
            document.close();
            launch(QStringLiteral("mousepad"), {document.fileName()});
        }
        permissions = std::make_unique<quenlot::Permissions>(*trust, *scheduler, quietLogger());
        ax = std::make_unique<quenlot::AccessibilityClient>(*windows, *scheduler, platform::SerialWorker::Mode::thread,
                                                            quietLogger());
        browsers = std::make_unique<quenlot::BrowserTabsReader>(*tabs, *scheduler, platform::SerialWorker::Mode::thread,
                                                                quietLogger());
        monitor = std::make_unique<quenlot::ActivityMonitor>(*permissions, *ax, *browsers, *workspace, *scheduler,
                                                             clock, quietLogger());
        permissions->start();
        monitor->start();
        platform::detach(collect(monitor->events(), [this](const quenlot::ActivityEvent& e) { onEvent(e); }));
        return permissions->isAccessibilityTrusted();
    }

    // Before the application object goes.
    void stop() {
        monitor.reset();
        browsers.reset();
        ax.reset();
        permissions.reset();
        QCoreApplication::sendPostedEvents();
        for (auto& process : terminals) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished(3000);
        }
        terminals.clear();
        tabs.reset();
        trust.reset();
        workspace.reset();
        windows.reset();
        connection.reset();
        bus.reset();
        scheduler.reset();
    }
};

Sensing& sensing() {
    static Sensing s;
    static const bool started = s.start();
    if (!started) std::fprintf(stderr, "no X desktop with AT-SPI: run under scripts/headless-desktop\n");
    return s;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Argument 0: between two xterms; 1: between an xterm and the GTK editor, whose document is
// looked for over AT-SPI and found in its title.
void SwitchToActivityEvent(benchmark::State& state) {
    auto& s = sensing();
    const std::size_t other = state.range(0) == 0 ? 1 : 2;
    if (s.targets.size() <= other || !s.monitor) {
        state.SkipWithError(other == 1 ? "no X desktop" : "no mousepad");
        return;
    }
    std::vector<double> samples;
    int misses = 0;
    bool toOther = true;
    for (auto _ : state) {
        const auto [pid, window] = s.targets[toOther ? other : 0];
        toOther = !toOther;
        QEventLoop loop;
        Clock::time_point arrived{};
        s.onEvent = [&, pid = pid](const quenlot::ActivityEvent& event) {
            if (event.pid != pid || arrived != Clock::time_point{}) return;
            arrived = Clock::now();
            loop.quit();
        };
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const auto sent = Clock::now();
        s.windows->raise(window);
        loop.exec();
        s.onEvent = [](const quenlot::ActivityEvent&) {};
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
BENCHMARK(SwitchToActivityEvent)->Arg(0)->Arg(1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Context switches of all the process's threads so far.
long contextSwitches() {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(24));
            if (line.starts_with("nonvoluntary_ctxt_switches:")) total += std::stol(line.substr(27));
        }
    }
    return total;
}

// Runs the event loop for `seconds`.
void settle(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The process's CPU time and context switches over `ticks` turns of a 0.3 s ticker, the windows
// switched at each turn or not.
struct Spent {
    double cpu = 0;
    long wakeUps = 0;
    int events = 0;
};
Spent overTicks(Sensing& s, int ticks, bool switching) {
    Spent spent;
    std::size_t next = 1;
    int turn = 0;
    s.onEvent = [&](const quenlot::ActivityEvent&) { ++spent.events; };
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(300);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (turn++ == ticks) {
            loop.quit();
            return;
        }
        if (!switching) return;
        // Asked as a taskbar asks, with no question to the server first: what is counted is
        // the watcher's work, not that of whoever switches.
        s.taskbar.activate(s.targets[next].second);
        next = 1 - next;
    });
    const auto cpuBefore = processCpuSeconds();
    const auto wakeUpsBefore = contextSwitches();
    ticker.start();
    loop.exec();
    spent.cpu = processCpuSeconds() - cpuBefore;
    spent.wakeUps = contextSwitches() - wakeUpsBefore;
    s.onEvent = [](const quenlot::ActivityEvent&) {};
    return spent;
}

// What a switch adds to the same ticking without switches.
void SwitchCpu(benchmark::State& state) {
    auto& s = sensing();
    if (s.targets.size() < 2 || !s.monitor) {
        state.SkipWithError("no X desktop");
        return;
    }
    // Both windows have been in front once, so what is learnt at a first sight is not counted.
    for (const std::size_t i : {0, 1, 0}) {
        s.windows->raise(s.targets[i].second);
        settle(0.3);
    }
    constexpr int switches = 100;
    constexpr int quietTicks = 40;
    for (auto _ : state) {
        const auto quiet = overTicks(s, quietTicks, false);
        const auto busy = overTicks(s, switches, true);
        state.counters["cpu_ms_per_switch"] = (busy.cpu / switches - quiet.cpu / quietTicks) * 1000.0;
        state.counters["context_switches_per_switch"] =
            double(busy.wakeUps) / switches - double(quiet.wakeUps) / quietTicks;
        state.counters["misses"] = std::max(0, switches - busy.events);
    }
}
BENCHMARK(SwitchCpu)->Iterations(1)->Unit(benchmark::kSecond);

void MonitorIdle(benchmark::State& state) {
    auto& s = sensing();
    if (!s.monitor) {
        state.SkipWithError("no X desktop");
        return;
    }
    int events = 0;
    for (auto _ : state) {
        // Whatever the last switch left settles first.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        s.onEvent = [&](const quenlot::ActivityEvent&) { ++events; };
        const auto before = processCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_ms_in_60s"] = (processCpuSeconds() - before) * 1000.0;
        state.counters["events"] = events;
        s.onEvent = [](const quenlot::ActivityEvent&) {};
    }
}
BENCHMARK(MonitorIdle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sensing().stop();
    return 0;
}
