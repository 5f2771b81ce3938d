#pragma once

// A scripted language model on the scheduler's time: each request takes the next script in
// order (answer after some time, fail after some time, or hang until stopped) and every
// session and request is recorded for the test to read.
#include "platform/LanguageModel.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform::fake {

class FakeLanguageModel final : public LanguageModel {
public:
    explicit FakeLanguageModel(Scheduler& scheduler,
                               LanguageModelAvailability availability = LanguageModelAvailability::available);

    using LanguageModel::setAvailability;

    // ---- the script, one entry per request, in order; with none left a request hangs ----
    void answer(GeneratedValue value, Duration after);
    void fail(std::string description, Duration after);
    void hang();

    // ---- what happened ------------------------------------------------------------------
    struct Request {
        GenerationRequest request;
        bool cancelled = false;  // stopped by its caller before it ended
        bool ended = false;      // answered, failed or cancelled
    };
    struct Session {
        int id = 0;  // 1 for the first session made
        std::string instructions;
        int prewarms = 0;
        std::vector<Request> requests;
    };
    // Every session made, oldest first; they stay readable after the sessions are gone.
    const std::vector<std::shared_ptr<Session>>& sessions() const { return sessions_; }

    std::shared_ptr<LanguageModelSession> makeSession(std::string instructions) override;

    struct Script {
        enum class Kind { answer, fail, hang };
        Kind kind = Kind::hang;
        GeneratedValue value;
        std::string description;
        Duration after = 0;
    };

private:
    class FakeSession;

    Scheduler& scheduler_;
    // Shared with the sessions, which may outlive the model.
    std::shared_ptr<std::deque<Script>> scripts_;
    std::vector<std::shared_ptr<Session>> sessions_;
};

} // namespace platform::fake
