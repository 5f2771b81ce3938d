#pragma once

// Tar archives and signed feeds made by the tests, including the malformed and hostile ones
// that no release tool would write.
#include "update/UpdaterSettings.h"

#include <QByteArray>
#include <QUrl>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlot::update::testing {

struct Entry {
    enum class Type { file, folder, symlink, hardlink, fifo, device };
    Type type = Type::file;
    std::string path;
    std::string data;  // a file's contents, or a link's target
    unsigned mode = 0644;
};

inline Entry file(std::string path, std::string contents, unsigned mode = 0644) {
    return {Entry::Type::file, std::move(path), std::move(contents), mode};
}
inline Entry folder(std::string path) { return {Entry::Type::folder, std::move(path), {}, 0755}; }
inline Entry symlink(std::string path, std::string target) {
    return {Entry::Type::symlink, std::move(path), std::move(target), 0777};
}

enum class Compression { none, gzip, xz };

QByteArray makeArchive(const std::vector<Entry>& entries, Compression compression = Compression::gzip);

// A release key pair of the tests' own.
struct KeyPair {
    UpdaterSettings::PublicKey publicKey{};
    std::array<std::uint8_t, 64> secretKey{};
    static KeyPair generate();
};

std::array<std::uint8_t, 32> sha256(const QByteArray& data);
std::array<std::uint8_t, 64> sign(const std::string& message, const KeyPair& key);

// One feed item, as a release tool would write it for `archive`, signed with `key`.
struct Offer {
    std::string version;
    std::string displayVersion;
    QUrl url;
    QByteArray archive;
    // What the item says instead of the archive's real length or digest, to make liars.
    std::optional<std::uint64_t> claimedLength;
    std::optional<std::array<std::uint8_t, 32>> claimedSha256;
};
QByteArray feedJson(const std::vector<Offer>& offers, const KeyPair& key);

// Every file, folder and link under `folder`, relative, with contents or link targets, and
// modes: a fingerprint that tells whether anything changed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

} // namespace quenlot::update::testing
