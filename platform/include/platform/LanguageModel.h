#pragma once

// A language model on this machine, for short structured answers: whether a window belongs to
// a task, a draft note, a one-sentence recap. No model ships with the desktop, so "no model"
// is a normal state that every caller handles by answering nothing.
//
// Which model is used is chosen in the user defaults:
//   "languageModelBackend"       string: "none" (the default) or "localServer".
//   "languageModelServerURL"     string: the base address of an OpenAI-compatible server the
//                                user runs on this machine, such as "http://127.0.0.1:8080/v1"
//                                (the default); requests go to <base>/chat/completions and
//                                availability is asked of <base>/models. Plain http to a
//                                loopback address ("localhost", 127.0.0.0/8, ::1) only: any
//                                other host is refused and logged.
//   "languageModelServerSocket"  string, optional: the absolute path of a Unix socket the server
//                                listens on; when set, it is used instead of TCP, with the path
//                                of the base address.
//   "languageModelName"          string, optional: the model the server should use (sent as
//                                "model"; servers that serve one model ignore it).
//   "languageModelTokenFile"     string, optional: the absolute path of a file holding a bearer
//                                token for the server. The file must be a regular file of ours
//                                that only we can read (mode 0600); any other file is ignored
//                                and logged. The token is never logged.
#ifndef Q_MOC_RUN
// The log header first: Qt's headers, which Async.h brings, define `emit` as a keyword.
#include "platform/Log.h"
#include "platform/Async.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class UserDefaults;

enum class LanguageModelAvailability {
    available,    // requests can be made now
    switchedOff,  // the user turned the model off
    preparing,    // not ready yet: the model is loading
    unsupported,  // none here, or unreachable
};

// The result of a request: an object with exactly one property, described for the model.
struct GenerationSchema {
    enum class PropertyType { boolean, string };
    struct Property {
        std::string name;
        std::string description;  // the guide: what the model should write there
        PropertyType type = PropertyType::string;
        friend bool operator==(const Property&, const Property&) = default;
    };
    std::string typeName;  // letters only, such as "TaskRelatedness"
    std::string description;
    Property property;
    friend bool operator==(const GenerationSchema&, const GenerationSchema&) = default;
};

// Absent values leave the model's own defaults.
struct GenerationOptions {
    std::optional<double> temperature;
    std::optional<int> maximumResponseTokens;
    friend bool operator==(const GenerationOptions&, const GenerationOptions&) = default;
};

struct GenerationRequest {
    std::string prompt;
    GenerationSchema schema;
    GenerationOptions options;
    // Whether the model is also shown the schema, so it reads the descriptions.
    bool includeSchemaInPrompt = true;
    friend bool operator==(const GenerationRequest&, const GenerationRequest&) = default;
};

// The one property's value, always of the schema's type.
using GeneratedValue = std::variant<bool, std::string>;

// Why a request gave no value. The description is ours, never the model's or server's text,
// so it can be logged in clear.
struct GenerationFailure {
    std::string description;
    friend bool operator==(const GenerationFailure&, const GenerationFailure&) = default;
};

// The request was stopped by its caller.
struct GenerationCancelled {
    friend bool operator==(const GenerationCancelled&, const GenerationCancelled&) = default;
};

using GenerationResult = std::variant<GeneratedValue, GenerationFailure, GenerationCancelled>;

// A conversation with fixed instructions that serves one request.
class LanguageModelSession {
public:
    explicit LanguageModelSession(std::string instructions) : instructions_(std::move(instructions)) {}
    virtual ~LanguageModelSession() = default;
    LanguageModelSession(const LanguageModelSession&) = delete;
    LanguageModelSession& operator=(const LanguageModelSession&) = delete;

    const std::string& instructions() const { return instructions_; }

    // Gets ready for the request to come, so that it answers sooner. Returns at once.
    virtual void prewarm() = 0;
    // Never throws. When `cancel` fires, the work is dropped at once (a server's connection is
    // closed) and the task ends soon after with GenerationCancelled. The caller keeps the
    // session alive until the task has ended.
    virtual Task<GenerationResult> respond(GenerationRequest request, CancelToken cancel) = 0;

private:
    std::string instructions_;
};

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    LanguageModel(const LanguageModel&) = delete;
    LanguageModel& operator=(const LanguageModel&) = delete;

    // Read at once; kept current in the background.
    LanguageModelAvailability availability() const { return availability_; }
    // Called on the GUI thread each time the availability changes.
    void setAvailabilityObserver(std::function<void(LanguageModelAvailability)> observer) {
        observer_ = std::move(observer);
    }

    virtual std::shared_ptr<LanguageModelSession> makeSession(std::string instructions) = 0;

protected:
    explicit LanguageModel(LanguageModelAvailability initial) : availability_(initial) {}
    void setAvailability(LanguageModelAvailability availability) {
        if (availability == availability_) return;
        availability_ = availability;
        if (observer_) observer_(availability);
    }

private:
    LanguageModelAvailability availability_;
    std::function<void(LanguageModelAvailability)> observer_;
};

// No model at all: unsupported, and a session's request fails at once.
class NoLanguageModel final : public LanguageModel {
public:
    NoLanguageModel() : LanguageModel(LanguageModelAvailability::unsupported) {}
    std::shared_ptr<LanguageModelSession> makeSession(std::string instructions) override;
};

namespace LanguageModelKeys {
inline constexpr std::string_view backend = "languageModelBackend";
inline constexpr std::string_view serverURL = "languageModelServerURL";
inline constexpr std::string_view serverSocket = "languageModelServerSocket";
inline constexpr std::string_view modelName = "languageModelName";
inline constexpr std::string_view tokenFile = "languageModelTokenFile";
} // namespace LanguageModelKeys

// The model the user defaults name (see above); `logger` gets the refusals and the changes of
// availability. Lives on the GUI thread with `scheduler`, which must outlive it.
std::unique_ptr<LanguageModel> makeLanguageModel(const UserDefaults& defaults, Scheduler& scheduler, Logger logger);

} // namespace platform
