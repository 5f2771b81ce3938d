#include "platform/fake/FakeLanguageModel.h"

#include <coroutine>

namespace platform::fake {

namespace {

// Waits until the token fires, then resumes after the canceller's own work.
class UntilCancelled {
public:
    UntilCancelled(Scheduler& scheduler, CancelToken token) : scheduler_(scheduler), token_(std::move(token)) {}
    bool await_ready() const noexcept { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        registration_ = token_.onCancel([&scheduler = scheduler_, waiter] { scheduler.post([waiter] { waiter.resume(); }); });
    }
    void await_resume() noexcept { token_.forget(registration_); }

private:
    Scheduler& scheduler_;
    CancelToken token_;
    CancelToken::Registration registration_ = 0;
};

bool matches(const GeneratedValue& value, GenerationSchema::PropertyType type) {
    return std::holds_alternative<bool>(value) == (type == GenerationSchema::PropertyType::boolean);
}

} // namespace

class FakeLanguageModel::FakeSession final : public LanguageModelSession {
public:
    FakeSession(std::string instructions, Scheduler& scheduler, std::shared_ptr<std::deque<Script>> scripts,
                std::shared_ptr<Session> record)
        : LanguageModelSession(std::move(instructions)), scheduler_(scheduler), scripts_(std::move(scripts)),
          record_(std::move(record)) {}

    void prewarm() override { ++record_->prewarms; }

    Task<GenerationResult> respond(GenerationRequest request, CancelToken cancel) override {
        // Everything the request needs is copied before its first suspension.
        Scheduler& scheduler = scheduler_;
        auto record = record_;
        Script script;
        if (!scripts_->empty()) {
            script = std::move(scripts_->front());
            scripts_->pop_front();
        }
        const auto type = request.schema.property.type;
        record->requests.push_back(Request{std::move(request)});
        const auto index = record->requests.size() - 1;

        // Awaiters are named: GCC 12 mishandles temporaries in an expression that awaits.
        GenerationResult result = GenerationCancelled{};
        bool elapsed = false;
        if (script.kind == Script::Kind::hang) {
            UntilCancelled stopped(scheduler, cancel);
            co_await stopped;
        } else {
            auto delay = sleep(scheduler, script.after, cancel);
            elapsed = co_await std::move(delay);
        }
        if (elapsed) {
            if (script.kind == Script::Kind::fail) {
                result = GenerationFailure{script.description};
            } else if (!matches(script.value, type)) {
                result = GenerationFailure{"la valeur n'a pas le type du schéma"};
            } else {
                result = script.value;
            }
        }
        auto& entry = record->requests[index];
        entry.ended = true;
        entry.cancelled = std::holds_alternative<GenerationCancelled>(result);
        co_return result;
    }

private:
    Scheduler& scheduler_;
    std::shared_ptr<std::deque<Script>> scripts_;
    std::shared_ptr<Session> record_;
};

FakeLanguageModel::FakeLanguageModel(Scheduler& scheduler, LanguageModelAvailability availability)
    : LanguageModel(availability), scheduler_(scheduler), scripts_(std::make_shared<std::deque<Script>>()) {}

void FakeLanguageModel::answer(GeneratedValue value, Duration after) {
    scripts_->push_back(Script{Script::Kind::answer, std::move(value), {}, after});
}

void FakeLanguageModel::fail(std::string description, Duration after) {
    scripts_->push_back(Script{Script::Kind::fail, false, std::move(description), after});
}

void FakeLanguageModel::hang() { scripts_->push_back(Script{}); }

std::shared_ptr<LanguageModelSession> FakeLanguageModel::makeSession(std::string instructions) {
    auto record = std::make_shared<Session>();
    record->id = static_cast<int>(sessions_.size()) + 1;
    record->instructions = instructions;
    sessions_.push_back(record);
    return std::make_shared<FakeSession>(std::move(instructions), scheduler_, scripts_, std::move(record));
}

} // namespace platform::fake
