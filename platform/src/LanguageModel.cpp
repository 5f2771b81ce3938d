#include "platform/LanguageModel.h"
#include "platform/LocalServerLanguageModel.h"
#include "platform/UserDefaults.h"

namespace platform {

namespace {

constexpr std::string_view unknownBackendText = "Moteur de modèle de langue inconnu : %{public}s. Aucun modèle.";

class NoSession final : public LanguageModelSession {
public:
    using LanguageModelSession::LanguageModelSession;
    void prewarm() override {}
    Task<GenerationResult> respond(GenerationRequest, CancelToken) override {
        co_return GenerationFailure{"aucun modèle de langue sur cette machine"};
    }
};

} // namespace

std::shared_ptr<LanguageModelSession> NoLanguageModel::makeSession(std::string instructions) {
    return std::make_shared<NoSession>(std::move(instructions));
}

std::unique_ptr<LanguageModel> makeLanguageModel(const UserDefaults& defaults, Scheduler& scheduler, Logger logger) {
    std::string backend = "none";
    if (const auto value = defaults.value(LanguageModelKeys::backend); value && value->string())
        backend = *value->string();
    if (backend == "localServer")
        return std::make_unique<LocalServerLanguageModel>(LocalServerSettings::fromDefaults(defaults), scheduler,
                                                          std::move(logger));
    if (backend != "none") logger.notice(unknownBackendText, backend);
    return std::make_unique<NoLanguageModel>();
}

} // namespace platform
