#include "intelligence/RelatedClassifier.h"

namespace quenlot {

const platform::GenerationSchema& TaskRelatedness::schema() {
    static const platform::GenerationSchema value{
        "TaskRelatedness",
        "Whether a window belongs to the task the user declared",
        {"related",
         "true if the window serves the same work as the task (its project, documentation, tools, references, "
         "assets), or if you are unsure. false only when it is clearly about something else.",
         platform::GenerationSchema::PropertyType::boolean}};
    return value;
}

RelatedClassifier::RelatedClassifier(platform::LanguageModel& model, platform::Scheduler& scheduler,
                                     platform::Logger logger)
    : model_(model), scheduler_(scheduler), logger_(std::move(logger)) {}

platform::Task<bool> RelatedClassifier::isRelated(ContextInfo window, ContextInfo task) {
    if (model_.availability() != platform::LanguageModelAvailability::available) co_return false;
    auto session = model_.makeSession(std::string(instructions));
    // Started apart from its await: GCC 12 mishandles temporaries in an expression that awaits.
    auto race = withTimeout(scheduler_, std::move(session),
                            platform::GenerationRequest{prompt(window, task), TaskRelatedness::schema(), options, true},
                            FailureLog{logger_, LogText::relatednessFailed});
    const auto answer = co_await std::move(race);
    const auto* related = answer ? std::get_if<bool>(&*answer) : nullptr;
    co_return related && *related;
}

std::string RelatedClassifier::prompt(const ContextInfo& window, const ContextInfo& task) {
    std::string out = "Task: " + task.title + ", in " + task.appName;
    if (task.project) out += " (project " + *task.project + ")";
    out += "\nWindow: " + window.title + ", in " + window.appName;
    if (const auto host = window.tabURL ? window.tabURL->host() : std::nullopt) out += ", site " + *host;
    return out;
}

} // namespace quenlot
