#include "platform/Async.h"
#include "platform/Channel.h"
#include "platform/SerialWorker.h"
#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace platform {
namespace {

struct VirtualTime : ::testing::Test {
    VirtualClock clock{quenlot::Date(1000)};
    VirtualScheduler scheduler{clock};
};

using SchedulerTests = VirtualTime;

TEST_F(SchedulerTests, RunsDueActionsInOrderWithTheClockAtTheirDueTime) {
    std::vector<std::pair<std::string, double>> ran;
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, clock.now().seconds); }; };
    auto late = scheduler.after(0.45, record("late"));
    auto early = scheduler.after(0.03, record("early"));
    auto tick = scheduler.every(0.2, record("tick"));
    scheduler.advance(0.5);
    const std::vector<std::pair<std::string, double>> expected{
        {"early", 1000.03}, {"tick", 1000.2}, {"tick", 1000.4}, {"late", 1000.45}};
    ASSERT_EQ(ran.size(), expected.size());
    for (std::size_t i = 0; i < ran.size(); ++i) {
        EXPECT_EQ(ran[i].first, expected[i].first);
        EXPECT_NEAR(ran[i].second, expected[i].second, 1e-9);
    }
    EXPECT_DOUBLE_EQ(clock.now().seconds, 1000.5);
    EXPECT_FALSE(early.isActive());
    EXPECT_TRUE(tick.isActive());
}

TEST_F(SchedulerTests, AReplacedOrDroppedHandleNeverFires) {
    int fired = 0;
    Timer held = scheduler.after(1, [&] { fired += 1; });
    held = scheduler.after(2, [&] { fired += 10; });  // replaces: the first is cancelled
    { auto dropped = scheduler.after(0.5, [&] { fired += 100; }); }
    Timer cancelled = scheduler.every(0.1, [&] { fired += 1000; });
    cancelled.cancel();
    scheduler.advance(3);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(SchedulerTests, AnActionMayDropItsOwnHandleAndPostedWorkRunsAfterTheWorkInHand) {
    std::vector<int> order;
    Timer self;
    self = scheduler.after(1, [&] {
        self = Timer();  // drops the entry that is running now
        scheduler.post([&] { order.push_back(2); });
        order.push_back(1);
    });
    scheduler.advance(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SchedulerTests, SettingTheWallClockBackStallsNoCadence) {
    int ticks = 0;
    auto tick = scheduler.every(20, [&] { ++ticks; });
    clock.setWallTime(clock.now() - 3600);
    scheduler.advance(60);
    EXPECT_EQ(ticks, 3);
}

// The real clock's cadence time counts the machine's sleep: it reads the boot-time clock, which
// never runs behind the one that stands still during a suspend. On a machine that never slept
// the two agree, so the clock it asks for is what tells them apart.
TEST(SystemClockTests, MonotonicTimeIsTheBootTimeClock) {
    std::vector<clockid_t> asked;
    SystemClock recorded([&asked](clockid_t id, timespec* t) {
        asked.push_back(id);
        return ::clock_gettime(id, t);
    });
    recorded.monotonic();
    EXPECT_EQ(asked, std::vector<clockid_t>{CLOCK_BOOTTIME});

    SystemClock real;
    timespec before{};
    timespec after{};
    ASSERT_EQ(::clock_gettime(CLOCK_BOOTTIME, &before), 0);
    const double reading = real.monotonic();
    ASSERT_EQ(::clock_gettime(CLOCK_BOOTTIME, &after), 0);
    auto seconds = [](const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; };
    EXPECT_GE(reading, seconds(before));
    EXPECT_LE(reading, seconds(after));
}

Task<> sleeper(Scheduler& scheduler, Duration delay, CancelToken token, std::vector<std::string>& log) {
    const bool whole = co_await sleep(scheduler, delay, token);
    log.push_back(whole ? "slept" : "cancelled");
}

using AsyncTests = VirtualTime;

TEST_F(AsyncTests, SleepEndsAfterItsDelayOrSoonAfterCancellation) {
    std::vector<std::string> log;
    CancelSource keep;
    detach(sleeper(scheduler, 0.3, keep.token(), log));
    scheduler.advance(0.29);
    EXPECT_TRUE(log.empty());
    scheduler.advance(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"slept"}));

    CancelSource stop;
    detach(sleeper(scheduler, 10, stop.token(), log));
    stop.cancel();
    EXPECT_EQ(log.size(), 1u) << "a cancelled sleep resumes after the canceller's work, not inside it";
    scheduler.runUntilIdle();
    EXPECT_EQ(log.back(), "cancelled");
    EXPECT_DOUBLE_EQ(clock.now().seconds, 1000.3);

    detach(sleeper(scheduler, 10, stop.token(), log));  // already cancelled: no wait at all
    EXPECT_EQ(log.back(), "cancelled");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

Task<> consume(Channel<int>& channel, std::vector<int>& got, bool& ended) {
    while (auto value = co_await channel.next()) got.push_back(*value);
    ended = true;
}

using ChannelTests = VirtualTime;

TEST_F(ChannelTests, KeepsTheNewestValuesForASlowConsumer) {
    Channel<int> channel(scheduler, Buffering::newest(3));
    for (int i = 1; i <= 5; ++i) channel.send(i);
    std::vector<int> got;
    bool ended = false;
    detach(consume(channel, got, ended));
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5}));
    channel.send(6);
    EXPECT_EQ(got.size(), 3u) << "the consumer resumes after the sender's work";
    scheduler.runUntilIdle();
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5, 6}));
    channel.finish();
    scheduler.runUntilIdle();
    EXPECT_TRUE(ended);
}

