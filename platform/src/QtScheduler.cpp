#include "platform/Scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

int toMilliseconds(Duration seconds) {
    if (!(seconds > 0)) return 0;  // NaN and negatives run at once
    const double ms = std::ceil(seconds * 1000.0);
    return static_cast<int>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max())));
}

// One QTimer per delay. The action is copied before it runs, so it may drop its own handle.
class QtTimerEntry final : public detail::TimerEntry, public std::enable_shared_from_this<QtTimerEntry> {
public:
    QtTimerEntry(QObject* context, Duration delay, bool repeats, std::function<void()> action)
        : action_(std::move(action)), repeats_(repeats) {
        timer_ = new QTimer(context);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeats);
        timer_->setInterval(toMilliseconds(delay));
    }
    ~QtTimerEntry() override { cancel(); }

    void start() {
        QObject::connect(timer_, &QTimer::timeout, timer_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->fire();
        });
        timer_->start();
    }

    void cancel() override {
        active_ = false;
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();  // it may be emitting right now
            timer_ = nullptr;
        }
    }
    bool isActive() const override { return active_; }

private:
    void fire() {
        if (!active_) return;
        auto keepAlive = shared_from_this();
        if (!repeats_) {
            active_ = false;
            auto action = std::move(action_);
            action();
        } else {
            auto action = action_;
            action();
        }
    }

    QPointer<QTimer> timer_;
    std::function<void()> action_;
    bool repeats_;
    bool active_ = true;
};

// Whole-second delays and ticks (the model's tick, the idle poll, the permission and update
// checks) share wake-ups: each is due on a whole second of the monotonic clock, the one Qt's
// timers run on, and one timer wakes the thread for all that are due together. A delay lands
// on the first whole second from `alignmentEarliness` before its end on, so it may run up to
// that much early and less than a second late; a tick then keeps its phase. Qt's own coarse
// timers of whole seconds (the session bus watch) drift onto the same seconds.
using Steady = std::chrono::steady_clock;
constexpr auto alignmentEarliness = std::chrono::milliseconds(100);
// Qt's timers count whole milliseconds, so a wake-up may come a little before the due instant.
constexpr auto dueSlack = std::chrono::milliseconds(2);

bool isAligned(Duration seconds) { return seconds >= 1 && seconds < 1e6 && std::floor(seconds) == seconds; }

Steady::time_point alignedDue(Steady::time_point wanted) {
    const auto earliest = wanted - alignmentEarliness;
    const auto second = std::chrono::ceil<std::chrono::seconds>(earliest.time_since_epoch());
    return Steady::time_point(std::chrono::duration_cast<Steady::duration>(second));
}

class AlignedWheel;

class AlignedEntry final : public detail::TimerEntry {
public:
    AlignedEntry(std::weak_ptr<AlignedWheel> wheel, Steady::time_point due, std::chrono::seconds interval,
                 std::function<void()> action)
        : wheel_(std::move(wheel)), due_(due), interval_(interval), action_(std::move(action)) {}

    void cancel() override;
    bool isActive() const override { return active_; }

private:
    friend class AlignedWheel;
    std::weak_ptr<AlignedWheel> wheel_;
    Steady::time_point due_;
    std::chrono::seconds interval_;  // zero for a one-shot delay
    std::function<void()> action_;
    bool active_ = true;
};

class AlignedWheel final : public std::enable_shared_from_this<AlignedWheel> {
public:
    explicit AlignedWheel(QObject* context) : timer_(new QTimer(context)) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fire(); });
    }
    ~AlignedWheel() {
        if (timer_) timer_->stop();
    }

    std::shared_ptr<AlignedEntry> add(Duration delay, bool repeats, std::function<void()> action) {
        const auto seconds = std::chrono::seconds(static_cast<std::int64_t>(delay));
        auto entry = std::make_shared<AlignedEntry>(weak_from_this(), alignedDue(Steady::now() + seconds),
                                                    repeats ? seconds : std::chrono::seconds(0), std::move(action));
        entries_.push_back(entry);
        arm();
        return entry;
    }

    void remove(const AlignedEntry* entry) {
        std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
        arm();
    }

private:
    void arm() {
        if (!timer_) return;
        if (entries_.empty()) {
            timer_->stop();
            return;
        }
        const auto next = std::min_element(entries_.begin(), entries_.end(),
                                           [](const auto& a, const auto& b) { return a->due_ < b->due_; });
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>((*next)->due_ - Steady::now());
        timer_->start(static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, std::numeric_limits<int>::max())));
    }

    void fire() {
        const auto now = Steady::now();
        // Everything due on this second runs in this wake-up, in the order it was set. Actions
        // may set, cancel or drop entries, so those due are taken out first.
        std::vector<std::shared_ptr<AlignedEntry>> due;
        for (const auto& entry : entries_) {
            if (entry->due_ <= now + dueSlack) due.push_back(entry);
        }
        for (const auto& entry : due) {
            if (entry->interval_.count() == 0) {
                std::erase(entries_, entry);
            } else {
                // A tick keeps its phase; ticks missed while the thread was busy are skipped.
                while (entry->due_ <= now + dueSlack) entry->due_ += entry->interval_;
            }
        }
        auto keepAlive = shared_from_this();
        for (const auto& entry : due) {
            if (!entry->active_) continue;
            if (entry->interval_.count() == 0) {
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

    QPointer<QTimer> timer_;
    std::vector<std::shared_ptr<AlignedEntry>> entries_;
};

void AlignedEntry::cancel() {
    if (!active_) return;
    active_ = false;
    if (auto wheel = wheel_.lock()) wheel->remove(this);
}

} // namespace

struct QtScheduler::Context {
    QObject object;
    std::shared_ptr<AlignedWheel> wheel = std::make_shared<AlignedWheel>(&object);
};

QtScheduler::QtScheduler(const Clock& clock) : clock_(clock), context_(std::make_unique<Context>()) {}

QtScheduler::~QtScheduler() = default;

Timer QtScheduler::after(Duration delay, std::function<void()> action) {
    if (isAligned(delay)) return Timer(context_->wheel->add(delay, false, std::move(action)));
    auto entry = std::make_shared<QtTimerEntry>(&context_->object, delay, false, std::move(action));
    entry->start();
    return Timer(entry);
}

Timer QtScheduler::every(Duration interval, std::function<void()> action) {
    if (isAligned(interval)) return Timer(context_->wheel->add(interval, true, std::move(action)));
    auto entry = std::make_shared<QtTimerEntry>(&context_->object, interval, true, std::move(action));
    entry->start();
    return Timer(entry);
}

void QtScheduler::post(std::function<void()> action) {
    QMetaObject::invokeMethod(&context_->object, std::move(action), Qt::QueuedConnection);
}

} // namespace platform
