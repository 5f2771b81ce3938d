#include "ContextCore/CallDetector.h"

#include <gtest/gtest.h>

using namespace quenlot;

namespace {
using Output = CallDetector::Output;
using Began = CallDetector::Began;
using Ended = CallDetector::Ended;

struct Step {
    double at;
    enum { busy, free, poll } kind;
    std::optional<Output> expected = std::nullopt;
};

void play(std::initializer_list<Step> steps) {
    CallDetector detector(20, 20);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.at);
        switch (step.kind) {
        case Step::busy: detector.update(true, Date(step.at)); break;
        case Step::free: detector.update(false, Date(step.at)); break;
        case Step::poll: EXPECT_EQ(detector.poll(Date(step.at)), step.expected); break;
        }
    }
}
} // namespace

TEST(CallDetector, ShortBlipNeverBeginsACall) {
    play({{0, Step::busy}, {10, Step::poll}, {15, Step::free}, {40, Step::poll}});
}

TEST(CallDetector, BeginsAtStartDelayWithTheTrueStart) {
    play({{100, Step::busy}, {105, Step::busy}, {119, Step::poll}, {120, Step::poll, Output{Began{Date(100)}}},
          {121, Step::poll}, {500, Step::poll}});
}

TEST(CallDetector, LatePollStillReportsTheTrueTimes) {
    play({{0, Step::busy}, {1000, Step::poll, Output{Began{Date(0)}}}, {1100, Step::free},
          {5000, Step::poll, Output{Ended{Date(0), Date(1100)}}}});
}

TEST(CallDetector, ShortPauseDoesNotEndTheCall) {
    CallDetector detector(20, 20);
    detector.update(true, Date(0));
    EXPECT_TRUE(detector.poll(Date(20)));
    detector.update(false, Date(30));
    detector.update(false, Date(35));  // a repeated reading keeps the first instant
    EXPECT_FALSE(detector.poll(Date(45)));
    detector.update(true, Date(46));   // the pause is forgotten
    detector.update(false, Date(60));
    EXPECT_FALSE(detector.poll(Date(75)));
    EXPECT_EQ(detector.poll(Date(80)), Output(Ended{Date(0), Date(60)}));
    EXPECT_FALSE(detector.isInCall());
    EXPECT_FALSE(detector.poll(Date(200)));
}

TEST(CallDetector, RepeatedFreeReadingsKeepTheFirstFreeInstantAsTheStartOfTheHold) {
    // The microphone monitor publishes every reading, equal or not.
    play({{0, Step::busy}, {20, Step::poll, Output{Began{Date(0)}}}, {30, Step::free}, {35, Step::free},
          {49, Step::poll}, {50, Step::poll, Output{Ended{Date(0), Date(30)}}}});
}
