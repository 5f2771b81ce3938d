#pragma once

// Delays and repeating ticks on the thread that owns them (the GUI thread). Every delay is held
// by its owner through a Timer: replacing, cancelling or destroying the handle stops it, so a
// superseded delay can never fire. The application gets Qt's timers; tests get a virtual
// scheduler whose time moves only when the test says so.
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class IdleSession;

namespace detail {
class TimerEntry {
public:
    virtual ~TimerEntry() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
} // namespace detail

// The owner's handle of one pending delay or repeating tick.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&& other) noexcept = default;
    // The delay held before is cancelled.
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            entry_ = std::move(other.entry_);
        }
        return *this;
    }
    ~Timer() { cancel(); }

    void cancel() {
        if (entry_) entry_->cancel();
        entry_.reset();
    }
    // A one-shot delay is active until it has run; a repeating one until it is stopped.
    bool isActive() const { return entry_ && entry_->isActive(); }

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual const Clock& clock() const = 0;

    // Runs `action` once, `delay` seconds from now on the monotonic clock (time asleep counts).
    [[nodiscard]] virtual Timer after(Duration delay, std::function<void()> action) = 0;
    // Runs `action` every `interval` seconds, the first time one interval from now.
    [[nodiscard]] virtual Timer every(Duration interval, std::function<void()> action) = 0;
    // Runs `action` after the work in hand, on this thread; it cannot be cancelled.
    virtual void post(std::function<void()> action) = 0;
};

// Qt's precise timers and queued calls on the thread that makes it. Delays and ticks are due
// on the clock's monotonic time, which goes on while the machine sleeps; Qt's timers do not,
// so every wake-up of the thread looks at that clock again.
class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(const Clock& clock);
    ~QtScheduler() override;

    const Clock& clock() const override { return clock_; }
    Timer after(Duration delay, std::function<void()> action) override;
    Timer every(Duration interval, std::function<void()> action) override;
    void post(std::function<void()> action) override;
    // Runs at once what fell due while the machine slept; called when it wakes.
    void recheck();
    // Rechecks each time `session` says the machine woke, then calls `rechecked`; for as long as
    // both live.
    void recheckWhenWaking(IdleSession& session, std::function<void()> rechecked = {});

private:
    struct Context;
    const Clock& clock_;
    std::unique_ptr<Context> context_;
};

} // namespace platform
