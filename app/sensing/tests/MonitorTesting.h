#pragma once

// What the monitors' tests share: virtual time, a logger whose lines the test reads, and a
// consumer that collects what a channel publishes.
#include "platform/Async.h"
#include "platform/Channel.h"
#include "platform/Log.h"
#include "platform/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quenlot::testing {

struct VirtualTime : ::testing::Test {
    platform::VirtualClock clock{Date(700'000'000)};
    platform::VirtualScheduler scheduler{clock};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();

    platform::Logger logger() const {
        return platform::Logger("test", "Engine", platform::LogConfiguration{platform::LogLevel::debug, false, sink});
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& e : sink->entries()) lines.push_back(std::string(platform::name(e.level)) + " " + e.message);
        return lines;
    }
};

// Reads `channel` until it ends; `out` must outlive the channel.
template <class T>
platform::Task<> collect(platform::Channel<T>& channel, std::vector<T>& out) {
    while (auto value = co_await channel.next()) out.push_back(std::move(*value));
}

// What arrived since the last call.
template <class T>
std::vector<T> take(std::vector<T>& received) {
    return std::exchange(received, {});
}

} // namespace quenlot::testing
