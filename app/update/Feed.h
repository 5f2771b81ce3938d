#pragma once

// The update feed and what makes an archive ours.
//
// The feed is a JSON object:
//   {"items": [{"version": "1.4.0", "displayVersion": "1.4", "url": "https://…/quenlot-1.4.0.tar.xz",
//               "length": 48213504, "sha256": "<64 hexadecimal digits>",
//               "signature": "<base64 of the 64-byte Ed25519 signature>"}, …]}
// Items that lack a field, carry a malformed one or an address that is not HTTPS are ignored,
// so a later feed may add fields or kinds of item without breaking this version.
//
// The signature is made with the release key over this text (UTF-8, each line ending in "\n"):
//   Quenlot update 1
//   version <version>
//   length <length in decimal>
//   sha256 <SHA-256 of the archive in lower-case hexadecimal>
// so it covers the archive (through its digest) together with the version and the length: an
// older signed archive cannot be offered as a newer version.
#include "update/UpdaterCallbacks.h"
#include "update/UpdaterSettings.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot::update {

// Archives above this size are refused outright.
inline constexpr std::uint64_t maximumArchiveLength = 1ULL << 30;
// A feed longer than this is not ours.
inline constexpr std::int64_t maximumFeedLength = 1 << 20;

// None when the text is not a feed object with an "items" array.
std::optional<std::vector<UpdateItem>> parseFeed(const QByteArray& json);

// The newest item strictly newer than `runningVersion` whose signature is the release key's:
// an older or equal one is never offered, signed or not, and an unsigned one never hides a
// signed one. None also when the running version itself does not parse.
std::optional<UpdateItem> newestOffer(const std::vector<UpdateItem>& items, std::string_view runningVersion,
                                      const UpdaterSettings::PublicKey& key);

// The exact text that the release key signs for an item.
std::string signedMessage(std::string_view version, std::uint64_t length, const std::array<std::uint8_t, 32>& sha256);

// Whether `item.signature` is the release key's signature of the item's signed message.
// Call after checking that the archive's SHA-256 is `item.sha256`.
bool hasValidSignature(const UpdateItem& item, const UpdaterSettings::PublicKey& key);

} // namespace quenlot::update
