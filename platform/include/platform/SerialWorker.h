#pragma once

// Blocking work off the GUI thread, one job at a time, each call awaited with a deadline. A
// call that has not answered by its deadline resumes its caller with no answer; if its job is
// still running then (a hung application, a dead mount), the worker leaves that thread to
// finish on its own and goes on with the next job on a fresh one, so one hang never holds up
// the calls behind it. Jobs therefore must not share unsynchronised state with each other:
// they call thread-safe backends and return values.
//
// Inline mode runs each job at once on the caller's thread and resumes the caller after the
// work in hand: tests use it for deterministic runs on virtual time.
//
// Going away: `close` resumes every caller still waiting with no answer, on the calling thread,
// and from then on every call answers nothing at once. It waits a while for the jobs still
// running, hung ones included, so that what they use can be freed after it; a job still running
// after that is left to end on its own thread. An owner whose callers go on to use
// other objects closes its worker first thing in its teardown, while those objects still exist;
// the destructor closes a worker that is still open. A job that finishes after the worker is
// gone drops its answer and never touches the application object.
#include "platform/Async.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

class SerialWorker {
public:
    enum class Mode { thread, inline_ };

    // Long enough for a job bounded by the backends' own timeouts to end.
    static constexpr std::chrono::milliseconds defaultCloseGrace{3000};

    // `scheduler` is the caller's (GUI thread): deadlines run on it and results return to it.
    // `closeGrace`: how long `close` waits for jobs still running before leaving them behind.
    SerialWorker(std::string name, Scheduler& scheduler, Mode mode = Mode::thread,
                 std::chrono::milliseconds closeGrace = defaultCloseGrace);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void close();
    bool isClosed() const { return closed_; }

    const std::string& name() const { return name_; }
    Mode mode() const { return mode_; }
    // Threads left behind by hung jobs since the worker started.
    std::size_t abandonedThreads() const;

private:
    struct Pending {
        virtual ~Pending() = default;
        // Resumes the caller with no answer if it still waits.
        virtual void abandon() = 0;
    };

    template <class R>
    struct CallState final : Pending {
        std::coroutine_handle<> waiter;
        std::optional<R> result;
        bool done = false;
        Timer deadline;
        void finish(std::optional<R> value) {
            if (done) return;
            done = true;
            result = std::move(value);
            deadline.cancel();
            waiter.resume();
        }
        void abandon() override { finish(std::nullopt); }
    };

public:
    template <class R>
    class CallAwaiter {
    public:
        CallAwaiter(SerialWorker& worker, Duration deadline, std::function<R()> job)
            : worker_(worker), deadline_(deadline), job_(std::move(job)) {}
        // A closed worker answers nothing without suspending the caller.
        bool await_ready() const noexcept { return worker_.closed_; }
        void await_suspend(std::coroutine_handle<> waiter) {
            state_ = std::make_shared<CallState<R>>();
            state_->waiter = waiter;
            worker_.submit(state_, deadline_, std::move(job_));
        }
        std::optional<R> await_resume() {
            if (!state_) return std::nullopt;
            return std::move(state_->result);
        }

    private:
        SerialWorker& worker_;
        Duration deadline_;
        std::function<R()> job_;
        std::shared_ptr<CallState<R>> state_;
    };

    // `co_await worker.call<R>(0.5, job)`: the job's value, or none when it did not answer
    // within `deadline` seconds (or the worker went away first).
    template <class R>
    [[nodiscard]] CallAwaiter<R> call(Duration deadline, std::function<R()> job) {
        return CallAwaiter<R>(*this, deadline, std::move(job));
    }

private:
    struct Queue;

    template <class R>
    void submit(const std::shared_ptr<CallState<R>>& state, Duration deadline, std::function<R()> job) {
        remember(state);
        if (mode_ == Mode::inline_) {
            std::optional<R> value(job());
            scheduler_.post([state, value = std::move(value)]() mutable { state->finish(std::move(value)); });
            return;
        }
        const auto id = enqueue([queue = queue_, weak = std::weak_ptr<CallState<R>>(state), job = std::move(job)] {
            std::optional<R> value(job());
            // Back to the GUI thread; a caller that gave up meanwhile is not resumed twice.
            deliver(*queue, [weak, value = std::move(value)]() mutable {
                if (auto s = weak.lock()) s->finish(std::move(value));
            });
        });
        state->deadline = scheduler_.after(deadline, [this, id, weak = std::weak_ptr<CallState<R>>(state)] {
            auto s = weak.lock();
            if (!s || s->done) return;
            giveUp(id);
            s->finish(std::nullopt);
        });
    }

    // Worker side, in SerialWorker.cpp.
    std::uint64_t enqueue(std::function<void()> job);
    // Runs `answer` on the GUI thread unless the worker has gone away by then; a thread left
    // behind may finish after the application object is gone, so it never posts after that.
    static void deliver(Queue& queue, std::function<void()> answer);
    void giveUp(std::uint64_t id);
    void remember(std::shared_ptr<Pending> pending);

    std::string name_;
    Scheduler& scheduler_;
    Mode mode_;
    std::chrono::milliseconds closeGrace_;
    std::shared_ptr<Queue> queue_;
    std::vector<std::weak_ptr<Pending>> pending_;
    bool closed_ = false;
};

} // namespace platform
