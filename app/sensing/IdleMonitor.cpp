#include "sensing/IdleMonitor.h"

#include "storage/Log.h"

namespace quenlot {

namespace {
constexpr Duration pollInterval = 2;
}

IdleMonitor::IdleMonitor(platform::IdleSession& session, platform::Scheduler& scheduler, double threshold,
                         platform::Logger logger)
    : session_(session),
      scheduler_(scheduler),
      logger_(std::move(logger)),
      changes_(scheduler, platform::Buffering::unbounded()),
      threshold_(threshold) {}

IdleMonitor::IdleMonitor(platform::IdleSession& session, platform::Scheduler& scheduler, double threshold)
    : IdleMonitor(session, scheduler, threshold, Log::engine()) {}

void IdleMonitor::start() {
    if (started_) return;
    started_ = true;

    // The connections die with the monitor (it is their context), so a notification that
    // arrives after it is gone does nothing.
    auto on = [this](auto signal, Reason reason, bool holds) {
        connect(&session_, signal, this, [this, reason, holds] { setReason(reason, holds, scheduler_.clock().now()); });
    };
    using S = platform::IdleSession;
    on(&S::willSleep, Reason::asleep, true);
    on(&S::didWake, Reason::asleep, false);
    on(&S::sessionResignedActive, Reason::sessionInactive, true);
    on(&S::sessionBecameActive, Reason::sessionInactive, false);
    on(&S::screenLocked, Reason::locked, true);
    on(&S::screenUnlocked, Reason::locked, false);

    // The first reading as soon as the loop runs, then one every two seconds. The timer is
    // ours, so the poll stops with the monitor.
    pollTask_ = scheduler_.after(0, [this] {
        pollIdle();
        pollTask_ = scheduler_.every(pollInterval, [this] { pollIdle(); });
    });
}

void IdleMonitor::pollIdle() {
    const auto idle = session_.secondsSinceLastInput();
    // Without a reading (no display), missing input simply never counts.
    if (!idle) return;
    setReason(Reason::noInput, *idle >= threshold_, scheduler_.clock().now() - *idle);
}

void IdleMonitor::setReason(Reason reason, bool holds, Date at) {
    const bool wasPresent = reasons_.empty();
    if (holds) reasons_.insert(reason);
    else reasons_.erase(reason);
    const bool isPresent = reasons_.empty();
    if (wasPresent == isPresent) return;

    logger_.info(LogText::idleChanged, isPresent ? LogText::idleEnded : LogText::idleBegan);
    changes_.send(isPresent ? IdleChange::ended() : IdleChange::began(at));
}

} // namespace quenlot

#include "moc_IdleMonitor.cpp"
