#pragma once

// One HTTP/1.1 exchange per connection with a server on this machine, over TCP to an address
// already checked to be loopback, or over a Unix socket. Qt's network access manager cannot
// reach a Unix socket in this Qt, and talking to the checked address ourselves means no proxy
// and no name lookup ever sees the request or its token.
#include "platform/Async.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform::http {

struct TcpEndpoint {
    QHostAddress address;
    quint16 port = 80;
};

struct Target {
    std::variant<TcpEndpoint, QString> endpoint;  // a Unix socket's path
    QByteArray hostHeader;
};

struct Request {
    QByteArray method;
    QByteArray path;  // already percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct Response {
    int status = 0;
    QByteArray body;
};

struct Failure {
    std::string description;
};

struct Cancelled {};

using Outcome = std::variant<Response, Failure, Cancelled>;

// What a server may send us at most.
inline constexpr qsizetype maximumHeadBytes = 64 * 1024;
inline constexpr qsizetype maximumBodyBytes = 1024 * 1024;

// The request's bytes: the request line, Host, Content-Length, Connection: close, then the
// given headers and the body.
QByteArray serialize(const Target& target, const Request& request);

// Reads a response as it arrives: a Content-Length body, a chunked one, or one that ends when
// the server closes. Interim 1xx responses are skipped.
class ResponseParser {
public:
    enum class State { incomplete, complete, malformed, tooLarge };

    State feed(const QByteArray& data);
    // The server closed the connection.
    State finish();
    const Response& response() const { return response_; }

private:
    enum class Stage { head, fixedBody, chunkSize, chunkData, chunkTrailers, untilClose, done };
    State step();
    State parseHead(qsizetype end);

    QByteArray buffer_;
    Response response_;
    Stage stage_ = Stage::head;
    qsizetype remaining_ = 0;
    State state_ = State::incomplete;
};

// The owner (a user id) of the TCP listener at `server` that accepted the connection from
// `client`, read from the text of /proc/net/tcp or /proc/net/tcp6: the row of that connection,
// else the row of a socket listening on the server's port at its address or at any address;
// none when no row matches. IPv4 addresses match their IPv4-mapped IPv6 forms.
std::optional<unsigned> tcpListenerOwner(std::string_view table, const TcpEndpoint& server, const TcpEndpoint& client);

// Connects, sends, reads the whole response; the request (and the token it may carry) goes only
// to a server run by this user, else the exchange fails. Ends with a failure after `deadline` seconds on
// `scheduler`; when `cancel` fires, the connection is closed at once and the task ends soon
// after with Cancelled. Never throws.
Task<Outcome> exchange(Scheduler& scheduler, Target target, Request request, Duration deadline, CancelToken cancel);

} // namespace platform::http
