#pragma once

// The one warm sentence that opens the morning recap, written by the language model from the
// previous day's figures only: total time, the main tasks with their applications and times,
// and the drifts caught. It never sees window contents. Holds no state: calls may overlap.
#include "intelligence/CallFrame.h"

#include "ContextCore/DaySummary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

// The answer the model fills in.
struct DayRecap {
    std::string sentence;
    static const platform::GenerationSchema& schema();
};

// Lives on the GUI thread and must outlive the calls it is running.
class DaySummarizer {
public:
    static constexpr platform::GenerationOptions options{0.4, 70};
    // The guide asks for 110; the cut allows some overrun.
    static constexpr std::size_t sentenceLimit = 140;

    DaySummarizer(platform::LanguageModel& model, platform::Scheduler& scheduler,
                  platform::Logger logger = Log::intelligence());

    static std::string instructions(std::string_view languageName);

    // The sentence for `summary`, cleaned up; nothing, and no session made, for a day without
    // focus time or when the model is not available; nothing when the model fails (logged),
    // says nothing usable or does not answer within the time-out.
    platform::Task<std::optional<std::string>> recap(DaySummary summary);

    // "Total time on tasks: …\nMain tasks:\n- <title> (<app>): …\nDrifts caught: <n>"
    static std::string recapPrompt(const DaySummary& summary);
    // Whole minutes, the seconds dropped: "59 min", "1 h 0 min", "10 h 5 min".
    static std::string formatMinutes(Duration seconds);

private:
    platform::LanguageModel& model_;
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
};

} // namespace quenlot
