#include "intelligence/DaySummarizer.h"

#include "intelligence/ResumeSuggester.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace quenlot {

const platform::GenerationSchema& DayRecap::schema() {
    static const platform::GenerationSchema value{
        "DayRecap",
        "A recap of someone's work day",
        {"sentence",
         "One short sentence in the user's language, addressed to them, factual and warm: how long they spent on "
         "their tasks and on what. At most 110 characters, no emoji, no quotes.",
         platform::GenerationSchema::PropertyType::string}};
    return value;
}

DaySummarizer::DaySummarizer(platform::LanguageModel& model, platform::Scheduler& scheduler, platform::Logger logger)
    : model_(model), scheduler_(scheduler), logger_(std::move(logger)) {}

std::string DaySummarizer::instructions(std::string_view languageName) {
    return "You write the morning recap of someone's previous work day, on their Mac. From the time spent on tasks "
           "and the main tasks, write one short sentence in " +
           std::string(languageName) + ", addressed to them. Rely only on the figures provided.";
}

platform::Task<std::optional<std::string>> DaySummarizer::recap(DaySummary summary) {
    if (model_.availability() != platform::LanguageModelAvailability::available) co_return std::nullopt;
    if (!(summary.totalFocus > 0)) co_return std::nullopt;
    auto session = model_.makeSession(instructions(ResumeSuggester::languageName()));
    // Started apart from its await: GCC 12 mishandles temporaries in an expression that awaits.
    auto race = withTimeout(scheduler_, std::move(session),
                            platform::GenerationRequest{recapPrompt(summary), DayRecap::schema(), options, true},
                            FailureLog{logger_, LogText::daySummaryFailed});
    const auto answer = co_await std::move(race);
    const auto* sentence = answer ? std::get_if<std::string>(&*answer) : nullptr;
    if (!sentence) co_return std::nullopt;
    co_return cleanAnswer(*sentence, sentenceLimit);
}

std::string DaySummarizer::recapPrompt(const DaySummary& summary) {
    std::string out = "Total time on tasks: " + formatMinutes(summary.totalFocus);
    out += "\nMain tasks:\n";
    for (std::size_t i = 0; i < summary.topTasks.size(); ++i) {
        const auto& task = summary.topTasks[i];
        if (i > 0) out += '\n';
        out += "- " + task.title + " (" + task.appName + "): " + formatMinutes(task.duration);
    }
    out += "\nDrifts caught: " + std::to_string(summary.driftsCaught);
    return out;
}

std::string DaySummarizer::formatMinutes(Duration seconds) {
    // Durations are finite and not negative; anything else reads as no time rather than
    // overflowing the conversion.
    constexpr double largest = 1e15;
    const double whole = std::isfinite(seconds) ? std::trunc(std::clamp(seconds / 60, -largest, largest)) : 0;
    const auto minutes = static_cast<std::int64_t>(whole);
    if (minutes < 60) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

} // namespace quenlot
