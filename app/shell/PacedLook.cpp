#include "shell/PacedLook.h"

#include <algorithm>
#include <utility>

namespace quenlot {

PacedLook::PacedLook(platform::Scheduler& scheduler, platform::Duration gap, std::function<void()> look)
    : scheduler_(scheduler), gap_(gap), look_(std::move(look)) {}

void PacedLook::request() {
    if (looking_) {
        again_ = true;
        return;
    }
    if (waiting_.isActive()) return;
    const double now = scheduler_.clock().monotonic();
    const double delay = lastStart_ ? std::max(0.0, *lastStart_ + gap_ - now) : 0.0;
    waiting_ = scheduler_.after(delay, [this] { start(); });
}

void PacedLook::start() {
    looking_ = true;
    again_ = false;
    lastStart_ = scheduler_.clock().monotonic();
    look_();
}

void PacedLook::finished() {
    if (!looking_) return;
    looking_ = false;
    if (std::exchange(again_, false)) request();
}

void PacedLook::cancel() {
    waiting_.cancel();
    looking_ = false;
    again_ = false;
}

} // namespace quenlot
