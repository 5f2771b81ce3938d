#include "TestHttpsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace quenlot::update::testing {

std::optional<ServerCredentials> ServerCredentials::generate() {
    QTemporaryDir dir;
    const auto key = dir.filePath("key.pem");
    const auto certificate = dir.filePath("certificate.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return std::nullopt;
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) return std::nullopt;
    ServerCredentials credentials{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
    if (credentials.certificate.isNull() || credentials.key.isNull()) return std::nullopt;
    return credentials;
}

TestHttpsServer::TestHttpsServer(const ServerCredentials& credentials) {
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(credentials.certificate);
    configuration.setPrivateKey(credentials.key);
    // The server asks no certificate of its clients.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n")) return;
                disconnect(socket, &QSslSocket::readyRead, this, nullptr);
                socket->setProperty("request", *buffer);
                serve(socket);
            });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

TestHttpsServer::~TestHttpsServer() {
    for (const auto& socket : stalled_) {
        if (socket) socket->abort();
    }
}

bool TestHttpsServer::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void TestHttpsServer::close() { server_.close(); }

QUrl TestHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void TestHttpsServer::route(const QString& path, Response response) { routes_[path] = std::move(response); }

std::size_t TestHttpsServer::requestsFor(const QString& path) const {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) {
        return QUrl(QString::fromLatin1(r.target)).path() == path;
    }));
}

void TestHttpsServer::serve(QSslSocket* socket) {
    const auto text = socket->property("request").toByteArray();
    const auto lines = text.left(text.indexOf("\r\n\r\n")).split('\n');
    Request request;
    const auto first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    requests_.push_back(request);

    const auto it = routes_.find(QUrl(QString::fromLatin1(request.target)).path());
    const Response response = it != routes_.end() ? it->second : Response{404, "not found", {}, false, {}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nConnection: close\r\n";
    if (!response.closeDelimited && !response.endless) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (response.stallAfter) {
        socket->write(response.body.left(*response.stallAfter));
        stalled_.emplace_back(socket);
        return;
    }
    socket->write(response.body);
    if (response.endless) {
        sendWithoutEnd(socket);
        return;
    }
    socket->disconnectFromHost();
}

void TestHttpsServer::sendWithoutEnd(QSslSocket* socket) {
    constexpr qint64 piece = 64 * 1024;
    const QByteArray zeros(piece, '\0');
    auto sent = std::make_shared<qint64>(0);
    // A piece more whenever the last ones are on their way, so that what is sent follows what
    // the client reads.
    const auto more = [this, socket, zeros, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() >= 2 * piece) return;
        if (*sent >= endlessLimit) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(zeros);
        *sent += piece;
        endlessSent_ = std::max(endlessSent_, *sent);
    };
    connect(socket, &QSslSocket::encryptedBytesWritten, this, more);
    stalled_.emplace_back(socket);
    more();
}

} // namespace quenlot::update::testing
