#include "platform/Scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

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

} // namespace

struct QtScheduler::Context {
    QObject object;
};

QtScheduler::QtScheduler(const Clock& clock) : clock_(clock), context_(std::make_unique<Context>()) {}

QtScheduler::~QtScheduler() = default;

Timer QtScheduler::after(Duration delay, std::function<void()> action) {
    auto entry = std::make_shared<QtTimerEntry>(&context_->object, delay, false, std::move(action));
    entry->start();
    return Timer(entry);
}

Timer QtScheduler::every(Duration interval, std::function<void()> action) {
    auto entry = std::make_shared<QtTimerEntry>(&context_->object, interval, true, std::move(action));
    entry->start();
    return Timer(entry);
}

void QtScheduler::post(std::function<void()> action) {
    QMetaObject::invokeMethod(&context_->object, std::move(action), Qt::QueuedConnection);
}

} // namespace platform
