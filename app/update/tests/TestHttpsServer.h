#pragma once

// A small HTTPS server on 127.0.0.1 for the updater's tests: one request per connection,
// answers set per path, and ways to misbehave (a body longer or shorter than it should be, a
// connection that stalls midway, a body without end).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QSslSocket;

namespace quenlot::update::testing {

// A self-signed certificate for 127.0.0.1 and its key, made by openssl for this run only.
struct ServerCredentials {
    QSslCertificate certificate;
    QSslKey key;
    static std::optional<ServerCredentials> generate();
};

class TestHttpsServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // No Content-Length: the body ends when the connection closes.
        bool closeDelimited = false;
        // Send only this much of the body, then keep the connection open and silent.
        std::optional<qsizetype> stallAfter;
        // After the body, zeros without end (and no Content-Length): sent as the client takes
        // them, until it goes or endlessLimit bytes have gone, so that a client that never
        // gives up still sees an end.
        bool endless = false;
    };
    static constexpr qint64 endlessLimit = qint64(64) << 20;
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query, as sent
        std::map<QByteArray, QByteArray> headers;  // names in lower case
    };

    explicit TestHttpsServer(const ServerCredentials& credentials);
    ~TestHttpsServer() override;

    bool listen();
    void close();
    QUrl url(const QString& path) const;
    // Unknown paths get 404. A route answers every request for its path (any query).
    void route(const QString& path, Response response);
    const std::vector<Request>& requests() const { return requests_; }
    std::size_t requestsFor(const QString& path) const;
    // The most bytes that any answer without end sent before its client went.
    qint64 endlessSent() const { return endlessSent_; }

private:
    void serve(QSslSocket* socket);
    void sendWithoutEnd(QSslSocket* socket);

    QSslServer server_;
    std::map<QString, Response> routes_;
    std::vector<Request> requests_;
    std::vector<QPointer<QSslSocket>> stalled_;
    qint64 endlessSent_ = 0;
};

} // namespace quenlot::update::testing
