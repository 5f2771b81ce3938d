#include "platform/LocalServerLanguageModel.h"

#include "LoopbackHttp.h"

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace platform {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Only where the server is, never its path, query or user information, which may hold secrets.
constexpr std::string_view refusedText =
    "Serveur de modèle refusé (%{public}s) : seuls http vers une adresse de bouclage et un socket Unix sont acceptés";
constexpr std::string_view unreadableURLText = "Adresse du serveur de modèle illisible : %s";
constexpr std::string_view tokenIgnoredText = "Jeton du serveur de modèle ignoré : %s";
constexpr std::string_view availabilityText = "Modèle de langue local : %s";

constexpr qsizetype maximumTokenBytes = 4096;

// ---- where the server is --------------------------------------------------------------------

struct Endpoint {
    http::Target target;
    QByteArray basePath;  // percent-encoded, no trailing slash
};

QByteArray basePathOf(const QUrl& url) {
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    while (path.endsWith('/')) path.chop(1);
    return path;
}

std::optional<Endpoint> endpointFor(const LocalServerSettings& settings, const Logger& logger) {
    const QUrl url(QString::fromStdString(settings.serverURL), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        logger.error(unreadableURLText, settings.serverURL);
        return std::nullopt;
    }
    if (settings.socketPath) {
        if (!settings.socketPath->starts_with('/')) {
            logger.error(refusedText, *settings.socketPath);
            return std::nullopt;
        }
        return Endpoint{http::Target{QString::fromStdString(*settings.socketPath), "localhost"}, basePathOf(url)};
    }

    const QString host = url.host();
    const auto where = (url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded)).toStdString();
    QHostAddress address;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        // Resolved here, not by a name lookup the user's resolver could redirect.
        address = QHostAddress(QHostAddress::LocalHost);
    } else {
        address = QHostAddress(host);
    }
    if (url.scheme() != QStringLiteral("http") || address.isNull() || !address.isLoopback()) {
        logger.error(refusedText, where);
        return std::nullopt;
    }
    const auto port = static_cast<quint16>(url.port(80));
    QByteArray hostHeader = address.protocol() == QAbstractSocket::IPv6Protocol
                                ? "[" + address.toString().toUtf8() + "]"
                                : address.toString().toUtf8();
    hostHeader += ":" + QByteArray::number(port);
    return Endpoint{http::Target{http::TcpEndpoint{address, port}, hostHeader}, basePathOf(url)};
}

// ---- the token ----------------------------------------------------------------------------

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A bearer token may be sent only from a file nobody else can read or swap, and only when it
// cannot break the header it goes into.
std::optional<QByteArray> readToken(const std::string& path, const Logger& logger) {
    auto refuse = [&](StaticText reason) -> std::optional<QByteArray> {
        logger.error(tokenIgnoredText, reason);
        return std::nullopt;
    };
    if (!path.starts_with('/')) return refuse("le chemin du fichier doit être absolu");
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return refuse("fichier illisible");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return refuse("pas un fichier ordinaire");
    if (info.st_uid != ::geteuid()) return refuse("le fichier appartient à un autre utilisateur");
    if ((info.st_mode & 077) != 0) return refuse("le fichier doit être en mode 0600");
    if (info.st_size > maximumTokenBytes) return refuse("fichier trop grand");

    QByteArray token;
    std::array<char, 1024> chunk{};
    for (;;) {
        const auto n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse("fichier illisible");
        if (n == 0) break;
        token.append(chunk.data(), n);
        if (token.size() > maximumTokenBytes) return refuse("fichier trop grand");
    }
    token = token.trimmed();
    if (token.isEmpty()) return refuse("fichier vide");
    if (!std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; }))
        return refuse("le jeton contient des caractères interdits");
    return token;
}

// ---- what is sent and what comes back -----------------------------------------------------

OrderedJson schemaJson(const GenerationSchema& schema) {
    OrderedJson property = OrderedJson::object();
    property["type"] = schema.property.type == GenerationSchema::PropertyType::boolean ? "boolean" : "string";
    property["description"] = schema.property.description;
    OrderedJson out = OrderedJson::object();
    out["title"] = schema.typeName;
    out["description"] = schema.description;
    out["type"] = "object";
    out["properties"] = OrderedJson::object({{schema.property.name, property}});
    out["required"] = OrderedJson::array({schema.property.name});
    out["additionalProperties"] = false;
    return out;
}

