#pragma once

// Drafts the one-line resume note from what the application saw of a work session: the
// application, the task's title, the document and the window titles. The draft is offered
// pre-filled and marked as a suggestion; the user keeps, edits or replaces it. A session can be
// prepared ahead, as soon as a question is known to be coming, so the draft is ready sooner.
// Also says how the model stands, for the settings.
#include "intelligence/CallFrame.h"

#include "ContextCore/Activity.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// The answer the model fills in.
struct ResumeSuggestion {
    std::string note;
    static const platform::GenerationSchema& schema();
};

// Lives on the GUI thread and must outlive the calls it is running.
class ResumeSuggester {
public:
    // The model's state as shown to the user.
    enum class Status {
        available,
        appleIntelligenceOff,  // switched off by the user
        preparing,             // not ready yet
        unsupported,           // none, for any other reason
    };

    static constexpr platform::GenerationOptions options{0.3, 60};
    static constexpr std::size_t noteLimit = 100;
    static constexpr std::size_t titleLimit = 10;

    ResumeSuggester(platform::LanguageModel& model, platform::Scheduler& scheduler,
                    platform::Logger logger = Log::intelligence());

    Status status() const;

    // The English name of the language notes are written in, from the application's
    // localizations and the user's preferences, read anew on each call.
    static std::string languageName();
    static std::string instructions(std::string_view languageName);

    // Makes and prewarms a session for the next suggestion, replacing one prepared before.
    // Does nothing when the model is not available.
    void prepare();
    // The note drafted for `context` from `titles` (the session's window titles, in the
    // caller's order), cleaned up; nothing when the model is not available (logged), fails,
    // says nothing usable or does not answer within the time-out.
    platform::Task<std::optional<std::string>> suggest(ContextInfo context, std::vector<std::string> titles);

    // A new session with the instructions in the current reply language.
    std::shared_ptr<platform::LanguageModelSession> makeSession();
    // The prewarmed session waiting for the next suggestion, which takes it; it serves once.
    const std::shared_ptr<platform::LanguageModelSession>& preparedSession() const { return preparedSession_; }

    // "App: …\nTask: …\nDocument: <file name or none>\nWindow titles seen during the
    // session:\n- …", with the first ten titles as they are.
    static std::string prompt(const ContextInfo& context, std::span<const std::string> titles);
    static std::optional<std::string> cleanNote(std::string_view note);

private:
    platform::LanguageModel& model_;
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
    std::shared_ptr<platform::LanguageModelSession> preparedSession_;
};

} // namespace quenlot
