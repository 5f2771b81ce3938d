#include "platform/VirtualScheduler.h"

#include <algorithm>
#include <cmath>

namespace platform {

struct VirtualScheduler::Entry final : detail::TimerEntry {
    std::function<void()> action;
    Duration interval = 0;  // 0: runs once
    bool active = true;

    void cancel() override {
        active = false;
        action = nullptr;
    }
    bool isActive() const override { return active; }
};

VirtualScheduler::VirtualScheduler(VirtualClock& clock) : clock_(clock) {}

VirtualScheduler::~VirtualScheduler() {
    // Anything still posted (a resumption after a cancellation) runs, so that no coroutine is
    // left suspended for ever; nothing that is merely due later runs.
    for (int round = 0; round < 1000; ++round) {
        auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&](const auto& item) { return item.first.first <= clock_.monotonic(); });
        if (it == queue_.end()) break;
        auto entry = it->second;
        queue_.erase(it);
        if (entry->active && entry->action && entry->interval == 0) {
            entry->active = false;
            auto action = std::move(entry->action);
            action();
        }
    }
    queue_.clear();
}

Timer VirtualScheduler::schedule(Duration delay, Duration interval, std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    entry->interval = interval;
    const double due = clock_.monotonic() + (delay > 0 ? delay : 0);
    queue_.emplace(Key{due, sequence_++}, entry);
    return Timer(entry);
}

Timer VirtualScheduler::after(Duration delay, std::function<void()> action) {
    return schedule(delay, 0, std::move(action));
}

Timer VirtualScheduler::every(Duration interval, std::function<void()> action) {
    // A repeating tick of no length would never let time move on.
    return schedule(interval, std::max(interval, 1e-6), std::move(action));
}

void VirtualScheduler::post(std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    queue_.emplace(Key{clock_.monotonic(), sequence_++}, entry);
}

bool VirtualScheduler::runOneDueBy(double limit) {
    while (!queue_.empty()) {
        auto it = queue_.begin();
        if (it->first.first > limit) return false;
        auto entry = it->second;
        const double due = it->first.first;
        queue_.erase(it);
        if (!entry->active || !entry->action) continue;
        if (due > clock_.monotonic()) clock_.advance(due - clock_.monotonic());
        if (entry->interval > 0) {
            queue_.emplace(Key{due + entry->interval, sequence_++}, entry);
            auto action = entry->action;
            action();
        } else {
            entry->active = false;
            auto action = std::move(entry->action);
            action();
        }
        return true;
    }
    return false;
}

void VirtualScheduler::advance(Duration seconds) {
    const double target = clock_.monotonic() + std::max(0.0, seconds);
    while (runOneDueBy(target)) {
    }
    if (target > clock_.monotonic()) clock_.advance(target - clock_.monotonic());
}

void VirtualScheduler::runUntilIdle() {
    while (runOneDueBy(clock_.monotonic())) {
    }
}

bool VirtualScheduler::runNext() {
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [](const auto& item) { return item.second->active && item.second->action; });
    if (it == queue_.end()) return false;
    const double due = it->first.first;
    while (runOneDueBy(due)) {
    }
    return true;
}

std::size_t VirtualScheduler::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(queue_.begin(), queue_.end(), [](const auto& item) {
        return item.second->active && item.second->action;
    }));
}

std::optional<Duration> VirtualScheduler::nextDelay() const {
    for (const auto& [key, entry] : queue_) {
        if (entry->active && entry->action) return std::max(0.0, key.first - clock_.monotonic());
    }
    return std::nullopt;
}

} // namespace platform
