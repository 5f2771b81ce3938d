#include "platform/Async.h"

namespace platform {

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const {
    if (!state_ || state_->cancelled) return 0;
    const auto id = state_->next++;
    state_->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::forget(Registration registration) const {
    if (state_ && registration != 0) state_->callbacks.erase(registration);
}

void CancelSource::cancel() {
    if (!state_ || state_->cancelled) return;
    state_->cancelled = true;
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, callback] : callbacks) callback();
}

SleepAwaiter::~SleepAwaiter() { token_.forget(registration_); }

void SleepAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    state_ = std::make_shared<State>();
    state_->waiter = waiter;
    state_->timer = scheduler_.after(delay_, [weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state || state->resumed) return;
        state->resumed = true;
        state->completed = true;
        state->waiter.resume();
    });
    registration_ = token_.onCancel([&scheduler = scheduler_, weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state || state->resumed) return;
        state->timer.cancel();
        // Resume after the canceller's own work, as a cancelled task wakes on its executor.
        scheduler.post([weak] {
            auto state = weak.lock();
            if (!state || state->resumed) return;
            state->resumed = true;
            state->waiter.resume();
        });
    });
}

bool SleepAwaiter::await_resume() noexcept {
    token_.forget(registration_);
    registration_ = 0;
    return state_ && state_->completed;
}

} // namespace platform
