// The local model server backend against a small HTTP server of our own, on 127.0.0.1 and on
// a Unix socket: real connections, on virtual time for the backend's own delays.
#include "platform/LocalServerLanguageModel.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualScheduler.h"
#include "platform/testing/Wait.h"

#include "../src/LoopbackHttp.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <stdexcept>
#include <type_traits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

using Json = nlohmann::json;

// ---- the test server ------------------------------------------------------------------------

struct Received {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

// Answers each request with the next scripted bytes, or holds the connection open when the
// script says nothing. GET requests (availability) get their own answer.
class TestServer {
public:
    TestServer() {
        QObject::connect(&tcp_, &QTcpServer::newConnection, [this] {
            while (auto* socket = tcp_.nextPendingConnection()) serve(socket);
        });
        QObject::connect(&local_, &QLocalServer::newConnection, [this] {
            while (auto* socket = local_.nextPendingConnection()) serve(socket);
        });
    }

    bool listenTcp() { return tcp_.listen(QHostAddress::LocalHost); }
    bool listenLocal(const QString& path) {
        QLocalServer::removeServer(path);
        return local_.listen(path);
    }
    void stop() {
        tcp_.close();
        local_.close();
    }
    quint16 port() const { return tcp_.serverPort(); }
    std::string url(const char* path = "/v1") const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

    QByteArray modelsAnswer = answer(200, R"({"object":"list","data":[]})");
    // One entry per POST, in order; none left, or an empty one, holds the connection.
    std::deque<QByteArray> answers;

    std::vector<Received> received;
    int connections = 0;
    int closed = 0;

    int count(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : received) n += r.method == method;
        return n;
    }
    const Received& lastPost() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->method == "POST") return *it;
        throw std::logic_error("no POST");
    }

    static QByteArray answer(int status, const QByteArray& body, const char* reason = "Whatever") {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: application/json\r\n" +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // A chat completion whose message is `content`.
    static QByteArray completion(const std::string& content) {
        const Json body{{"id", "chatcmpl-1"},
                        {"object", "chat.completion"},
                        {"choices", Json::array({Json{{"index", 0},
                                                      {"message", {{"role", "assistant"}, {"content", content}}},
                                                      {"finish_reason", "stop"}}})}};
        return answer(200, QByteArray::fromStdString(body.dump()));
    }

private:
    template <class Socket>
    void serve(Socket* socket) {
        ++connections;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &Socket::disconnected, socket, [this, socket] {
            ++closed;
            socket->deleteLater();
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            Received r;
            const auto lines = buffer->left(end).split('\n');
            const auto requestLine = lines.front().trimmed().split(' ');
            r.method = requestLine.value(0);
            r.path = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const auto colon = lines[i].indexOf(':');
                if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            const auto length = r.headers.count("content-length") ? r.headers["content-length"].toLongLong() : 0;
            if (buffer->size() < end + 4 + length) return;
            r.body = buffer->mid(end + 4, length);
            buffer->clear();
            QByteArray reply;
            if (r.method == "GET") {
                reply = modelsAnswer;
            } else if (!answers.empty()) {
                reply = answers.front();
                answers.pop_front();
            }
            received.push_back(std::move(r));
            if (reply.isEmpty()) return;  // hold the connection open
            socket->write(reply);
            if constexpr (std::is_same_v<Socket, QTcpSocket>) {
                socket->disconnectFromHost();
            } else {
                socket->disconnectFromServer();
            }
        });
    }

    QTcpServer tcp_;
    QLocalServer local_;
};

// ---- the fixture ----------------------------------------------------------------------------

struct LocalServerTests : ::testing::Test {
    VirtualClock clock;
    VirtualScheduler scheduler{clock};
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    Logger logger{"com.quenlot.app", "Intelligence", LogConfiguration{LogLevel::debug, false, sink}};
    TestServer server;
    QTemporaryDir folder;
    std::unique_ptr<LocalServerLanguageModel> model;

