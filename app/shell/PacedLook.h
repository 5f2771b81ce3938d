#pragma once

// A look at another service that a signal asks for, paced: a burst of requests is one look,
// a request while a look is out is one more look once it is in, and two looks start at least
// `gap` seconds apart. A peer that repeats a signal, or a name that comes and goes, costs a look
// every so often however fast it goes. The look itself is asynchronous: it says when it is over
// (answered, refused or out of time) by calling finished().
#include "platform/Scheduler.h"

#include <functional>
#include <optional>

namespace quenlot {

class PacedLook {
public:
    PacedLook(platform::Scheduler& scheduler, platform::Duration gap, std::function<void()> look);
    PacedLook(const PacedLook&) = delete;
    PacedLook& operator=(const PacedLook&) = delete;

    // A look is wanted: after the work in hand, or once the pace allows.
    void request();
    // The look started last is over.
    void finished();
    // Forgets the look out and any waiting (what they would tell no longer matters); the pace
    // is kept.
    void cancel();

    bool isLooking() const { return looking_; }
    bool isWaiting() const { return waiting_.isActive(); }

private:
    void start();

    platform::Scheduler& scheduler_;
    platform::Duration gap_;
    std::function<void()> look_;
    platform::Timer waiting_;
    bool looking_ = false;
    bool again_ = false;
    std::optional<double> lastStart_;
};

} // namespace quenlot
