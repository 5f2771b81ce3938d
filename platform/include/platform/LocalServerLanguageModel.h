#pragma once

// A model server the user runs on this machine, spoken to in the OpenAI-compatible chat
// completions dialect with a JSON schema as the response format, so the server constrains what
// the model may write. Reached over loopback TCP or a Unix socket only. Everything the server
// sends is untrusted: it is size-limited, decoded, checked against the schema, and never logged.
#include "platform/LanguageModel.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

struct LocalServerSettings {
    std::string serverURL = "http://127.0.0.1:8080/v1";
    std::optional<std::string> socketPath;
    std::optional<std::string> modelName;
    std::optional<std::string> tokenFile;
    // How soon availability is asked again while the model loads, and while the server cannot
    // be reached (the user may start it later).
    Duration preparingRetry = 5;
    Duration unreachableRetry = 60;
    // The longest a request or a probe may take when nobody stops it first.
    Duration requestDeadline = 120;
    Duration probeDeadline = 5;

    // Reads the keys of LanguageModel.h; absent or mistyped values keep the defaults above.
    static LocalServerSettings fromDefaults(const UserDefaults& defaults);
};

class LocalServerLanguageModel final : public LanguageModel {
public:
    // Asks the server for its availability at once, unless its address is refused (then the
    // model stays unsupported and nothing is ever sent).
    LocalServerLanguageModel(LocalServerSettings settings, Scheduler& scheduler, Logger logger);
    ~LocalServerLanguageModel() override;

    std::shared_ptr<LanguageModelSession> makeSession(std::string instructions) override;

    // What the model shares with its sessions, which may outlive it; defined in the source.
    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace platform
