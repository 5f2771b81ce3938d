#include "intelligence/ResumeSuggester.h"

#include "platform/Localizations.h"

#include <algorithm>
#include <utility>

namespace quenlot {

using platform::LanguageModelAvailability;

const platform::GenerationSchema& ResumeSuggestion::schema() {
    static const platform::GenerationSchema value{
        "ResumeSuggestion",
        "A personal resume note",
        {"note",
         "One short sentence in the user's language, terse like a personal note: what was in progress and what is "
         "left. At most 100 characters, no quotes.",
         platform::GenerationSchema::PropertyType::string}};
    return value;
}

ResumeSuggester::ResumeSuggester(platform::LanguageModel& model, platform::Scheduler& scheduler, platform::Logger logger)
    : model_(model), scheduler_(scheduler), logger_(std::move(logger)) {}

ResumeSuggester::Status ResumeSuggester::status() const {
    switch (model_.availability()) {
    case LanguageModelAvailability::available: return Status::available;
    case LanguageModelAvailability::switchedOff: return Status::appleIntelligenceOff;
    case LanguageModelAvailability::preparing: return Status::preparing;
    case LanguageModelAvailability::unsupported: return Status::unsupported;
    }
    return Status::unsupported;
}

std::string ResumeSuggester::languageName() { return quenlot::languageName(platform::preferredLocalizations()); }

std::string ResumeSuggester::instructions(std::string_view languageName) {
    return "You help someone pick up a task they were interrupted in, on their Mac. From the app name, the task "
           "title and the window titles seen during the session, write a very short resume note in " +
           std::string(languageName) +
           ", in the terse style of a personal note: past participle for what was in progress, then what is left "
           "to do. Rely only on the titles provided.";
}

std::shared_ptr<platform::LanguageModelSession> ResumeSuggester::makeSession() {
    return model_.makeSession(instructions(languageName()));
}

void ResumeSuggester::prepare() {
    if (model_.availability() != LanguageModelAvailability::available) return;
    auto session = makeSession();
    session->prewarm();
    preparedSession_ = std::move(session);
}

platform::Task<std::optional<std::string>> ResumeSuggester::suggest(ContextInfo context, std::vector<std::string> titles) {
    if (model_.availability() != LanguageModelAvailability::available) {
        logger_.info(LogText::modelUnavailable);
        co_return std::nullopt;
    }
    auto session = preparedSession_ ? std::exchange(preparedSession_, nullptr) : makeSession();
    // Started apart from its await: GCC 12 mishandles temporaries in an expression that awaits.
    auto race = withTimeout(scheduler_, std::move(session),
                            platform::GenerationRequest{prompt(context, titles), ResumeSuggestion::schema(), options, true},
                            FailureLog{logger_, LogText::suggestionFailed});
    const auto answer = co_await std::move(race);
    const auto* note = answer ? std::get_if<std::string>(&*answer) : nullptr;
    if (!note) co_return std::nullopt;
    co_return cleanNote(*note);
}

std::string ResumeSuggester::prompt(const ContextInfo& context, std::span<const std::string> titles) {
    std::string out = "App: " + context.appName;
    out += "\nTask: " + context.title;
    out += "\nDocument: " + (context.documentURL ? context.documentURL->lastPathComponent() : std::string("none"));
    out += "\nWindow titles seen during the session:\n";
    const auto sent = titles.first(std::min(titles.size(), titleLimit));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (i > 0) out += '\n';
        out += "- " + sent[i];
    }
    return out;
}

std::optional<std::string> ResumeSuggester::cleanNote(std::string_view note) { return cleanAnswer(note, noteLimit); }

} // namespace quenlot
