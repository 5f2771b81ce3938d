#pragma once

// Whether a window belongs to the task the user declared, asked of the language model. Leans
// towards yes: the instructions and the guide tell the model to answer yes when unsure. Every
// outcome other than a timely yes is no.
#include "intelligence/CallFrame.h"

#include "ContextCore/Activity.h"

#include <string>
#include <string_view>

namespace quenlot {

// The answer the model fills in.
struct TaskRelatedness {
    bool related = false;
    static const platform::GenerationSchema& schema();
};

// Lives on the GUI thread and must outlive the calls it is running. Several calls may run at
// once, each with its own session.
class RelatedClassifier {
public:
    static constexpr std::string_view instructions =
        "Someone declared what they are working on, on their Mac. You decide whether another window belongs to "
        "that same work. It does when it serves the task: the same project, its documentation, its tools, its "
        "references or its assets. When you are unsure, it does. It does not only when it is clearly about "
        "something else.";
    static constexpr platform::GenerationOptions options{0.0, 20};

    RelatedClassifier(platform::LanguageModel& model, platform::Scheduler& scheduler,
                      platform::Logger logger = Log::intelligence());

    // True only when the model answered within the time-out that `window` belongs to `task`.
    // False at once, silently, when the model is not available.
    platform::Task<bool> isRelated(ContextInfo window, ContextInfo task);

    // "Task: <title>, in <app>[ (project <name>)]\nWindow: <title>, in <app>[, site <host>]"
    static std::string prompt(const ContextInfo& window, const ContextInfo& task);

private:
    platform::LanguageModel& model_;
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
};

} // namespace quenlot
