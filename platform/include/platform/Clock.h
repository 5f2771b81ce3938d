#pragma once

// Time as the services see it: wall time for what is shown and stored, a monotonic reading for
// cadences (setting the wall clock back stalls nothing), and the user's calendar for days.
#include "ContextCore/Activity.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"

#include <functional>
#include <memory>

#include <time.h>

namespace platform {

using quenlot::Date;
using quenlot::Duration;

class Clock : public quenlot::WallClock {
public:
    // Seconds on a clock that only moves forward and goes on while the machine sleeps; its origin
    // means nothing.
    virtual double monotonic() const = 0;
    // The user's calendar now: the local time zone and the locale.
    virtual quenlot::Calendar calendar() const = 0;
};

// The real clocks. The calendar follows the system's time zone when it changes while the
// program runs (see SystemTimeZone); the process's TZ, when set, stays.
class SystemClock final : public Clock {
public:
    // How a clock of the system is read: clock_gettime, or a test's stand-in.
    using ClockReader = std::function<int(clockid_t, timespec*)>;

    explicit SystemClock(ClockReader read = ::clock_gettime);
    Date now() const override;
    double monotonic() const override;
    quenlot::Calendar calendar() const override;

private:
    struct Zone;
    std::shared_ptr<Zone> zone_;
    ClockReader read_;
};

// Time that stands still until a test moves it. `advance` moves wall and monotonic time
// together; `setWallTime` moves only the wall clock, as a user setting the clock would.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Date start = Date(), quenlot::Calendar calendar = quenlot::Calendar("UTC", "en_US"))
        : wall_(start), calendar_(std::move(calendar)) {}

    Date now() const override { return wall_; }
    double monotonic() const override { return monotonic_; }
    quenlot::Calendar calendar() const override { return calendar_; }

    void advance(Duration seconds) {
        wall_ += seconds;
        monotonic_ += seconds;
    }
    void setWallTime(Date d) { wall_ = d; }
    void setCalendar(quenlot::Calendar calendar) { calendar_ = std::move(calendar); }

private:
    Date wall_;
    double monotonic_ = 0;
    quenlot::Calendar calendar_;
};

} // namespace platform
