// The signal handlers do only what is safe in a handler: set flags, write a byte, arm an alarm,
// and at the alarm take the default action of the signal that came.
#include "platform/QuitSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace platform::QuitSignals {

namespace {

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t loopRunning = 0;
unsigned graceSeconds = 10;

void onAlarm(int) {
    // The start did not end in time after a quit was asked: end as the signal ends a program
    // that does not take it.
    const int signal = quitSignal;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void onQuit(int signal) {
    const bool first = quitSignal == 0;
    if (first) quitSignal = signal;
    if (first && loopRunning == 0) ::alarm(graceSeconds);
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

std::optional<int> install(std::chrono::seconds startGrace) {
    graceSeconds = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, startGrace.count()));
    if (pipeEnds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return std::nullopt;
    struct sigaction alarmAction {};
    alarmAction.sa_handler = onAlarm;
    sigemptyset(&alarmAction.sa_mask);
    struct sigaction quitAction {};
    quitAction.sa_handler = onQuit;
    sigemptyset(&quitAction.sa_mask);
    // One handler at a time: a second signal waits until the first has been taken.
    sigaddset(&quitAction.sa_mask, SIGINT);
    sigaddset(&quitAction.sa_mask, SIGTERM);
    sigaddset(&quitAction.sa_mask, SIGHUP);
    quitAction.sa_flags = SA_RESTART;
    if (::sigaction(SIGALRM, &alarmAction, nullptr) != 0 || ::sigaction(SIGINT, &quitAction, nullptr) != 0 ||
        ::sigaction(SIGTERM, &quitAction, nullptr) != 0)
        return std::nullopt;
    // A program started with SIGHUP ignored (nohup) was asked to outlive its terminal: it does.
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) != 0) return std::nullopt;
    if (hangUp.sa_handler != SIG_IGN && ::sigaction(SIGHUP, &quitAction, nullptr) != 0) return std::nullopt;
    return pipeEnds[0];
}

bool asked() { return quitSignal != 0; }

bool enterEventLoop() {
    // Marked first: a signal from here on finds the loop running, or is seen below.
    loopRunning = 1;
    if (quitSignal == 0) return true;
    // One that came just now armed no alarm: the end is bounded all the same. A deadline already
    // running is left exactly as it is (alarm() would round it to whole seconds, later too).
    itimerval running{};
    if (::getitimer(ITIMER_REAL, &running) != 0 || (running.it_value.tv_sec == 0 && running.it_value.tv_usec == 0))
        ::alarm(graceSeconds);
    return false;
}

} // namespace platform::QuitSignals
