#pragma once

// Where updates come from and whom they must be signed by. The program reads them from its
// build (QUENLOT_UPDATE_FEED_URL and QUENLOT_UPDATE_PUBLIC_KEY); tests may point the updater at
// an HTTPS server of their own on 127.0.0.1 and nowhere else.
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quenlot::update {

class UpdaterSettings {
public:
    using PublicKey = std::array<std::uint8_t, 32>;

    // The build's settings; none when the build sets no feed address (the program then never
    // looks for updates), or sets one that is not an HTTPS address, or a key that does not decode.
    static std::optional<UpdaterSettings> fromBuild();
    // For tests: an HTTPS feed on 127.0.0.1 (any other host is refused), the test's own key,
    // and the test server's certificate, trusted in addition to the system's authorities.
    static std::optional<UpdaterSettings> forLoopbackTests(const QUrl& feed, PublicKey key,
                                                           const QSslCertificate& serverCertificate);

    // A base64 Ed25519 public key; none unless it decodes to exactly 32 bytes.
    static std::optional<PublicKey> decodePublicKey(std::string_view base64);

    const QUrl& feedUrl() const { return feedUrl_; }
    const PublicKey& publicKey() const { return publicKey_; }
    // Authorities trusted besides the system's (the tests' server only).
    const QList<QSslCertificate>& extraAuthorities() const { return extraAuthorities_; }

private:
    UpdaterSettings(QUrl feedUrl, PublicKey key, QList<QSslCertificate> extraAuthorities)
        : feedUrl_(std::move(feedUrl)), publicKey_(key), extraAuthorities_(std::move(extraAuthorities)) {}

    QUrl feedUrl_;
    PublicKey publicKey_{};
    QList<QSslCertificate> extraAuthorities_;
};

} // namespace quenlot::update
