#include "LoopbackHttp.h"

#include <QLocalSocket>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <coroutine>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace platform::http {

namespace {

// A chunk-size line is a few hex digits and perhaps an extension; nothing needs more.
constexpr qsizetype maximumChunkLineBytes = 1024;

std::optional<qsizetype> parseDecimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 12) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return text.toLongLong();
}

std::optional<qsizetype> parseHex(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 12) return std::nullopt;
    bool ok = false;
    const auto value = text.toLongLong(&ok, 16);
    if (!ok || value < 0) return std::nullopt;
    return value;
}

// An address and port as /proc/net/tcp writes them: the address's 32-bit words in hex, each in
// the machine's byte order, a colon, the port in hex.
std::optional<TcpEndpoint> procEndpoint(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto address = text.substr(0, colon);
    const auto port = text.substr(colon + 1);
    if ((address.size() != 8 && address.size() != 32) || port.size() != 4) return std::nullopt;
    std::array<quint8, 16> bytes{};
    for (std::size_t word = 0; word < address.size() / 8; ++word) {
        std::uint32_t value = 0;
        for (const char c : address.substr(word * 8, 8)) {
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0) return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        std::memcpy(bytes.data() + word * 4, &value, 4);
    }
    bool ok = false;
    const auto portNumber = QByteArray(port.data(), static_cast<qsizetype>(port.size())).toUShort(&ok, 16);
    if (!ok) return std::nullopt;
    TcpEndpoint endpoint;
    endpoint.port = portNumber;
    if (address.size() == 8) {
        endpoint.address = QHostAddress(quint32{bytes[0]} << 24 | quint32{bytes[1]} << 16 | quint32{bytes[2]} << 8 | bytes[3]);
    } else {
        endpoint.address = QHostAddress(bytes.data());
    }
    return endpoint;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b) { return a.isEqual(b, QHostAddress::TolerantConversion); }

bool isAnyAddress(const QHostAddress& address) {
    return sameAddress(address, QHostAddress(QHostAddress::AnyIPv4)) || address == QHostAddress(QHostAddress::AnyIPv6);
}

std::string fileText(const char* path) {
    // Read as a stream: the kernel reports these files as empty.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the server at the other end of the connected socket is this user's.
bool serverIsOurs(QIODevice* socket) {
    const auto user = static_cast<unsigned>(::geteuid());
    if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) {
        const TcpEndpoint server{tcp->peerAddress(), tcp->peerPort()};
        const TcpEndpoint client{tcp->localAddress(), tcp->localPort()};
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            if (const auto owner = tcpListenerOwner(fileText(table), server, client)) return *owner == user;
        }
        return false;
    }
    if (auto* local = qobject_cast<QLocalSocket*>(socket)) {
        // The credentials the kernel took from the process listening on the socket file.
        ucred peer{};
        socklen_t length = sizeof peer;
        const auto descriptor = static_cast<int>(local->socketDescriptor());
        if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
        return peer.uid == user;
    }
    return false;
}

} // namespace

std::optional<unsigned> tcpListenerOwner(std::string_view table, const TcpEndpoint& server, const TcpEndpoint& client) {
    constexpr std::string_view listening = "0A";
    std::optional<unsigned> listener;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string word; field.size() < 8 && fields >> word;) field.push_back(word);
        if (field.size() < 8) continue;
        const auto local = procEndpoint(field[1]);
        const auto remote = procEndpoint(field[2]);
        if (!local || !remote || local->port != server.port) continue;
        unsigned owner = 0;
        try {
            owner = static_cast<unsigned>(std::stoul(field[7]));
        } catch (const std::exception&) {
            continue;
        }
        if (sameAddress(local->address, server.address) && sameAddress(remote->address, client.address) &&
            remote->port == client.port) {
            return owner;
        }
        if (field[3] == listening && (sameAddress(local->address, server.address) || isAnyAddress(local->address)))
            listener = owner;
    }
    return listener;
}

QByteArray serialize(const Target& target, const Request& request) {
    QByteArray out;
    out += request.method + ' ' + request.path + " HTTP/1.1\r\n";
    out += "Host: " + target.hostHeader + "\r\n";
    for (const auto& [name, value] : request.headers) out += name + ": " + value + "\r\n";
    if (!request.body.isEmpty() || request.method == "POST")
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += request.body;
    return out;
}

// ---- ResponseParser -----------------------------------------------------------------------

ResponseParser::State ResponseParser::feed(const QByteArray& data) {
    if (state_ != State::incomplete) return state_;
    buffer_.append(data);
    state_ = step();
    return state_;
}

