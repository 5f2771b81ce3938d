#pragma once

// A scheduler on a VirtualClock: nothing runs until the test advances time, and then every due
// action runs in order of its due time, with the clock set to that time while it runs. Delays
// of 0.03 s or one hour are exact and instant.
#include "platform/Scheduler.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(VirtualClock& clock);
    ~VirtualScheduler() override;
    VirtualScheduler(const VirtualScheduler&) = delete;
    VirtualScheduler& operator=(const VirtualScheduler&) = delete;

    const Clock& clock() const override { return clock_; }
    Timer after(Duration delay, std::function<void()> action) override;
    Timer every(Duration interval, std::function<void()> action) override;
    void post(std::function<void()> action) override;

    // Moves time forward by `seconds`, running everything that falls due on the way.
    void advance(Duration seconds);
    // Runs posted actions and those due now until none is left; time does not move.
    void runUntilIdle();
    // Advances to the next due action and runs it (and what it posts); false when none waits.
    bool runNext();
    // Actions waiting, posted ones included.
    std::size_t pendingCount() const;
    // Seconds from now to the next due action.
    std::optional<Duration> nextDelay() const;

private:
    struct Entry;
    using Key = std::pair<double, std::uint64_t>;  // (due monotonic time, order of scheduling)

    Timer schedule(Duration delay, Duration interval, std::function<void()> action);
    bool runOneDueBy(double limit);

    VirtualClock& clock_;
    std::uint64_t sequence_ = 0;
    std::map<Key, std::shared_ptr<Entry>> queue_;
};

} // namespace platform