    void TearDown() override {
        model.reset();
        pump([] { return true; });
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            scheduler.runUntilIdle();
        }
    }

    // Lets the sockets talk and the backend's posted resumptions run.
    bool pump(const std::function<bool()>& condition) {
        return testing::waitUntil([&] {
            scheduler.runUntilIdle();
            return condition();
        });
    }

    LocalServerSettings settings() const {
        LocalServerSettings s;
        s.serverURL = server.url();
        return s;
    }

    void start(LocalServerSettings s) { model = std::make_unique<LocalServerLanguageModel>(std::move(s), scheduler, logger); }

    void startAvailable(LocalServerSettings s) {
        start(std::move(s));
        ASSERT_TRUE(pump([&] { return model->availability() == LanguageModelAvailability::available; }));
    }

    std::string writeToken(const char* text, mode_t mode) {
        const auto path = folder.filePath("token").toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        ::chmod(path.c_str(), mode);
        return path;
    }

    // Runs one request to its end.
    std::optional<GenerationResult> ask(const GenerationRequest& request, CancelToken cancel = {},
                                        const std::function<void()>& meanwhile = {}) {
        auto session = model->makeSession("Instructions.");
        std::optional<GenerationResult> result;
        auto run = [](std::shared_ptr<LanguageModelSession> s, GenerationRequest r, CancelToken c,
                      std::optional<GenerationResult>& out) -> Task<> {
            auto pending = s->respond(std::move(r), std::move(c));
            out = co_await std::move(pending);
        };
        detach(run(session, request, std::move(cancel), result));
        if (meanwhile) meanwhile();
        EXPECT_TRUE(pump([&] { return result.has_value(); }));
        return result;
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> out;
        for (const auto& e : sink->entries()) out.push_back(e.message);
        return out;
    }
};

GenerationRequest noteRequest() {
    return {"Prompt.",
            {"ResumeSuggestion", "A personal resume note", {"note", "One short sentence.", GenerationSchema::PropertyType::string}},
            {0.3, 60},
            true};
}

GenerationRequest verdictRequest() {
    return {"Task: A\nWindow: B",
            {"TaskRelatedness", "Whether it belongs", {"related", "true or false", GenerationSchema::PropertyType::boolean}},
            {0.0, 20},
            true};
}

TEST_F(LocalServerTests, SendsTheSchemaAndDecodesTheAnswer) {
    ASSERT_TRUE(server.listenTcp());
    server.answers.push_back(TestServer::completion(R"({"note": "Intro drafted, figures left"})"));
    auto s = settings();
    s.modelName = "small-model";
    s.tokenFile = writeToken("s3cret-token\n", 0600);
    startAvailable(s);

    const auto result = ask(noteRequest());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, GenerationResult(GeneratedValue(std::string("Intro drafted, figures left"))));

    ASSERT_EQ(server.count("GET"), 1);
    EXPECT_EQ(server.received.front().path, "/v1/models");
    EXPECT_EQ(server.received.front().headers.at("authorization"), "Bearer s3cret-token");
    const auto& post = server.lastPost();
    EXPECT_EQ(post.path, "/v1/chat/completions");
    EXPECT_EQ(post.headers.at("authorization"), "Bearer s3cret-token");
    EXPECT_EQ(post.headers.at("content-type"), "application/json");

    const auto body = Json::parse(post.body.toStdString());
    const Json schema{{"title", "ResumeSuggestion"},
                      {"description", "A personal resume note"},
                      {"type", "object"},
                      {"properties", {{"note", {{"type", "string"}, {"description", "One short sentence."}}}}},
                      {"required", {"note"}},
                      {"additionalProperties", false}};
    EXPECT_EQ(body.at("model"), "small-model");
    EXPECT_EQ(body.at("stream"), false);
    EXPECT_EQ(body.at("temperature"), 0.3);
    EXPECT_EQ(body.at("max_tokens"), 60);
    EXPECT_EQ(body.at("response_format"),
              (Json{{"type", "json_schema"}, {"json_schema", {{"name", "ResumeSuggestion"}, {"strict", true}, {"schema", schema}}}}));
    ASSERT_EQ(body.at("messages").size(), 2u);
    EXPECT_EQ(body.at("messages")[0].at("role"), "system");
    const auto system = body.at("messages")[0].at("content").get<std::string>();
    EXPECT_TRUE(system.starts_with("Instructions.\n\n")) << system;
    const std::string lead = "\n\nAnswer with one JSON object that follows this JSON schema:\n";
    const auto shown = system.find(lead);
    ASSERT_NE(shown, std::string::npos) << "the model is shown the schema: " << system;
    EXPECT_EQ(Json::parse(system.substr(shown + lead.size())), schema);
    EXPECT_EQ(body.at("messages")[1], (Json{{"role", "user"}, {"content", "Prompt."}}));

    for (const auto& line : logLines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(LocalServerTests, AnAnswerOutsideTheSchemaIsRefusedWithoutQuotingIt) {
    ASSERT_TRUE(server.listenTcp());
    startAvailable(settings());
    const struct {
        const char* name;
        QByteArray answer;
    } cases[]{
        {"a text where a Boolean is due", TestServer::completion(R"({"related": "yes, private words"})")},
        {"the property missing", TestServer::completion(R"({"verdict": true})")},
        {"not JSON", TestServer::completion("private words")},
        {"no message", TestServer::answer(200, R"({"choices": []})")},
        {"an error status", TestServer::answer(500, "private words", "Internal Server Error")},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"choices\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto probes = server.count("GET");
        server.answers.push_back(c.answer);
        const auto result = ask(verdictRequest());
        ASSERT_TRUE(result);
        const auto* failure = std::get_if<GenerationFailure>(&*result);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description.find("private"), std::string::npos) << failure->description;
        EXPECT_TRUE(pump([&] { return server.count("GET") == probes + 1; })) << "asked again after an error";
    }
    server.answers.push_back(TestServer::completion(R"({"related": false})"));
    EXPECT_EQ(ask(verdictRequest()), GenerationResult(GeneratedValue(false)));
}

