#pragma once

// Coroutines over the GUI thread's event loop. A flow that awaits several steps is a
// `Task<T>` (QCoro's); a task that nobody awaits is started with `detach` and frees itself when
// it ends. Every awaitable here resumes exactly once, so no coroutine is ever left hanging:
// a cancelled sleep, a finished channel and an abandoned call all resume with "nothing".
#include "platform/Scheduler.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace platform {

template <class T = void>
using Task = QCoro::Task<T>;

// Lets a started task run to its end; its frame is freed when it finishes.
inline void detach(Task<> task) { (void)task; }

class CancelSource;

// Read side of a cancellation: the flows that should stop early hold one.
class CancelToken {
public:
    CancelToken() = default;

    bool isCancelled() const { return state_ && state_->cancelled; }

    using Registration = std::uint64_t;
    // `callback` runs once, at cancellation; none when this token can never be cancelled or
    // already is (then `callback` does not run).
    Registration onCancel(std::function<void()> callback) const;
    void forget(Registration registration) const;

private:
    friend class CancelSource;
    struct State {
        bool cancelled = false;
        std::uint64_t next = 1;
        std::map<std::uint64_t, std::function<void()>> callbacks;
    };
    explicit CancelToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Owner side: cancels its tokens when told to, or when it goes away.
class CancelSource {
public:
    CancelSource() : state_(std::make_shared<CancelToken::State>()) {}
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;
    CancelSource(CancelSource&&) noexcept = default;
    CancelSource& operator=(CancelSource&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~CancelSource() { cancel(); }

    CancelToken token() const { return CancelToken(state_); }
    bool isCancelled() const { return state_ && state_->cancelled; }
    void cancel();

private:
    std::shared_ptr<CancelToken::State> state_;
};

// `co_await sleep(scheduler, 0.5, token)`: true when the whole delay passed, false when the
// token was cancelled (then it resumes soon after the cancellation, never inside it).
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, Duration delay, CancelToken token)
        : scheduler_(scheduler), delay_(delay), token_(std::move(token)) {}
    SleepAwaiter(SleepAwaiter&& other) noexcept
        : scheduler_(other.scheduler_), delay_(other.delay_), token_(std::move(other.token_)),
          state_(std::move(other.state_)), registration_(std::exchange(other.registration_, 0)) {}
    SleepAwaiter& operator=(SleepAwaiter&&) = delete;
    ~SleepAwaiter();

    bool await_ready() const noexcept { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiter);
    bool await_resume() noexcept;

private:
    struct State {
        std::coroutine_handle<> waiter;
        bool resumed = false;
        bool completed = false;
        Timer timer;
    };
    Scheduler& scheduler_;
    Duration delay_;
    CancelToken token_;
    std::shared_ptr<State> state_;
    CancelToken::Registration registration_ = 0;
};

[[nodiscard]] inline SleepAwaiter sleep(Scheduler& scheduler, Duration delay, CancelToken token = {}) {
    return SleepAwaiter(scheduler, delay, std::move(token));
}

} // namespace platform
