#include "Sense.h"

#include "ContextCore/Json.h"

namespace quenlot::sense {

std::string eventLine(const ActivityEvent& event) { return toText(Json{{"event", event}}); }

Session::Session(DesktopServices desktop, platform::Scheduler& scheduler, const WallClock& clock,
                 std::function<void(const std::string& line)> write, platform::SerialWorker::Mode mode)
    : write_(std::move(write)),
      permissions_(desktop.trust, scheduler),
      ax_(desktop.windows, scheduler, mode),
      browsers_(desktop.browsers, scheduler, mode),
      monitor_(permissions_, ax_, browsers_, desktop.workspace, scheduler, clock) {}

void Session::start() {
    permissions_.start();
    monitor_.start();
    platform::detach(writeEvents());
}

platform::Task<> Session::writeEvents() {
    auto& events = monitor_.events();
    auto& write = write_;
    while (auto event = co_await events.next()) write(eventLine(*event));
}

} // namespace quenlot::sense
