#include "Sense.h"

#include "ContextCore/Json.h"
#include "ContextCore/Thresholds.h"

namespace quenlot::sense {

std::string eventLine(const ActivityEvent& event) { return toText(Json{{"event", event}}); }

std::string idleLine(const IdleChange& change, Date now) {
    if (const auto* began = change.asBegan()) return toText(Json{{"idleBegan", began->since}});
    return toText(Json{{"idleEnded", now}});
}

std::string microphoneLine(bool inUse, Date now) { return toText(Json{{"microphone", inUse}, {"at", now}}); }

Session::Session(DesktopServices desktop, platform::Scheduler& scheduler, const WallClock& clock,
                 std::function<void(const std::string& line)> write, platform::SerialWorker::Mode mode)
    : write_(std::move(write)),
      clock_(clock),
      permissions_(desktop.trust, scheduler),
      ax_(desktop.windows, scheduler, mode),
      browsers_(desktop.browsers, scheduler, mode),
      monitor_(permissions_, ax_, browsers_, desktop.workspace, scheduler, clock),
      // The default settings' threshold: what the application would use out of the box.
      idle_(desktop.idle, scheduler, Thresholds::standard().idleThreshold),
      microphone_(desktop.audio, scheduler) {}

void Session::start() {
    permissions_.start();
    monitor_.start();
    idle_.start();
    microphone_.start();
    platform::detach(writeEvents());
    platform::detach(writeIdleChanges());
    platform::detach(writeMicrophoneReadings());
}

platform::Task<> Session::writeEvents() {
    auto& events = monitor_.events();
    auto& write = write_;
    while (auto event = co_await events.next()) write(eventLine(*event));
}

platform::Task<> Session::writeIdleChanges() {
    auto& changes = idle_.changes();
    auto& write = write_;
    auto& clock = clock_;
    while (auto change = co_await changes.next()) write(idleLine(*change, clock.now()));
}

platform::Task<> Session::writeMicrophoneReadings() {
    auto& readings = microphone_.changes();
    auto& write = write_;
    auto& clock = clock_;
    while (auto inUse = co_await readings.next()) write(microphoneLine(*inUse, clock.now()));
}

} // namespace quenlot::sense
