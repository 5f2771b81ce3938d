#include "platform/Clock.h"

#include "platform/SystemTimeZone.h"

#include <unicode/locid.h>

#include <chrono>
#include <mutex>

#include <time.h>

namespace platform {

// The calendar of the zone read last, rebuilt only when the zone changes.
struct SystemClock::Zone {
    SystemTimeZone system;
    std::mutex mutex;
    std::optional<std::string> identifier;
    std::optional<quenlot::Calendar> calendar;
};

SystemClock::SystemClock(ClockReader read) : zone_(std::make_shared<Zone>()), read_(std::move(read)) {}

Date SystemClock::now() const { return quenlot::SystemClock().now(); }

// CLOCK_BOOTTIME, not steady_clock's CLOCK_MONOTONIC: it goes on counting while the machine
// sleeps, so a cadence measured across a suspend sees the time that really passed.
double SystemClock::monotonic() const {
    timespec now{};
    if (!read_ || read_(CLOCK_BOOTTIME, &now) != 0) {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

quenlot::Calendar SystemClock::calendar() const {
    auto identifier = zone_->system.identifier();
    std::lock_guard lock(zone_->mutex);
    if (!zone_->calendar || identifier != zone_->identifier) {
        zone_->identifier = identifier;
        std::optional<quenlot::Calendar> calendar;
        if (identifier) {
            calendar.emplace(*identifier, icu::Locale::getDefault().getName());
            // A name the zone database does not know leaves ICU's own reading of the system.
            if (calendar->timeZoneID() != *identifier) calendar.reset();
        }
        zone_->calendar = calendar ? std::move(*calendar) : quenlot::Calendar::current();
    }
    return *zone_->calendar;
}

} // namespace platform
