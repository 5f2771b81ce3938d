#pragma once

// A stream of values from a producer to one consumer on the GUI thread, with a buffering
// policy: keep the newest N undelivered values (the oldest are dropped first) or keep them all.
// A waiting consumer resumes after the work in hand, never inside `send`, so one value is
// handled to completion before the next is taken.
#include "platform/Async.h"

#include <cassert>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

namespace platform {

struct Buffering {
    std::size_t limit = std::numeric_limits<std::size_t>::max();

    static constexpr Buffering newest(std::size_t count) { return Buffering{count}; }
    static constexpr Buffering unbounded() { return Buffering{}; }
};

template <class T>
class Channel {
    struct State {
        Buffering buffering;
        std::deque<T> buffer;
        std::coroutine_handle<> waiter;
        bool resumePending = false;
        bool finished = false;
    };

public:
    Channel(Scheduler& scheduler, Buffering buffering)
        : scheduler_(scheduler), state_(std::make_shared<State>()) {
        state_->buffering = buffering;
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    // A consumer still waiting ends its loop: it resumes at once with no value.
    ~Channel() {
        state_->finished = true;
        state_->buffer.clear();
        if (auto waiter = std::exchange(state_->waiter, nullptr)) waiter.resume();
    }

    void send(T value) {
        auto& s = *state_;
        if (s.finished || s.buffering.limit == 0) return;
        if (s.buffer.size() >= s.buffering.limit) s.buffer.pop_front();
        s.buffer.push_back(std::move(value));
        wakeConsumer();
    }

    // No more values: the consumer takes what is buffered, then gets none.
    void finish() {
        state_->finished = true;
        wakeConsumer();
    }

    bool isFinished() const { return state_->finished; }
    std::size_t size() const { return state_->buffer.size(); }

    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return !state_->buffer.empty() || state_->finished; }
        void await_suspend(std::coroutine_handle<> waiter) {
            assert(!state_->waiter && "a channel has one consumer");
            state_->waiter = waiter;
        }
        std::optional<T> await_resume() {
            if (state_->buffer.empty()) return std::nullopt;
            T value = std::move(state_->buffer.front());
            state_->buffer.pop_front();
            return value;
        }

    private:
        std::shared_ptr<State> state_;
    };

    // `while (auto value = co_await channel.next())`: the oldest buffered value, or none once
    // the channel is finished and empty.
    [[nodiscard]] NextAwaiter next() { return NextAwaiter(state_); }

private:
    void wakeConsumer() {
        auto& s = *state_;
        if (!s.waiter || s.resumePending) return;
        s.resumePending = true;
        scheduler_.post([weak = std::weak_ptr<State>(state_)] {
            auto state = weak.lock();
            if (!state) return;
            state->resumePending = false;
            if (auto waiter = std::exchange(state->waiter, nullptr)) waiter.resume();
        });
    }

    Scheduler& scheduler_;
    std::shared_ptr<State> state_;
};

} // namespace platform
