#pragma once

// A scripted desktop on virtual time, loggers that keep what they write, and a way to run one
// operation of a service to its end.
#include "TaskAnswers.h"

#include "platform/Log.h"

#include "platform/Async.h"
#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot::testing {

struct SensingTest : ::testing::Test {
    platform::fake::FakeDesktop desktop;
    platform::VirtualClock clock{Date(700'000'000)};
    platform::VirtualScheduler scheduler{clock};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();

    // Every level, private values shown.
    platform::Logger logger(std::string_view category) const {
        return platform::Logger("com.quenlot.app", std::string(category),
                                platform::LogConfiguration{platform::LogLevel::debug, true, sink});
    }

    std::vector<std::string> logged(std::string_view category,
                                    std::optional<platform::LogLevel> level = std::nullopt) const {
        std::vector<std::string> lines;
        for (const auto& entry : sink->entries()) {
            if (entry.category == category && (!level || entry.level == *level)) lines.push_back(entry.message);
        }
        return lines;
    }
};

// A window of the scripted desktop; `more` sets what else it has.
inline platform::fake::FakeWindow window(platform::WindowHandle handle, std::int32_t pid,
                                         std::optional<std::string> title,
                                         const std::function<void(platform::fake::FakeWindow&)>& more = {}) {
    platform::fake::FakeWindow w;
    w.handle = handle;
    w.pid = pid;
    w.title = std::move(title);
    if (more) more(w);
    return w;
}

// What an operation that ended with no value gives `finish`.
template <class T>
std::optional<std::optional<T>> nothing() {
    return std::optional<std::optional<T>>(std::in_place);
}

// Runs the operation on virtual time until nothing is left to do; its answer.
template <class T>
std::optional<T> finish(platform::VirtualScheduler& scheduler, platform::Task<T> task) {
    std::optional<T> result;
    platform::detach(into(std::move(task), result));
    scheduler.runUntilIdle();
    return result;
}

inline bool finish(platform::VirtualScheduler& scheduler, platform::Task<> task) {
    bool done = false;
    platform::detach(into(std::move(task), done));
    scheduler.runUntilIdle();
    return done;
}

} // namespace quenlot::testing
