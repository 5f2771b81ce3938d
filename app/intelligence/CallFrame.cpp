#include "intelligence/CallFrame.h"

#include "platform/Async.h"

#include "ContextCore/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <coroutine>
#include <cstdint>
#include <utility>

namespace quenlot {

namespace {

using platform::CancelSource;
using platform::GeneratedValue;
using platform::Task;

// The two runners of one race. Whoever ends first decides, stops the other and resumes the
// caller; what the loser does afterwards changes nothing.
struct Race {
    std::optional<std::optional<GeneratedValue>> decided;
    std::coroutine_handle<> waiter;
    CancelSource stopRequest;
    CancelSource stopSleep;

    void decide(std::optional<GeneratedValue> answer) {
        if (decided) return;
        decided = std::move(answer);
        stopRequest.cancel();
        stopSleep.cancel();
        if (auto w = std::exchange(waiter, nullptr)) w.resume();
    }
};

class RaceAwaiter {
public:
    explicit RaceAwaiter(std::shared_ptr<Race> race) : race_(std::move(race)) {}
    bool await_ready() const noexcept { return race_->decided.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { race_->waiter = waiter; }
    std::optional<GeneratedValue> await_resume() { return std::move(*race_->decided); }

private:
    std::shared_ptr<Race> race_;
};

Task<> runRequest(std::shared_ptr<Race> race, std::shared_ptr<platform::LanguageModelSession> session,
                  platform::GenerationRequest request, FailureLog failure) {
    // GCC 12 mishandles temporaries in an expression that awaits: the call and its await are
    // kept apart here and below.
    auto pending = session->respond(std::move(request), race->stopRequest.token());
    const auto result = co_await std::move(pending);
    if (const auto* value = std::get_if<GeneratedValue>(&result)) {
        race->decide(*value);
    } else if (const auto* error = std::get_if<platform::GenerationFailure>(&result)) {
        failure.logger.notice(failure.format, error->description);
        race->decide(std::nullopt);  // a request that fails early wins, with no answer
    }
    // Cancelled: the race was decided already.
}

Task<> runTimeout(std::shared_ptr<Race> race, platform::Scheduler& scheduler) {
    auto delay = platform::sleep(scheduler, modelTimeout, race->stopSleep.token());
    const bool elapsed = co_await std::move(delay);
    if (elapsed) race->decide(std::nullopt);
}

bool isTrimmed(char16_t c) {
    return c == u'\u00AB' || c == u'\u00BB' || c == u'"' || c == u'\u201C' || c == u'\u201D' || c == u' ' || c == u'\n';
}

} // namespace

Task<std::optional<GeneratedValue>> withTimeout(platform::Scheduler& scheduler,
                                                std::shared_ptr<platform::LanguageModelSession> session,
                                                platform::GenerationRequest request, FailureLog failure) {
    auto race = std::make_shared<Race>();
    platform::detach(runRequest(race, std::move(session), std::move(request), std::move(failure)));
    if (!race->decided) platform::detach(runTimeout(race, scheduler));
    RaceAwaiter outcome(race);
    auto answer = co_await outcome;
    co_return answer;
}

std::optional<std::string> cleanAnswer(std::string_view answer, std::size_t limit) {
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(answer.data(), static_cast<int32_t>(answer.size())));
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    if (begin == end) return std::nullopt;
    const icu::UnicodeString kept = text.tempSubStringBetween(begin, end);

    const auto wanted = static_cast<int32_t>(std::min<std::size_t>(limit, INT32_MAX));
    const auto ends = text::graphemeEnds({kept.getBuffer(), static_cast<std::size_t>(kept.length())}, wanted);
    const int32_t cut = ends.empty() ? 0 : ends.back();
    std::string out;
    kept.tempSubString(0, cut).toUTF8String(out);
    if (out.empty()) return std::nullopt;
    return out;
}

std::string languageName(std::span<const std::string> preferredLocalizations) {
    const std::string code = preferredLocalizations.empty() ? "en" : preferredLocalizations.front();
    UErrorCode status = U_ZERO_ERROR;
    const auto locale = icu::Locale::forLanguageTag(code, status);
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return "English";
    icu::UnicodeString name;
    locale.getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    // ICU gives the code back when it knows no name for it.
    if (out.empty() || out == locale.getLanguage()) return "English";
    return out;
}

} // namespace quenlot
