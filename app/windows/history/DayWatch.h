#pragma once

// Calls back at each local midnight, so that pages that show "today" move on to the new day
// while they stay open. The delay is taken again from the wall clock each time, so a clock
// change or a sleep across midnight is caught up at the next firing.
#include "platform/Scheduler.h"

#include <algorithm>
#include <functional>

namespace quenlot::history {

class DayWatch {
public:
    DayWatch(const platform::Clock& clock, platform::Scheduler& scheduler, std::function<void()> onNewDay)
        : clock_(clock), scheduler_(scheduler), onNewDay_(std::move(onNewDay)) {
        arm();
    }

    // The start of the current day.
    Date today() const { return clock_.calendar().startOfDay(clock_.now()); }

private:
    void arm() {
        const Calendar calendar = clock_.calendar();
        const Date now = clock_.now();
        const Date next = calendar.startOfDay(calendar.addingDays(1, calendar.startOfDay(now)));
        // A minimum keeps a clock that stands at midnight from spinning.
        timer_ = scheduler_.after(std::max<Duration>(next - now, 1), [this] {
            onNewDay_();
            arm();
        });
    }

    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    std::function<void()> onNewDay_;
    platform::Timer timer_;
};

} // namespace quenlot::history
