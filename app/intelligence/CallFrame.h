#pragma once

// What the three language-model services share: the race of a request against the time-out,
// the clean-up of text answers and the language answers are written in. Every path that does
// not end in a usable answer ends in no answer, never in an error for the caller.
//
// The log header comes first: Qt's headers define `emit` as a keyword.
#include "storage/Log.h"

#include "platform/LanguageModel.h"
#include "platform/Scheduler.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenlot {

// How long a service waits for the model, on the monotonic clock.
inline constexpr Duration modelTimeout = 3;

// Where a service reports a request that failed: its logger and its line, whose one argument
// is the failure's description.
struct FailureLog {
    platform::Logger logger;
    platform::LogFormat<std::string> format;
};

// Races the session's one request against `modelTimeout` on `scheduler`. The first outcome
// wins and the other is stopped at once: a request that loses is aborted (a server's
// connection is closed) and the call returns without waiting for it to wind down. Gives the
// answer, or nothing when the time-out won or the request failed (written to `failure` at the
// default level, as is a failure that arrives after the time-out).
platform::Task<std::optional<platform::GeneratedValue>> withTimeout(platform::Scheduler& scheduler,
                                                                    std::shared_ptr<platform::LanguageModelSession> session,
                                                                    platform::GenerationRequest request,
                                                                    FailureLog failure);

// A text answer made fit to show: the guillemets, straight and typographic double quotes,
// spaces and line feeds at both ends trimmed (nothing else, not tabs, not quotes inside);
// nothing when that leaves nothing; else at most its first `limit` user-perceived characters.
std::optional<std::string> cleanAnswer(std::string_view answer, std::size_t limit);

// The English name of the first of the application's localizations ranked by the user's
// preferences ("en" when there is none), or "English" when the language has no name.
std::string languageName(std::span<const std::string> preferredLocalizations);

} // namespace quenlot