TEST_F(LocalServerTests, ResponsesInEveryFramingAreRead) {
    ASSERT_TRUE(server.listenTcp());
    startAvailable(settings());
    const std::string content = R"({"note": "Done"})";
    const auto completion = TestServer::completion(content);
    const auto json = completion.mid(completion.indexOf("\r\n\r\n") + 4);
    const struct {
        const char* name;
        QByteArray raw;
        bool decoded;
    } cases[]{
        {"a length", completion, true},
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(10, 16) + ";x=y\r\n" +
                       json.left(10) + "\r\n" + QByteArray::number(json.size() - 10, 16) + "\r\n" + json.mid(10) +
                       "\r\n0\r\nX-Trailer: 1\r\n\r\n",
         true},
        {"until the server closes", "HTTP/1.0 200 OK\r\n\r\n" + json, true},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + completion, true},
        {"more than a megabyte", TestServer::answer(200, QByteArray(1024 * 1024 + 1, ' ')), false},
        {"chunks of more than a megabyte",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n" + QByteArray(0x100001, ' ') + "\r\n0\r\n\r\n",
         false},
        {"no status line", "SSH-2.0-OpenSSH\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answers.push_back(c.raw);
        const auto result = ask(noteRequest());
        ASSERT_TRUE(result);
        if (c.decoded) {
            EXPECT_EQ(*result, GenerationResult(GeneratedValue(std::string("Done"))));
        } else {
            EXPECT_TRUE(std::holds_alternative<GenerationFailure>(*result));
        }
    }
}

TEST_F(LocalServerTests, AnAbortedRequestClosesItsConnectionAtOnce) {
    ASSERT_TRUE(server.listenTcp());
    startAvailable(settings());
    const int before = server.connections;
    CancelSource stop;
    const auto result = ask(noteRequest(), stop.token(), [&] {
        ASSERT_TRUE(pump([&] { return server.count("POST") == 1; })) << "the request reached the server";
        EXPECT_EQ(server.closed, before) << "held open by the server";
        stop.cancel();
    });
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<GenerationCancelled>(*result));
    EXPECT_TRUE(pump([&] { return server.closed == server.connections; })) << "the server sees the connection end";
    EXPECT_EQ(server.count("GET"), 1) << "a cancellation is no error: nothing is asked again";
    EXPECT_DOUBLE_EQ(clock.monotonic(), 0);
}

