#pragma once

// One operation of a service at a time, in the order they were asked for, as on a serial
// queue: an operation awaits its turn, and the turn passes on when it ends (after the work in
// hand, never inside the release). When the gate goes away, operations still waiting resume at
// once without a turn and must end without touching their service.
#include "platform/Scheduler.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace quenlot {

class SerialGate {
    struct State {
        bool held = false;
        bool closed = false;
        bool handingOver = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    explicit SerialGate(platform::Scheduler& scheduler) : scheduler_(scheduler), state_(std::make_shared<State>()) {}
    SerialGate(const SerialGate&) = delete;
    SerialGate& operator=(const SerialGate&) = delete;
    ~SerialGate() { close(); }

    // Operations still waiting resume now without a turn, and later ones get none at once.
    void close() {
        if (state_->closed) return;
        state_->closed = true;
        auto waiting = std::exchange(state_->waiting, {});
        for (auto waiter : waiting) waiter.resume();
    }

    // Held while it lives; false when the gate closed before the turn came.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)), state_(std::move(other.state_)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (state_ && !state_->closed) gate_->release();
        }
        explicit operator bool() const { return state_ != nullptr; }

    private:
        friend class SerialGate;
        Turn(SerialGate* gate, std::shared_ptr<State> state) : gate_(gate), state_(std::move(state)) {}
        SerialGate* gate_ = nullptr;
        std::shared_ptr<State> state_;
    };

    class Awaiter {
    public:
        explicit Awaiter(SerialGate& gate) : gate_(gate), state_(gate.state_) {}
        bool await_ready() const noexcept { return !state_->held || state_->closed; }
        void await_suspend(std::coroutine_handle<> waiter) { state_->waiting.push_back(waiter); }
        Turn await_resume() {
            if (state_->closed) return Turn();
            state_->held = true;
            return Turn(&gate_, state_);
        }

    private:
        SerialGate& gate_;
        std::shared_ptr<State> state_;
    };

    // `if (auto turn = co_await gate.next(); !turn) co_return ...;`
    [[nodiscard]] Awaiter next() { return Awaiter(*this); }

private:
    void release() {
        auto& s = *state_;
        s.held = false;
        if (s.waiting.empty() || s.handingOver) return;
        // The next operation takes over after the work in hand; until then it is still listed,
        // so a gate that closes meanwhile resumes it without a turn.
        s.held = true;
        s.handingOver = true;
        scheduler_.post([weak = std::weak_ptr<State>(state_)] {
            auto state = weak.lock();
            if (!state || state->waiting.empty()) return;
            state->handingOver = false;
            state->held = false;
            auto waiter = state->waiting.front();
            state->waiting.pop_front();
            waiter.resume();
        });
    }

    platform::Scheduler& scheduler_;
    std::shared_ptr<State> state_;
};

} // namespace quenlot