ResponseParser::State ResponseParser::finish() {
    if (state_ != State::incomplete) return state_;
    state_ = stage_ == Stage::untilClose ? State::complete : State::malformed;
    return state_;
}

ResponseParser::State ResponseParser::parseHead(qsizetype end) {
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end + 4);
    auto lines = head.split('\n');
    for (auto& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }

    const auto parts = lines.front().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3) return State::malformed;
    const auto status = parseDecimal(parts[1]);
    if (!status) return State::malformed;
    if (*status >= 100 && *status < 200) {
        // An interim answer ("100 Continue"): the real one follows. Switching protocols is not ours.
        return *status == 101 ? State::malformed : State::incomplete;
    }

    bool chunked = false;
    std::optional<qsizetype> contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto colon = line.indexOf(':');
        if (colon <= 0) return State::malformed;
        const auto name = line.left(colon).trimmed().toLower();
        const auto value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            chunked = chunked || value.toLower().contains("chunked");
        } else if (name == "content-length") {
            const auto length = parseDecimal(value);
            if (!length || (contentLength && *contentLength != *length)) return State::malformed;
            contentLength = length;
        }
    }

    response_.status = static_cast<int>(*status);
    if (*status == 204 || *status == 304) {
        stage_ = Stage::done;
    } else if (chunked) {
        stage_ = Stage::chunkSize;
    } else if (contentLength) {
        if (*contentLength > maximumBodyBytes) return State::tooLarge;
        remaining_ = *contentLength;
        stage_ = remaining_ == 0 ? Stage::done : Stage::fixedBody;
    } else {
        stage_ = Stage::untilClose;
    }
    return State::incomplete;
}

ResponseParser::State ResponseParser::step() {
    for (;;) {
        switch (stage_) {
        case Stage::head: {
            const auto end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return buffer_.size() > maximumHeadBytes ? State::tooLarge : State::incomplete;
            if (end + 4 > maximumHeadBytes) return State::tooLarge;
            if (const auto state = parseHead(end); state != State::incomplete) return state;
            break;
        }
        case Stage::fixedBody: {
            const auto take = std::min(remaining_, buffer_.size());
            response_.body += buffer_.left(take);
            buffer_.remove(0, take);
            remaining_ -= take;
            if (remaining_ > 0) return State::incomplete;
            stage_ = Stage::done;
            break;
        }
        case Stage::chunkSize: {
            const auto eol = buffer_.indexOf("\r\n");
            if (eol < 0) return buffer_.size() > maximumChunkLineBytes ? State::malformed : State::incomplete;
            auto line = buffer_.left(eol);
            buffer_.remove(0, eol + 2);
            if (const auto semicolon = line.indexOf(';'); semicolon >= 0) line.truncate(semicolon);
            const auto size = parseHex(line.trimmed());
            if (!size) return State::malformed;
            if (*size > maximumBodyBytes - response_.body.size()) return State::tooLarge;
            remaining_ = *size;
            stage_ = remaining_ == 0 ? Stage::chunkTrailers : Stage::chunkData;
            break;
        }
        case Stage::chunkData: {
            if (buffer_.size() < remaining_ + 2) return State::incomplete;
            if (buffer_.mid(remaining_, 2) != "\r\n") return State::malformed;
            response_.body += buffer_.left(remaining_);
            buffer_.remove(0, remaining_ + 2);
            stage_ = Stage::chunkSize;
            break;
        }
        case Stage::chunkTrailers: {
            const auto eol = buffer_.indexOf("\r\n");
            if (eol < 0) return buffer_.size() > maximumHeadBytes ? State::tooLarge : State::incomplete;
            const bool last = eol == 0;
            buffer_.remove(0, eol + 2);
            if (last) stage_ = Stage::done;
            break;
        }
        case Stage::untilClose:
            if (response_.body.size() + buffer_.size() > maximumBodyBytes) return State::tooLarge;
            response_.body += buffer_;
            buffer_.clear();
            return State::incomplete;
        case Stage::done:
            // Whatever follows the response is not read: the connection is closed next.
            return State::complete;
        }
    }
}

// ---- exchange -----------------------------------------------------------------------------

namespace {

class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    explicit Exchange(Scheduler& scheduler) : scheduler_(scheduler) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() { closeSocket(); }