TEST_F(LocalServerTests, AvailabilityFollowsTheServer) {
    ASSERT_TRUE(server.listenTcp());
    server.modelsAnswer = TestServer::answer(503, R"({"error":{"code":503,"message":"Loading model"}})");
    std::vector<LanguageModelAvailability> seen;
    auto s = settings();
    s.probeDeadline = 30;  // told apart from the 5 s before asking again
    start(s);
    model->setAvailabilityObserver([&](LanguageModelAvailability a) { seen.push_back(a); });
    EXPECT_EQ(model->availability(), LanguageModelAvailability::preparing) << "until the server says";
    ASSERT_TRUE(pump([&] { return scheduler.nextDelay() == std::optional<Duration>(5); })) << "the answer was read";
    EXPECT_EQ(model->availability(), LanguageModelAvailability::preparing);
    scheduler.advance(4.9);
    EXPECT_EQ(server.count("GET"), 1);

    server.modelsAnswer = TestServer::answer(200, R"({"data":[]})");
    scheduler.advance(0.1);  // asked again while the model loads
    ASSERT_TRUE(pump([&] { return model->availability() == LanguageModelAvailability::available; }));

    server.stop();
    const auto result = ask(noteRequest());
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<GenerationFailure>(*result));
    ASSERT_TRUE(pump([&] { return model->availability() == LanguageModelAvailability::unsupported; }))
        << "asked again after the error";

    EXPECT_EQ(seen, (std::vector{LanguageModelAvailability::available, LanguageModelAvailability::unsupported}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Modèle de langue local : disponible",
                                                    "Modèle de langue local : injoignable"}));
}

