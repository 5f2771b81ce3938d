#include "TestArchives.h"

#include "update/Feed.h"

#include <QCryptographicHash>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quenlot::update::testing {

namespace fs = std::filesystem;

namespace {

la_ssize_t appendTo(struct archive*, void* clientData, const void* buffer, size_t length) {
    static_cast<QByteArray*>(clientData)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    return static_cast<la_ssize_t>(length);
}

unsigned typeOf(Entry::Type type) {
    switch (type) {
    case Entry::Type::file:
    case Entry::Type::hardlink: return AE_IFREG;
    case Entry::Type::folder: return AE_IFDIR;
    case Entry::Type::symlink: return AE_IFLNK;
    case Entry::Type::fifo: return AE_IFIFO;
    case Entry::Type::device: return AE_IFCHR;
    }
    return AE_IFREG;
}

} // namespace

QByteArray makeArchive(const std::vector<Entry>& entries, Compression compression) {
    QByteArray output;
    auto* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    if (compression == Compression::gzip) archive_write_add_filter_gzip(writer);
    if (compression == Compression::xz) archive_write_add_filter_xz(writer);
    archive_write_set_bytes_in_last_block(writer, 1);
    if (archive_write_open2(writer, &output, nullptr, appendTo, nullptr, nullptr) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(writer));
    }
    for (const auto& e : entries) {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, typeOf(e.type));
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        if (e.type == Entry::Type::file) archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        if (e.type == Entry::Type::symlink) archive_entry_set_symlink(entry, e.data.c_str());
        if (e.type == Entry::Type::hardlink) {
            archive_entry_set_hardlink(entry, e.data.c_str());
            archive_entry_set_size(entry, 0);
        }
        if (e.type == Entry::Type::device) archive_entry_set_rdev(entry, makedev(1, 3));
        if (archive_write_header(writer, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(writer));
        if (e.type == Entry::Type::file && !e.data.empty()) {
            archive_write_data(writer, e.data.data(), e.data.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return output;
}

KeyPair KeyPair::generate() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

std::array<std::uint8_t, 32> sha256(const QByteArray& data) {
    const auto digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    std::array<std::uint8_t, 32> bytes{};
    std::copy(digest.begin(), digest.end(), bytes.begin());
    return bytes;
}

std::array<std::uint8_t, 64> sign(const std::string& message, const KeyPair& key) {
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), key.secretKey.data());
    return signature;
}

QByteArray feedJson(const std::vector<Offer>& offers, const KeyPair& key) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& offer : offers) {
        const auto length = offer.claimedLength.value_or(static_cast<std::uint64_t>(offer.archive.size()));
        const auto digest = offer.claimedSha256.value_or(sha256(offer.archive));
        const auto signature = sign(signedMessage(offer.version, length, digest), key);
        items.push_back({
            {"version", offer.version},
            {"displayVersion", offer.displayVersion},
            {"url", offer.url.toString().toStdString()},
            {"length", length},
            {"sha256", QByteArray(reinterpret_cast<const char*>(digest.data()), 32).toHex().toStdString()},
            {"signature", QByteArray(reinterpret_cast<const char*>(signature.data()), 64).toBase64().toStdString()},
        });
    }
    return QByteArray::fromStdString(nlohmann::ordered_json{{"items", items}}.dump());
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> result;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = it->path().lexically_relative(folder).string();
        struct stat info{};
        ::lstat(it->path().c_str(), &info);
        std::ostringstream description;
        description << std::oct << (info.st_mode & 07777) << ' ';
        if (it->is_symlink()) {
            description << "-> " << fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            description << in.rdbuf();
        } else {
            description << "folder";
        }
        result[relative] = description.str();
    }
    return result;
}

} // namespace quenlot::update::testing