    void start(Target target, const Request& request, Duration deadline, const CancelToken& cancel) {
        cancel_ = cancel;
        if (cancel_.isCancelled()) {
            finish(Cancelled{});
            return;
        }
        registration_ = cancel_.onCancel([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->finish(Cancelled{});
        });
        deadline_ = scheduler_.after(deadline, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->finish(Failure{"le serveur de modèle n'a pas répondu à temps"});
        });
        bytes_ = serialize(target, request);
        if (const auto* tcp = std::get_if<TcpEndpoint>(&target.endpoint)) {
            auto* socket = new QTcpSocket;
            socket->setProxy(QNetworkProxy::NoProxy);
            socket_ = socket;
            connectSignals(socket);
            QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                             [weak = weak_from_this(), socket](QAbstractSocket::SocketError error) {
                                 if (auto self = weak.lock())
                                     self->failed(error == QAbstractSocket::RemoteHostClosedError, socket->errorString());
                             });
            socket->connectToHost(tcp->address, tcp->port);
        } else {
            auto* socket = new QLocalSocket;
            socket_ = socket;
            connectSignals(socket);
            QObject::connect(socket, &QLocalSocket::errorOccurred, socket,
                             [weak = weak_from_this(), socket](QLocalSocket::LocalSocketError error) {
                                 if (auto self = weak.lock())
                                     self->failed(error == QLocalSocket::PeerClosedError, socket->errorString());
                             });
            socket->connectToServer(std::get<QString>(target.endpoint));
        }
    }

    bool isDone() const { return outcome_.has_value(); }
    void setWaiter(std::coroutine_handle<> waiter) { waiter_ = waiter; }
    Outcome take() { return std::move(*outcome_); }

private:
    template <class Socket>
    void connectSignals(Socket* socket) {
        QObject::connect(socket, &Socket::connected, socket, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || !self->socket_) return;
            // On a shared machine another user may listen where the user's server is expected:
            // the prompt and the token go to the user's own server only.
            if (!serverIsOurs(self->socket_)) {
                self->finish(Failure{"le serveur de modèle n'appartient pas à cet utilisateur : rien n'est envoyé"});
                return;
            }
            self->socket_->write(self->bytes_);
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->readAvailable();
        });
        QObject::connect(socket, &Socket::disconnected, socket, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->closedByPeer();
        });
    }

    void readAvailable() {
        if (isDone() || !socket_) return;
        settle(parser_.feed(socket_->readAll()));
    }

    void closedByPeer() {
        readAvailable();
        if (!isDone()) settle(parser_.finish());
    }

    void failed(bool peerClosed, const QString& text) {
        if (peerClosed) {
            closedByPeer();
            return;
        }
        if (!isDone()) finish(Failure{"connexion au serveur de modèle impossible : " + text.toStdString()});
    }

    void settle(ResponseParser::State state) {
        switch (state) {
        case ResponseParser::State::incomplete: return;
        case ResponseParser::State::complete: finish(parser_.response()); return;
        case ResponseParser::State::malformed: finish(Failure{"réponse HTTP mal formée du serveur de modèle"}); return;
        case ResponseParser::State::tooLarge: finish(Failure{"réponse trop grande du serveur de modèle"}); return;
        }
    }

    void finish(Outcome outcome) {
        if (isDone()) return;
        outcome_ = std::move(outcome);
        deadline_.cancel();
        cancel_.forget(registration_);
        registration_ = 0;
        closeSocket();
        if (waiter_) {
            // Resume after the work in hand: we may be inside a socket's signal or a canceller.
            scheduler_.post([self = shared_from_this()] {
                if (auto waiter = std::exchange(self->waiter_, nullptr)) waiter.resume();
            });
        }
    }

    // Closes the connection at once; the socket object goes after the signal that may be
    // running now.
    void closeSocket() {
        if (!socket_) return;
        auto* socket = std::exchange(socket_, nullptr);
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) {
            tcp->abort();
        } else if (auto* local = qobject_cast<QLocalSocket*>(socket)) {
            local->abort();
        }
        socket->deleteLater();
    }

    Scheduler& scheduler_;
    CancelToken cancel_;
    CancelToken::Registration registration_ = 0;
    Timer deadline_;
    QByteArray bytes_;
    QIODevice* socket_ = nullptr;
    ResponseParser parser_;
    std::optional<Outcome> outcome_;
    std::coroutine_handle<> waiter_;
};

class ExchangeAwaiter {
public:
    explicit ExchangeAwaiter(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
    bool await_ready() const noexcept { return exchange_->isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) { exchange_->setWaiter(waiter); }
    Outcome await_resume() { return exchange_->take(); }

private:
    std::shared_ptr<Exchange> exchange_;
};

} // namespace

Task<Outcome> exchange(Scheduler& scheduler, Target target, Request request, Duration deadline, CancelToken cancel) {
    auto ongoing = std::make_shared<Exchange>(scheduler);
    ongoing->start(std::move(target), request, deadline, cancel);
    ExchangeAwaiter ended(ongoing);  // named: GCC 12 mishandles temporaries in an awaiting expression
    auto outcome = co_await ended;
    co_return outcome;
}

} // namespace platform::http