TEST_F(LocalServerTests, OnlyThisMachineIsAccepted) {
    ASSERT_TRUE(server.listenTcp());
    const auto port = std::to_string(server.port());
    const struct {
        std::string url;
        std::optional<std::string> refused;  // where the log line says the server was
    } cases[]{
        {"http://127.0.0.1:" + port + "/v1", std::nullopt},
        {"http://LOCALHOST:" + port + "/v1/", std::nullopt},
        {"http://127.0.0.2:" + port, std::nullopt},
        {"http://[::1]:" + port + "/v1", std::nullopt},
        {"http://192.168.1.10:8080/v1", "http://192.168.1.10"},
        {"http://models.example.com/v1", "http://models.example.com"},
        {"http://127.0.0.1.example.com/v1", "http://127.0.0.1.example.com"},
        {"http://0.0.0.0:8080/v1", "http://0.0.0.0"},
        {"https://127.0.0.1:8443/v1", "https://127.0.0.1"},
        {"http://user:password@10.0.0.1/v1", "http://10.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        sink = std::make_shared<RecordingLogSink>();
        logger = Logger("com.quenlot.app", "Intelligence", LogConfiguration{LogLevel::debug, false, sink});
        auto s = settings();
        s.serverURL = c.url;
        const int connections = server.connections;
        start(s);
        if (!c.refused) {
            EXPECT_EQ(model->availability(), LanguageModelAvailability::preparing);
            EXPECT_TRUE(logLines().empty());
            continue;
        }
        EXPECT_EQ(model->availability(), LanguageModelAvailability::unsupported);
        EXPECT_EQ(logLines(), std::vector<std::string>{"Serveur de modèle refusé (" + *c.refused +
                                                       ") : seuls http vers une adresse de bouclage et un socket Unix "
                                                       "sont acceptés"});
        const auto result = ask(noteRequest());
        ASSERT_TRUE(result);
        EXPECT_TRUE(std::holds_alternative<GenerationFailure>(*result));
        EXPECT_EQ(server.connections, connections);
    }
}

TEST_F(LocalServerTests, ATokenOthersCouldReadIsNeverSent) {
    ASSERT_TRUE(server.listenTcp());
    auto s = settings();
    s.tokenFile = writeToken("s3cret-token", 0644);
    startAvailable(s);
    EXPECT_EQ(server.received.front().headers.count("authorization"), 0u);
    EXPECT_EQ(logLines().front(), "Jeton du serveur de modèle ignoré : le fichier doit être en mode 0600");
}

// The kernel's table as /proc/net/tcp and tcp6 write it on this (little-endian) machine: a
// listener on 127.0.0.1:8080 and the connection it accepted from port 50000, owned by 4242, and
// the client's own end, owned by 1000.
TEST(TcpListenerOwner, IsReadFromTheAcceptedConnectionElseTheListener) {
    using http::TcpEndpoint;
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const std::string listener = "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  4242 0 11\n";
    const std::string accepted = "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  4242 0 12\n";
    const std::string clientEnd = "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000 0 13\n";
    const std::string anyV6Listener =
        "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000 0 14\n";
    const std::string mappedAccepted =
        "   1: 0000000000000000FFFF00000100007F:1F90 0000000000000000FFFF00000100007F:C350 01 "
        "00000000:00000000 00:00000000 00000000  4242 0 15\n";
    const TcpEndpoint server{QHostAddress(QStringLiteral("127.0.0.1")), 8080};
    const TcpEndpoint client{QHostAddress(QStringLiteral("127.0.0.1")), 50000};
    const TcpEndpoint elsewhere{QHostAddress(QStringLiteral("127.0.0.1")), 9090};
    EXPECT_EQ(http::tcpListenerOwner(heading + clientEnd + listener + accepted, server, client), 4242u);
    EXPECT_EQ(http::tcpListenerOwner(heading + clientEnd + listener, server, client), 4242u);
    EXPECT_EQ(http::tcpListenerOwner(heading + clientEnd, server, client), std::nullopt);
    EXPECT_EQ(http::tcpListenerOwner(heading + listener + accepted, elsewhere, client), std::nullopt);
    // A dual-stack server: the connection is listed under the IPv4-mapped address.
    EXPECT_EQ(http::tcpListenerOwner(heading + anyV6Listener + mappedAccepted, server, client), 4242u);
    EXPECT_EQ(http::tcpListenerOwner(heading + anyV6Listener, server, client), 1000u);
    EXPECT_EQ(http::tcpListenerOwner(heading + "garbage\n   3: zz:zz\n", server, client), std::nullopt);
}

TEST_F(LocalServerTests, AUnixSocketServesLikeLoopback) {
    const auto path = folder.filePath("model.sock");
    ASSERT_TRUE(server.listenLocal(path));
    server.answers.push_back(TestServer::completion(R"({"related": true})"));
    LocalServerSettings s;
    s.serverURL = "http://localhost/api/v1";
    s.socketPath = path.toStdString();
    startAvailable(s);
    EXPECT_EQ(ask(verdictRequest()), GenerationResult(GeneratedValue(true)));
    EXPECT_EQ(server.lastPost().path, "/api/v1/chat/completions");
    EXPECT_EQ(server.lastPost().headers.at("host"), "localhost");
}

TEST_F(LocalServerTests, TheUserDefaultsChooseTheModel) {
    ASSERT_TRUE(server.listenTcp());
    MemoryUserDefaults defaults;
    EXPECT_EQ(makeLanguageModel(defaults, scheduler, logger)->availability(), LanguageModelAvailability::unsupported)
        << "none by default";
    defaults.set(LanguageModelKeys::backend, "elsewhere");
    EXPECT_EQ(makeLanguageModel(defaults, scheduler, logger)->availability(), LanguageModelAvailability::unsupported);
    EXPECT_EQ(logLines(), std::vector<std::string>{"Moteur de modèle de langue inconnu : elsewhere. Aucun modèle."});

    defaults.set(LanguageModelKeys::backend, "localServer");
    defaults.set(LanguageModelKeys::serverURL, server.url("/api"));
    defaults.set(LanguageModelKeys::modelName, 42);  // mistyped: not sent
    auto chosen = makeLanguageModel(defaults, scheduler, logger);
    EXPECT_TRUE(pump([&] { return chosen->availability() == LanguageModelAvailability::available; }));
    EXPECT_EQ(server.received.back().path, "/api/models");
}

} // namespace
} // namespace platform