TEST_F(ChannelTests, AnUnboundedChannelKeepsEverythingAndItsEndReleasesTheConsumer) {
    std::vector<int> got;
    bool ended = false;
    {
        Channel<int> channel(scheduler, Buffering::unbounded());
        detach(consume(channel, got, ended));
        for (int i = 0; i < 1000; ++i) channel.send(i);
        scheduler.runUntilIdle();
        EXPECT_EQ(got.size(), 1000u);
        EXPECT_FALSE(ended);
    }
    EXPECT_TRUE(ended) << "a channel that goes away ends the loop that waits on it";
}

// A job that blocks until the test lets it go, like an application that stopped answering.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    void wait() {
        ++entered;
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
    }
    // Notified under the lock: the job may drop the last reference to the gate as soon as it
    // sees it open.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

Task<> ask(SerialWorker& worker, Duration deadline, std::function<int()> job, std::vector<std::optional<int>>& answers) {
    answers.push_back(co_await worker.call<int>(deadline, std::move(job)));
}

using WorkerTests = VirtualTime;

// For jobs that hang until the test lets them go: closing does not wait long for them.
constexpr std::chrono::milliseconds shortGrace{20};

TEST_F(WorkerTests, AnswersComeBackOnTheCallersThread) {
    SerialWorker worker("test", scheduler);
    std::vector<std::optional<int>> answers;
    const auto caller = QThread::currentThread();
    std::atomic<bool> offThread{false};
    detach(ask(worker, 5, [&] { offThread = QThread::currentThread() != caller; return 42; }, answers));
    ASSERT_TRUE(testing::waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.front(), 42);
    EXPECT_TRUE(offThread);
}

TEST_F(WorkerTests, AHungCallAnswersNothingAtItsDeadlineAndDoesNotHoldTheNextOne) {
    auto gate = std::make_shared<Gate>();
    std::vector<std::optional<int>> answers;
    {
        SerialWorker worker("test", scheduler, SerialWorker::Mode::thread, shortGrace);
        detach(ask(worker, 0.5, [gate] { gate->wait(); return 1; }, answers));
        ASSERT_TRUE(testing::waitUntil([&] { return gate->entered == 1; }));
        scheduler.advance(0.5);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], std::nullopt);
        EXPECT_EQ(worker.abandonedThreads(), 1u);

        detach(ask(worker, 0.5, [] { return 2; }, answers));
        ASSERT_TRUE(testing::waitUntil([&] { return answers.size() == 2; }));
        EXPECT_EQ(answers[1], 2);
    }
    gate->release();  // the hung job ends late; its answer is dropped
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(WorkerTests, InlineModeRunsAtOnceAndResumesAfterTheWorkInHand) {
    SerialWorker worker("test", scheduler, SerialWorker::Mode::inline_);
    std::vector<std::optional<int>> answers;
    detach(ask(worker, 0.5, [] { return 7; }, answers));
    EXPECT_TRUE(answers.empty());
    scheduler.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::optional<int>>{7}));
}

TEST_F(WorkerTests, CallersStillWaitingWhenTheWorkerGoesAwayResumeWithNothing) {
    auto gate = std::make_shared<Gate>();
    std::vector<std::optional<int>> answers;
    {
        SerialWorker worker("test", scheduler, SerialWorker::Mode::thread, shortGrace);
        detach(ask(worker, 60, [gate] { gate->wait(); return 1; }, answers));
        ASSERT_TRUE(testing::waitUntil([&] { return gate->entered == 1; }));
    }
    EXPECT_EQ(answers, (std::vector<std::optional<int>>{std::nullopt}));
    gate->release();
}

