#pragma once

// Whether the user is at the computer. Four independent signals (no input for the threshold, a
// locked screen, a sleeping machine, a login session that is not the active one) merge into one
// away state, and only the moments at which it flips are published.
// moc cannot read the runtime's C++20 headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "platform/Channel.h"
#include "platform/IdleSession.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include "ContextCore/Date.h"
#endif

#include <QObject>

#include <set>
#include <variant>

namespace quenlot {

struct IdleChange {
    // The user has just become away; `since` is when the absence is taken to have started.
    struct Began {
        Date since;
        friend bool operator==(const Began&, const Began&) = default;
    };
    // The user is back.
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };

    std::variant<Began, Ended> value;

    static IdleChange began(Date since) { return {Began{since}}; }
    static IdleChange ended() { return {Ended{}}; }
    const Began* asBegan() const { return std::get_if<Began>(&value); }
    bool isEnded() const { return std::holds_alternative<Ended>(value); }

    friend bool operator==(const IdleChange&, const IdleChange&) = default;
};

class IdleMonitor final : public QObject {
    Q_OBJECT
public:
    // `threshold` in seconds: idle input from which the user counts as away.
    IdleMonitor(platform::IdleSession& session, platform::Scheduler& scheduler, double threshold,
                platform::Logger logger);
    // Logs to the engine's category.
    IdleMonitor(platform::IdleSession& session, platform::Scheduler& scheduler, double threshold);

    // Observes the session's notifications and starts the input poll, whose first reading is
    // taken at once. A second call does nothing.
    void start();

    // The published flips, for one consumer, kept without limit until read.
    platform::Channel<IdleChange>& changes() { return changes_; }

    double threshold() const { return threshold_; }
    // Takes effect at the next poll.
    void setThreshold(double seconds) { threshold_ = seconds; }

private:
    enum class Reason { noInput, locked, asleep, sessionInactive };

    void pollIdle();
    void setReason(Reason reason, bool holds, Date at);

    platform::IdleSession& session_;
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
    platform::Channel<IdleChange> changes_;
    double threshold_;
    std::set<Reason> reasons_;
    bool started_ = false;
    platform::Timer pollTask_;
};

} // namespace quenlot
