#pragma once

// The scripted desktop on virtual time, a logger that keeps what it writes, and running one
// operation to its end.
#include "TaskAnswers.h"

#include "platform/Log.h"

#include "platform/Async.h"
#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlot::testing {

// Another program's window: its facts, the rest as the fake starts them.
inline platform::fake::FakeWindow fakeWindow(platform::WindowHandle handle, std::int32_t pid,
                                             std::optional<std::string> title, std::optional<std::string> document,
                                             std::optional<platform::Point> position,
                                             std::optional<platform::Size> size, bool minimized = false) {
    platform::fake::FakeWindow window;
    window.handle = handle;
    window.pid = pid;
    window.title = std::move(title);
    window.document = std::move(document);
    window.position = position;
    window.size = size;
    window.minimized = minimized;
    return window;
}

// Starts the operation and runs virtual time's work in hand; its answer if it finished.
template <class T>
std::optional<T> runToEnd(platform::VirtualScheduler& scheduler, platform::Task<T> task) {
    std::optional<T> answer;
    platform::detach(into(std::move(task), answer));
    scheduler.runUntilIdle();
    return answer;
}

struct VirtualDesktop {
    platform::fake::FakeDesktop desktop;
    platform::VirtualClock clock{Date(700'000'000)};
    platform::VirtualScheduler scheduler{clock};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();

    // Every level, private values shown.
    platform::Logger logger(std::string category = "Restore") const {
        return platform::Logger("com.quenlot.app", std::move(category),
                                platform::LogConfiguration{platform::LogLevel::debug, true, sink});
    }
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        for (const auto& entry : sink->entries()) lines.push_back(entry.message);
        return lines;
    }
};

struct DesktopOnVirtualTime : ::testing::Test, VirtualDesktop {};

} // namespace quenlot::testing
