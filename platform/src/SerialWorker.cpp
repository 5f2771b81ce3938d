#include "platform/SerialWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The jobs and the threads that run them. Shared with the threads, so a thread left behind by
// a hung job can still finish and exit after the worker is gone.
struct SerialWorker::Queue {
    struct Job {
        std::uint64_t id;
        std::function<void()> run;
    };
    // One per thread; a thread that was given up on exits after its job.
    struct Runner {
        std::thread thread;
        std::uint64_t running = 0;  // the job in hand, 0 when idle
        bool abandoned = false;
        bool finished = false;  // out of its loop: joining it does not wait
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;  // a runner finished
    std::deque<Job> jobs;
    std::shared_ptr<Runner> active;
    // Every thread not joined yet, the active one and those given up on.
    std::vector<std::shared_ptr<Runner>> runners;
    std::uint64_t nextId = 1;
    std::size_t abandonedCount = 0;
    bool stopping = false;

    void startRunner(const std::shared_ptr<Queue>& self) {
        auto runner = std::make_shared<Runner>();
        active = runner;
        runners.push_back(runner);
        runner->thread = std::thread([self, runner] { self->loop(*runner); });
    }

    // Takes the runners that have finished out of the list, to be joined outside the lock.
    std::vector<std::shared_ptr<Runner>> takeFinished() {
        std::vector<std::shared_ptr<Runner>> done;
        std::erase_if(runners, [&](const auto& runner) {
            if (!runner->finished) return false;
            done.push_back(runner);
            return true;
        });
        return done;
    }

    bool allFinished() const {
        return std::all_of(runners.begin(), runners.end(), [](const auto& runner) { return runner->finished; });
    }

    void loop(Runner& runner) {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || runner.abandoned || !jobs.empty(); });
            if (stopping || runner.abandoned) break;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            runner.running = job.id;
            lock.unlock();
            job.run();
            job.run = nullptr;  // release what it holds before taking the lock again
            lock.lock();
            runner.running = 0;
        }
        runner.finished = true;
        ended.notify_all();
    }

    static void join(const std::vector<std::shared_ptr<Runner>>& finished) {
        for (const auto& runner : finished) {
            if (runner->thread.joinable()) runner->thread.join();
        }
    }
};

SerialWorker::SerialWorker(std::string name, Scheduler& scheduler, Mode mode, std::chrono::milliseconds closeGrace)
    : name_(std::move(name)),
      scheduler_(scheduler),
      mode_(mode),
      closeGrace_(closeGrace),
      queue_(std::make_shared<Queue>()) {
    if (mode_ == Mode::thread) {
        std::lock_guard lock(queue_->mutex);
        queue_->startRunner(queue_);
    }
}

SerialWorker::~SerialWorker() {
    close();
}

void SerialWorker::close() {
    if (closed_) return;
    closed_ = true;
    // Callers still waiting resume with no answer; calls they make now answer at once.
    auto pending = std::move(pending_);
    for (auto& weak : pending) {
        if (auto p = weak.lock()) p->abandon();
    }
    std::vector<std::shared_ptr<Queue::Runner>> finished;
    std::vector<std::shared_ptr<Queue::Runner>> stuck;
    {
        std::unique_lock lock(queue_->mutex);
        queue_->stopping = true;
        queue_->jobs.clear();
        queue_->wake.notify_all();
        // Jobs in hand (given up on or not) use what the owner frees right after this: they
        // get a while to end, as long as the backends' own timeouts.
        queue_->ended.wait_for(lock, closeGrace_, [&] { return queue_->allFinished(); });
        finished = queue_->takeFinished();
        stuck = std::move(queue_->runners);
        queue_->runners.clear();
    }
    Queue::join(finished);
    // A thread still stuck cannot be joined without hanging the GUI: it exits on its own.
    for (const auto& runner : stuck) runner->thread.detach();
}

void SerialWorker::deliver(Queue& queue, std::function<void()> answer) {
    // Under the lock, so that once close() has marked the queue stopping no answer is posted.
    std::lock_guard lock(queue.mutex);
    if (queue.stopping) return;
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(answer), Qt::QueuedConnection);
}

std::size_t SerialWorker::abandonedThreads() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->abandonedCount;
}

std::uint64_t SerialWorker::enqueue(std::function<void()> job) {
    std::vector<std::shared_ptr<Queue::Runner>> finished;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(queue_->mutex);
        id = queue_->nextId++;
        queue_->jobs.push_back({id, std::move(job)});
        finished = queue_->takeFinished();
    }
    // Told once the lock is free, so that the woken runner does not at once wait for it again.
    queue_->wake.notify_all();
    // Threads given up on that have ended since.
    Queue::join(finished);
    return id;
}

void SerialWorker::giveUp(std::uint64_t id) {
    std::lock_guard lock(queue_->mutex);
    auto& jobs = queue_->jobs;
    auto queued = std::find_if(jobs.begin(), jobs.end(), [&](const auto& job) { return job.id == id; });
    if (queued != jobs.end()) {
        jobs.erase(queued);
        return;
    }
    auto runner = queue_->active;
    if (!runner || runner->running != id) return;
    // The job hangs: leave its thread behind and go on with a fresh one.
    runner->abandoned = true;
    ++queue_->abandonedCount;
    queue_->startRunner(queue_);
    queue_->wake.notify_all();
}

void SerialWorker::remember(std::shared_ptr<Pending> pending) {
    std::erase_if(pending_, [](const auto& weak) { return weak.expired(); });
    pending_.push_back(std::move(pending));
}

} // namespace platform
