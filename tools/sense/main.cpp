// quenlot-sense: runs the activity, idle and microphone monitors on the current X display and
// prints every event, idle flip and microphone reading as one JSON line in the replay tool's input
// form, so that sensing can be watched live and a real session recorded and replayed. Ends
// cleanly on Ctrl+C or SIGTERM.
#include "LinuxDesktop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that everything is taken down in order.
bool quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << "usage: quenlot-sense\n"
                         "Prints every activity event, idle flip and microphone reading of the current X\n"
                         "display as one JSON line, the input form of quenlot-replay. Ctrl+C ends it.\n";
            return 0;
        }
        std::cerr << "usage: quenlot-sense\n";
        return 2;
    }

    QCoreApplication app(argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::cerr << "quenlot-sense: no X display: DISPLAY is not set\n";
        return 1;
    }
    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    auto desktop = quenlot::sense::openLinuxDesktop(clock, scheduler);
    if (!desktop) {
        std::cerr << "quenlot-sense: no X display: " << display << " does not answer\n";
        return 1;
    }
    if (!quitOnSignals()) {
        std::cerr << "quenlot-sense: cannot listen for signals\n";
        return 1;
    }
    auto session =
        std::make_unique<quenlot::sense::Session>(desktop->services(), scheduler, clock, [](const std::string& line) {
            std::cout << line << '\n' << std::flush;
        });
    session->start();
    const int status = app.exec();
    // The loops and delays that the session leaves end on the event loop: let them.
    session.reset();
    QCoreApplication::sendPostedEvents();
    return status;
}
