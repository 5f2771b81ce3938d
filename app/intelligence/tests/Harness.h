#pragma once

// The services on virtual time against the scripted model, with a log that the test reads.
#include "intelligence/DaySummarizer.h"
#include "intelligence/RelatedClassifier.h"
#include "intelligence/ResumeSuggester.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeLanguageModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlot::testing {

// What a call gave and when, on the monotonic clock; `at` stays empty while it runs.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<double> at;
};

template <class T>
platform::Task<> collect(platform::Task<T> task, Outcome<T>& out, const platform::VirtualClock& clock) {
    out.value = co_await std::move(task);
    out.at = clock.monotonic();
}

struct Services {
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler{clock};
    platform::fake::FakeLanguageModel model{scheduler};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger{"com.quenlot.app", "Intelligence",
                            platform::LogConfiguration{platform::LogLevel::debug, false, sink}};
    RelatedClassifier classifier{model, scheduler, logger};
    ResumeSuggester suggester{model, scheduler, logger};
    DaySummarizer summarizer{model, scheduler, logger};

    ~Services() { scheduler.runUntilIdle(); }

    // Starts the call; the test moves time to let it end.
    template <class T>
    void start(platform::Task<T> task, Outcome<T>& out) {
        platform::detach(collect(std::move(task), out, clock));
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : sink->entries()) lines.push_back(entry.message);
        return lines;
    }
};

// A call that ended with no answer.
inline const std::optional<std::optional<std::string>> nothing{std::in_place};

inline ContextInfo context(std::string appName, std::string title) {
    ContextInfo c;
    c.bundleID = "org.example." + appName;
    c.appName = std::move(appName);
    c.title = std::move(title);
    return c;
}

inline DaySummary oneTaskDay() { return DaySummary(3600, {{"Report", "Pages", 3600}}, 2); }

} // namespace quenlot::testing
