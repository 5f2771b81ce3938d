#include "update/UpdaterSettings.h"

#include "update/BuildSettings.h"

#include <QByteArray>

#include <algorithm>

namespace quenlot::update {

namespace {

std::optional<QUrl> httpsUrl(std::string_view text) {
    if (text.empty()) return std::nullopt;
    QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

std::optional<UpdaterSettings::PublicKey> UpdaterSettings::decodePublicKey(std::string_view base64) {
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(base64.data(), static_cast<qsizetype>(base64.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(PublicKey().size())) return std::nullopt;
    PublicKey key{};
    std::ranges::copy(decoded.decoded, key.begin());
    return key;
}

std::optional<UpdaterSettings> UpdaterSettings::fromBuild() {
    const auto url = httpsUrl(build::feedUrl);
    const auto key = decodePublicKey(build::publicKey);
    if (!url || !key) return std::nullopt;
    return UpdaterSettings(*url, *key, {});
}

std::optional<UpdaterSettings> UpdaterSettings::forLoopbackTests(const QUrl& feed, PublicKey key,
                                                                 const QSslCertificate& serverCertificate) {
    const auto url = httpsUrl(feed.toString().toStdString());
    if (!url || url->host() != QLatin1String("127.0.0.1") || serverCertificate.isNull()) return std::nullopt;
    return UpdaterSettings(*url, key, {serverCertificate});
}

} // namespace quenlot::update