// An owner closes its worker before anything its callers use goes away: the callers resume
// then, a call made after that answers nothing without waiting, and the job still in hand
// delivers nothing when it ends.
Task<> askTwice(SerialWorker& worker, std::function<int()> first, std::vector<std::optional<int>>& answers,
                bool& ended) {
    answers.push_back(co_await worker.call<int>(60, std::move(first)));
    answers.push_back(co_await worker.call<int>(60, [] { return 2; }));
    ended = true;
}

TEST_F(WorkerTests, AClosedWorkerEndsItsCallersAtOnceAndDropsLateAnswers) {
    auto gate = std::make_shared<Gate>();
    std::vector<std::optional<int>> answers;
    bool ended = false;
    SerialWorker worker("test", scheduler, SerialWorker::Mode::thread, shortGrace);
    detach(askTwice(worker, [gate] { gate->wait(); return 1; }, answers, ended));
    ASSERT_TRUE(testing::waitUntil([&] { return gate->entered == 1; }));
    worker.close();
    EXPECT_TRUE(ended) << "the caller ran to its end inside close()";
    EXPECT_EQ(answers, (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));
    gate->release();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 2u);
}

// The owner frees what its jobs use right after closing: a job still in hand then, given up on
// or not, has ended when close() returns, if it ends within the grace.
TEST_F(WorkerTests, ClosingWaitsForTheJobsInHandThatEndSoon) {
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "given up on" : "in hand");
        auto gate = std::make_shared<Gate>();
        auto used = std::make_shared<std::atomic<bool>>(false);
        std::vector<std::optional<int>> answers;
        SerialWorker worker("test", scheduler, SerialWorker::Mode::thread, std::chrono::minutes(1));
        detach(ask(worker, 0.5, [gate, used] { gate->wait(); *used = true; return 1; }, answers));
        ASSERT_TRUE(testing::waitUntil([&] { return gate->entered == 1; }));
        if (givenUp) {
            scheduler.advance(0.5);
            ASSERT_EQ(worker.abandonedThreads(), 1u);
        }
        std::thread releaser([gate] {
            QThread::msleep(30);
            gate->release();
        });
        worker.close();
        EXPECT_TRUE(*used) << "close() returned while the job still ran";
        releaser.join();
    }
}

