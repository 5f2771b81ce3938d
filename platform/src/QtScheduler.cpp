#include "platform/Scheduler.h"

#include "platform/IdleSession.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Every delay and tick is due at an instant of the clock's monotonic time, the boot-time clock
// that goes on while the machine sleeps. Qt's timers count CLOCK_MONOTONIC, which stands still
// during a suspend, so they only say when to look again: one timer wakes the thread for the
// earliest instant, and each wake-up (and `recheck`, called when the machine wakes) runs
// everything whose instant has passed. A delay of 10 minutes taken before an hour's suspend
// runs at once after it, not 10 minutes later.
//
// Whole-second delays and ticks (the model's tick, the idle poll, the permission and update
// checks) share wake-ups: each is due on a whole second of CLOCK_MONOTONIC, the one Qt's
// timers run on, so that it runs in the same wake-up as the others due then. A delay lands on
// the first whole second from `alignmentEarliness` before its end on, so it may run up to that
// much early and less than a second late; a tick then keeps its phase. Qt's own coarse timers
// of whole seconds (the session bus watch) drift onto the same seconds.
using Steady = std::chrono::steady_clock;
// Instants and spans in whole nanoseconds, so that delays due on one second compare equal.
using Nanos = std::int64_t;
constexpr Nanos second = 1'000'000'000;
constexpr Nanos alignmentEarliness = 100'000'000;
// Qt's timers count whole milliseconds, so a wake-up may come a little before the due instant.
constexpr Nanos dueSlack = 2'000'000;
// Longer delays are due in 30 years; Qt's timers are set again at most every 24 days.
constexpr double longestDelay = 1e9;

bool isAligned(Duration seconds) { return seconds >= 1 && seconds < 1e6 && std::floor(seconds) == seconds; }

Nanos nanos(double seconds) { return static_cast<Nanos>(std::llround(seconds * 1e9)); }

Nanos steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

class Wheel;

class WheelEntry final : public detail::TimerEntry {
public:
    WheelEntry(std::weak_ptr<Wheel> wheel, Nanos due, Nanos interval, bool aligned, std::uint64_t order,
               std::function<void()> action)
        : wheel_(std::move(wheel)), due_(due), interval_(interval), aligned_(aligned), order_(order),
          action_(std::move(action)) {}

    void cancel() override;
    bool isActive() const override { return active_; }

private:
    friend class Wheel;
    std::weak_ptr<Wheel> wheel_;
    Nanos due_;       // on the clock's monotonic time
    Nanos interval_;  // zero for a one-shot delay
    bool aligned_;
    std::uint64_t order_;
    std::function<void()> action_;
    bool active_ = true;
};

class Wheel final : public std::enable_shared_from_this<Wheel> {
public:
    Wheel(QObject* context, const Clock& clock)
        : clock_(clock), timer_(new QTimer(context)), offset_(now() - steadyNow()) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fire(); });
    }
    ~Wheel() {
        if (timer_) timer_->stop();
    }

    std::shared_ptr<WheelEntry> add(Duration delay, bool repeats, std::function<void()> action) {
        const bool aligned = isAligned(delay);
        // NaN and negatives run at once.
        const Nanos span = delay > 0 ? nanos(std::min(delay, longestDelay)) : 0;
        auto entry = std::make_shared<WheelEntry>(weak_from_this(), dueAfter(now(), span, aligned),
                                                  repeats ? std::max<Nanos>(span, 1) : 0, aligned, nextOrder_++,
                                                  std::move(action));
        entries_.push_back(entry);
        arm();
        return entry;
    }

    void remove(const WheelEntry* entry) {
        std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
        arm();
    }

    // Runs everything due by the clock now, in order of due instant and then of setting, and
    // looks again when the next is due. Actions may set, cancel or drop entries, so those due
    // are taken out (or moved on) first.
    void fire() {
        const Nanos current = now();
        std::vector<std::shared_ptr<WheelEntry>> due;
        for (const auto& entry : entries_) {
            if (entry->due_ <= current + dueSlack) due.push_back(entry);
        }
        std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
            return a->due_ != b->due_ ? a->due_ < b->due_ : a->order_ < b->order_;
        });
        for (const auto& entry : due) {
            if (entry->interval_ == 0) {
                std::erase(entries_, entry);
            } else {
                entry->due_ += entry->interval_;
                // Ticks missed while the thread was busy or the machine slept are skipped; the
                // next one is set from now, on the whole seconds.
                if (entry->due_ <= current + dueSlack)
                    entry->due_ = dueAfter(current, entry->interval_, entry->aligned_);
            }
        }
        auto keepAlive = shared_from_this();
        for (const auto& entry : due) {
            if (!entry->active_) continue;
            if (entry->interval_ == 0) {
                entry->active_ = false;
                auto action = std::move(entry->action_);
                action();
            } else {
                auto action = entry->action_;
                action();
            }
        }
        arm();
    }

