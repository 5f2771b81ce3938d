#include "platform/Clock.h"

#include <chrono>

namespace platform {

Date SystemClock::now() const { return quenlot::SystemClock().now(); }

double SystemClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

quenlot::Calendar SystemClock::calendar() const { return quenlot::Calendar::current(); }

} // namespace platform