TEST(QtSchedulerTests, RunsDelaysOnTheEventLoop) {
    SystemClock clock;
    QtScheduler scheduler(clock);
    std::vector<int> ran;
    auto a = scheduler.after(0.02, [&] { ran.push_back(2); });
    auto cancelled = scheduler.after(0.01, [&] { ran.push_back(-1); });
    cancelled.cancel();
    scheduler.post([&] { ran.push_back(1); });
    ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// The program's one-second tick (a chain of one-second delays, each set after the work) and a
// two-second poll started apart wake the thread together: each poll runs in the same moment
// as a tick, and both keep their periods.
TEST(QtSchedulerTests, WholeSecondDelaysAndTicksShareWakeUps) {
    using Steady = std::chrono::steady_clock;
    SystemClock clock;
    QtScheduler scheduler(clock);
    std::vector<Steady::time_point> ticks;
    std::vector<Steady::time_point> polls;
    Timer tick;
    std::function<void()> onTick = [&] {
        ticks.push_back(Steady::now());
        tick = scheduler.after(1, onTick);
    };
    tick = scheduler.after(1, onTick);
    Timer poll;
    auto startPoll = scheduler.after(0.3, [&] {
        poll = scheduler.every(2, [&] { polls.push_back(Steady::now()); });
    });
    ASSERT_TRUE(testing::waitUntil([&] { return polls.size() >= 2; }));
    tick.cancel();
    poll.cancel();
    for (const auto at : polls) {
        const auto together = std::any_of(ticks.begin(), ticks.end(), [at](auto t) {
            return std::chrono::abs(t - at) < std::chrono::milliseconds(20);
        });
        EXPECT_TRUE(together) << "a poll woke the thread on its own";
    }
    EXPECT_NEAR(std::chrono::duration<double>(polls[1] - polls[0]).count(), 2.0, 0.2);
    EXPECT_GE(ticks.size(), 3u);
}

// A delay cancelled before its second, or whose handle goes, never runs; the others do.
TEST(QtSchedulerTests, CancelledWholeSecondDelaysNeverRun) {
    SystemClock clock;
    QtScheduler scheduler(clock);
    std::vector<int> ran;
    auto cancelled = scheduler.after(1, [&] { ran.push_back(-1); });
    scheduler.after(1, [&] { ran.push_back(-2); }).cancel();
    Timer second;
    auto first = scheduler.after(1, [&] {
        ran.push_back(1);
        second.cancel();  // due at the same moment, taken back by the one before it
    });
    second = scheduler.after(1, [&] { ran.push_back(-3); });
    auto last = scheduler.after(2, [&] { ran.push_back(2); });
    cancelled.cancel();
    ASSERT_TRUE(testing::waitUntil([&] { return ran.size() >= 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(first.isActive());
}

// The boot-time clock as a suspend moves it: the steady clock Qt's timers count, plus the time
// the test says the machine slept, which those timers never see.
class SleepingClock final : public Clock {
public:
    Date now() const override { return Date(monotonic()); }
    double monotonic() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() + slept_;
    }
    quenlot::Calendar calendar() const override { return quenlot::Calendar("UTC", "en_US"); }
    void sleep(Duration seconds) { slept_ += seconds; }

private:
    double slept_ = 0;
};

// "Remind me in 10 minutes", then an hour's suspend: the reminder is due as the machine wakes,
// not 10 minutes after. Ticks missed asleep run once, not once per missed period, and then keep
// their period; what is not due yet keeps waiting.
TEST(QtSchedulerTests, DelaysThatFellDueDuringASuspendRunWhenTheMachineWakes) {
    SleepingClock clock;
    QtScheduler scheduler(clock);
    std::vector<std::string> ran;
    int ticks = 0;
    auto tenMinutes = scheduler.after(600, [&] { ran.push_back("10 min"); });
    auto odd = scheduler.after(90.5, [&] { ran.push_back("90.5 s"); });
    auto twoHours = scheduler.after(7200, [&] { ran.push_back("2 h"); });
    auto tick = scheduler.every(60, [&] { ++ticks; });
    clock.sleep(3600);
    scheduler.recheck();
    EXPECT_EQ(ran, (std::vector<std::string>{"90.5 s", "10 min"}));
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(twoHours.isActive());
    EXPECT_TRUE(tick.isActive());

    // The event loop runs on: a tick still due would run in every wake-up before this marker's,
    // which shares the wheel with it.
    auto settled = [&] {
        bool marked = false;
        auto marker = scheduler.after(0.2, [&] { marked = true; });
        return testing::waitUntil([&] { return marked; });
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(ticks, 1) << "the tick ran once per period missed asleep";
    // A period later (and a little, as the tick lands on a whole second), it runs again, once.
    clock.sleep(61);
    scheduler.recheck();
    ASSERT_TRUE(settled());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(ran.size(), 2u);
}

// Without word of the wake (no login manager), the next wake-up of the thread, at the latest
// the program's one-second tick, finds what fell due.
TEST(QtSchedulerTests, TheNextWakeUpAfterASuspendRunsWhatFellDue) {
    SleepingClock clock;
    QtScheduler scheduler(clock);
    bool reminded = false;
    auto tenMinutes = scheduler.after(600, [&] { reminded = true; });
    auto tick = scheduler.every(1, [] {});
    clock.sleep(3600);
    ASSERT_TRUE(testing::waitUntil([&] { return reminded; }));
    EXPECT_FALSE(tenMinutes.isActive());
}

// The session says the machine woke: what fell due asleep runs then and there, before the word
// that it has (the program's log line), not at the thread's next wake-up.
TEST(QtSchedulerTests, WhatFellDueAsleepRunsAsTheSessionSaysTheMachineWoke) {
    SleepingClock clock;
    QtScheduler scheduler(clock);
    fake::FakeIdleSession session;
    std::vector<std::string> ran;
    scheduler.recheckWhenWaking(session, [&] { ran.push_back("rechecked"); });
    auto tenMinutes = scheduler.after(600, [&] { ran.push_back("10 min"); });
    auto twoHours = scheduler.after(7200, [&] { ran.push_back("2 h"); });
    clock.sleep(3600);
    session.wake();
    EXPECT_EQ(ran, (std::vector<std::string>{"10 min", "rechecked"}));
    EXPECT_TRUE(twoHours.isActive());
}

} // namespace
} // namespace platform