private:
    Nanos now() const { return nanos(clock_.monotonic()); }

    // The clock's monotonic time less Qt's. It moves only when the machine sleeps; reading the
    // two clocks one after the other adds a jitter of some nanoseconds, which is ignored so that
    // delays due on one second stay equal.
    Nanos offset() {
        const Nanos measured = now() - steadyNow();
        if (std::llabs(measured - offset_) > 1'000'000) offset_ = measured;
        return offset_;
    }

    // The instant `span` after `from`, moved onto a whole second of Qt's clock when aligned.
    Nanos dueAfter(Nanos from, Nanos span, bool aligned) {
        if (!aligned) return from + span;
        const Nanos offset = this->offset();
        const Nanos earliest = from - offset + span - alignmentEarliness;
        const Nanos whole = (earliest / second + (earliest % second > 0 ? 1 : 0)) * second;
        return whole + offset;
    }

    void arm() {
        if (!timer_) return;
        if (entries_.empty()) {
            timer_->stop();
            return;
        }
        const auto next = std::min_element(entries_.begin(), entries_.end(),
                                           [](const auto& a, const auto& b) { return a->due_ < b->due_; });
        const Nanos wait = (*next)->due_ - now();
        const Nanos ms = wait <= 0 ? 0 : (wait + 999'999) / 1'000'000;
        timer_->start(static_cast<int>(std::min<Nanos>(ms, std::numeric_limits<int>::max())));
    }

    const Clock& clock_;
    QPointer<QTimer> timer_;
    std::vector<std::shared_ptr<WheelEntry>> entries_;
    std::uint64_t nextOrder_ = 0;
    Nanos offset_;
};

void WheelEntry::cancel() {
    if (!active_) return;
    active_ = false;
    if (auto wheel = wheel_.lock()) wheel->remove(this);
}

} // namespace

struct QtScheduler::Context {
    explicit Context(const Clock& clock) : wheel(std::make_shared<Wheel>(&object, clock)) {}
    QObject object;
    std::shared_ptr<Wheel> wheel;
};

QtScheduler::QtScheduler(const Clock& clock) : clock_(clock), context_(std::make_unique<Context>(clock)) {}

QtScheduler::~QtScheduler() = default;

Timer QtScheduler::after(Duration delay, std::function<void()> action) {
    return Timer(context_->wheel->add(delay, false, std::move(action)));
}

Timer QtScheduler::every(Duration interval, std::function<void()> action) {
    return Timer(context_->wheel->add(interval, true, std::move(action)));
}

void QtScheduler::recheck() { context_->wheel->fire(); }

void QtScheduler::recheckWhenWaking(IdleSession& session, std::function<void()> rechecked) {
    QObject::connect(&session, &IdleSession::didWake, &context_->object, [this, rechecked = std::move(rechecked)] {
        recheck();
        if (rechecked) rechecked();
    });
}

void QtScheduler::post(std::function<void()> action) {
    QMetaObject::invokeMethod(&context_->object, std::move(action), Qt::QueuedConnection);
}

} // namespace platform