// Window titles may carry bytes that are not UTF-8: they are replaced, never refused.
std::string dump(const OrderedJson& json) { return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

QByteArray requestBody(const std::string& instructions, const GenerationRequest& request,
                       const std::optional<std::string>& modelName) {
    const auto schema = schemaJson(request.schema);
    std::string system = instructions;
    if (request.includeSchemaInPrompt)
        system += "\n\nAnswer with one JSON object that follows this JSON schema:\n" + dump(schema);

    OrderedJson body = OrderedJson::object();
    if (modelName) body["model"] = *modelName;
    body["messages"] = OrderedJson::array({OrderedJson{{"role", "system"}, {"content", system}},
                                           OrderedJson{{"role", "user"}, {"content", request.prompt}}});
    body["stream"] = false;
    if (request.options.temperature) body["temperature"] = *request.options.temperature;
    if (request.options.maximumResponseTokens) body["max_tokens"] = *request.options.maximumResponseTokens;
    OrderedJson format = OrderedJson::object();
    format["name"] = request.schema.typeName;
    format["strict"] = true;
    format["schema"] = schema;
    body["response_format"] = OrderedJson{{"type", "json_schema"}, {"json_schema", format}};
    return QByteArray::fromStdString(dump(body));
}

// The descriptions name what was wrong, never what the server or the model wrote.
GenerationResult decodeAnswer(const http::Response& response, const GenerationSchema& schema) {
    if (response.status == 503) return GenerationFailure{"le modèle se charge encore"};
    if (response.status < 200 || response.status > 299)
        return GenerationFailure{"le serveur de modèle a répondu " + std::to_string(response.status)};

    const auto body = Json::parse(response.body.begin(), response.body.end(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return GenerationFailure{"réponse illisible du serveur de modèle"};
    const auto choices = body.find("choices");
    if (choices == body.end() || !choices->is_array() || choices->empty() || !choices->front().is_object())
        return GenerationFailure{"réponse du serveur de modèle sans choix"};
    const auto message = choices->front().find("message");
    if (message == choices->front().end() || !message->is_object())
        return GenerationFailure{"réponse du serveur de modèle sans message"};
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string())
        return GenerationFailure{"réponse du serveur de modèle sans texte"};

    const auto answer = Json::parse(content->get_ref<const std::string&>(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return GenerationFailure{"réponse du modèle hors du schéma"};
    const auto value = answer.find(schema.property.name);
    const auto mistyped = "propriété « " + schema.property.name + " » absente ou d'un autre type";
    if (value == answer.end()) return GenerationFailure{mistyped};
    switch (schema.property.type) {
    case GenerationSchema::PropertyType::boolean:
        if (!value->is_boolean()) return GenerationFailure{mistyped};
        return GeneratedValue(value->get<bool>());
    case GenerationSchema::PropertyType::string:
        if (!value->is_string()) return GenerationFailure{mistyped};
        return GeneratedValue(value->get<std::string>());
    }
    return GenerationFailure{mistyped};
}

StaticText describe(LanguageModelAvailability availability) {
    switch (availability) {
    case LanguageModelAvailability::available: return "disponible";
    case LanguageModelAvailability::switchedOff: return "désactivé";
    case LanguageModelAvailability::preparing: return "en préparation";
    case LanguageModelAvailability::unsupported: return "injoignable";
    }
    return "injoignable";
}

} // namespace

// ---- settings -------------------------------------------------------------------------------

LocalServerSettings LocalServerSettings::fromDefaults(const UserDefaults& defaults) {
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        const auto value = defaults.value(key);
        if (!value || !value->string() || value->string()->empty()) return std::nullopt;
        return *value->string();
    };
    LocalServerSettings settings;
    if (auto url = text(LanguageModelKeys::serverURL)) settings.serverURL = std::move(*url);
    settings.socketPath = text(LanguageModelKeys::serverSocket);
    settings.modelName = text(LanguageModelKeys::modelName);
    settings.tokenFile = text(LanguageModelKeys::tokenFile);
    return settings;
}

// ---- the model ----------------------------------------------------------------------------

// What the model and its sessions share. Sessions may outlive the model; the model's part
// (publishing availability) is then gone and a failed request asks nothing more.
struct LocalServerLanguageModel::Core : std::enable_shared_from_this<Core> {
    Core(LocalServerSettings settings, Scheduler& scheduler, Logger logger)
        : settings(std::move(settings)), scheduler(scheduler), logger(std::move(logger)) {}

    LocalServerSettings settings;
    Scheduler& scheduler;
    Logger logger;
    std::optional<Endpoint> endpoint;
    std::optional<QByteArray> token;
    LocalServerLanguageModel* owner = nullptr;
    bool probing = false;
    Timer retry;
    CancelSource stop;

    QList<QPair<QByteArray, QByteArray>> headers() const {
        QList<QPair<QByteArray, QByteArray>> out{{"Accept", "application/json"}};
        if (token) out.append(qMakePair(QByteArray("Authorization"), "Bearer " + *token));
        return out;
    }

    void probe() {
        if (!endpoint || probing || !owner) return;
        retry.cancel();
        detach(runProbe(shared_from_this()));
    }

    void publish(LanguageModelAvailability availability) {
        if (!owner || owner->availability() == availability) return;
        logger.info(availabilityText, describe(availability));
        owner->setAvailability(availability);
    }

    static Task<> runProbe(std::shared_ptr<Core> core) {
        core->probing = true;
        // Started apart from its await: GCC 12 mishandles temporaries in an expression that awaits.
        auto asking = http::exchange(core->scheduler, core->endpoint->target,
                                     http::Request{"GET", core->endpoint->basePath + "/models", core->headers(), {}},
                                     core->settings.probeDeadline, core->stop.token());
        const auto outcome = co_await std::move(asking);
        core->probing = false;
        if (std::holds_alternative<http::Cancelled>(outcome) || !core->owner) co_return;

        // A server that answers 503 is up and loading its model (llama.cpp says so while it
        // loads); anything else that is not a success means no model for now.
        auto availability = LanguageModelAvailability::unsupported;
        Duration again = core->settings.unreachableRetry;
        if (const auto* response = std::get_if<http::Response>(&outcome)) {
            if (response->status >= 200 && response->status <= 299) {
                availability = LanguageModelAvailability::available;
                again = 0;
            } else if (response->status == 503) {
                availability = LanguageModelAvailability::preparing;
                again = core->settings.preparingRetry;
            }
        }
        core->publish(availability);
        if (again > 0) {
            core->retry = core->scheduler.after(again, [weak = std::weak_ptr<Core>(core)] {
                if (auto c = weak.lock()) c->probe();
            });
        }
    }
};

namespace {

class ServerSession final : public LanguageModelSession {
public:
    ServerSession(std::string instructions, std::shared_ptr<LocalServerLanguageModel::Core> core)
        : LanguageModelSession(std::move(instructions)), core_(std::move(core)) {}

    // The server keeps its model loaded between requests: nothing to do ahead of one.
    void prewarm() override {}

    Task<GenerationResult> respond(GenerationRequest request, CancelToken cancel) override {
        auto core = core_;
        if (!core->endpoint) co_return GenerationFailure{"serveur de modèle refusé"};
        auto body = requestBody(instructions(), request, core->settings.modelName);
        auto headers = core->headers();
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        auto asking = http::exchange(
            core->scheduler, core->endpoint->target,
            http::Request{"POST", core->endpoint->basePath + "/chat/completions", std::move(headers), std::move(body)},
            core->settings.requestDeadline, std::move(cancel));
        const auto outcome = co_await std::move(asking);

        GenerationResult result = GenerationCancelled{};
        if (const auto* response = std::get_if<http::Response>(&outcome)) {
            result = decodeAnswer(*response, request.schema);
        } else if (const auto* failure = std::get_if<http::Failure>(&outcome)) {
            result = GenerationFailure{failure->description};
        }
        // After an error, find out whether the model is still there.
        if (std::holds_alternative<GenerationFailure>(result)) core->probe();
        co_return result;
    }

private:
    std::shared_ptr<LocalServerLanguageModel::Core> core_;
};

} // namespace

LocalServerLanguageModel::LocalServerLanguageModel(LocalServerSettings settings, Scheduler& scheduler, Logger logger)
    : LanguageModel(LanguageModelAvailability::unsupported),
      core_(std::make_shared<Core>(std::move(settings), scheduler, std::move(logger))) {
    core_->owner = this;
    core_->endpoint = endpointFor(core_->settings, core_->logger);
    if (!core_->endpoint) return;
    if (core_->settings.tokenFile) core_->token = readToken(*core_->settings.tokenFile, core_->logger);
    // Not known yet: the first probe says.
    setAvailability(LanguageModelAvailability::preparing);
    core_->probe();
}

LocalServerLanguageModel::~LocalServerLanguageModel() {
    core_->owner = nullptr;
    core_->retry.cancel();
    core_->stop.cancel();
}

std::shared_ptr<LanguageModelSession> LocalServerLanguageModel::makeSession(std::string instructions) {
    return std::make_shared<ServerSession>(std::move(instructions), core_);
}

} // namespace platform
