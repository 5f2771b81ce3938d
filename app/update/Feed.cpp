#include "update/Feed.h"

#include "update/Version.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace quenlot::update {

namespace {

using nlohmann::json;

std::optional<std::string> stringField(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hexBytes(std::string_view text) {
    if (text.size() != 2 * N) return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto pair = text.substr(2 * i, 2);
        const auto [end, error] = std::from_chars(pair.data(), pair.data() + 2, bytes[i], 16);
        if (error != std::errc() || end != pair.data() + 2) return std::nullopt;
    }
    return bytes;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> base64Bytes(const std::string& text) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(N)) return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    std::ranges::copy(decoded.decoded, bytes.begin());
    return bytes;
}

// The version shown to people is not covered by the signature: it may only be a short
// version-like text (letters, digits, dots, dashes, pluses, spaces, parentheses), never markup.
bool isDisplayableVersion(std::string_view text) {
    constexpr std::size_t maximumLength = 32;
    if (text.empty() || text.size() > maximumLength) return false;
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
               c == '+' || c == ' ' || c == '(' || c == ')';
    });
}

std::optional<UpdateItem> parseItem(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto version = stringField(object, "version");
    auto displayVersion = stringField(object, "displayVersion");
    const auto url = stringField(object, "url");
    const auto sha256 = stringField(object, "sha256");
    const auto signature = stringField(object, "signature");
    const auto length = object.find("length");
    if (!version || !displayVersion || !url || !sha256 || !signature || length == object.end()) return std::nullopt;
    if (!Version::parse(*version) || !isDisplayableVersion(*displayVersion)) return std::nullopt;
    if (!length->is_number_unsigned()) return std::nullopt;

    UpdateItem item;
    item.version = std::move(*version);
    item.displayVersion = std::move(*displayVersion);
    item.url = QUrl(QString::fromStdString(*url), QUrl::StrictMode);
    item.length = length->get<std::uint64_t>();
    if (!item.url.isValid() || item.url.scheme() != QLatin1String("https") || item.url.host().isEmpty()) return std::nullopt;
    if (item.length == 0 || item.length > maximumArchiveLength) return std::nullopt;
    const auto digest = hexBytes<32>(*sha256);
    const auto signatureBytes = base64Bytes<64>(*signature);
    if (!digest || !signatureBytes) return std::nullopt;
    item.sha256 = *digest;
    item.signature = *signatureBytes;
    return item;
}

} // namespace

std::optional<std::vector<UpdateItem>> parseFeed(const QByteArray& text) {
    const auto document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) return std::nullopt;
    std::vector<UpdateItem> result;
    for (const auto& entry : *items) {
        if (auto item = parseItem(entry)) result.push_back(std::move(*item));
    }
    return result;
}

std::optional<UpdateItem> newestOffer(const std::vector<UpdateItem>& items, std::string_view runningVersion,
                                      const UpdaterSettings::PublicKey& key) {
    const auto running = Version::parse(runningVersion);
    if (!running) return std::nullopt;
    const UpdateItem* best = nullptr;
    std::optional<Version> bestVersion;
    for (const auto& item : items) {
        const auto version = Version::parse(item.version);
        if (!version || *version <= *running) continue;
        if (bestVersion && *version <= *bestVersion) continue;
        if (!hasValidSignature(item, key)) continue;
        {
            best = &item;
            bestVersion = version;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::string signedMessage(std::string_view version, std::uint64_t length, const std::array<std::uint8_t, 32>& sha256) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : sha256) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    std::string message = "Quenlot update 1\n";
    message += "version ";
    message += version;
    message += "\nlength ";
    message += std::to_string(length);
    message += "\nsha256 ";
    message += hex;
    message += "\n";
    return message;
}

bool hasValidSignature(const UpdateItem& item, const UpdaterSettings::PublicKey& key) {
    const auto message = signedMessage(item.version, item.length, item.sha256);
    return crypto_sign_verify_detached(item.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

} // namespace quenlot::update
