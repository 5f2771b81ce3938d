#include "update/Feed.h"

#include "update/BuildSettings.h"

#include "TestArchives.h"

#include <gtest/gtest.h>

namespace quenlot::update {
namespace {

using testing::KeyPair;
using testing::Offer;

const QUrl archiveUrl("https://updates.example.org/quenlot-1.4.0.tar.gz");

TEST(Feed, ReadsItemsAndIgnoresThoseItCannotTrust) {
    const auto key = KeyPair::generate();
    const QByteArray archive = "archive bytes";
    // A plain HTTP address is refused for its scheme alone: that item is signed like the other.
    auto feed = testing::feedJson({Offer{"1.4.0", "1.4", archiveUrl, archive, {}, {}},
                                   Offer{"1.5.0", "1.5", QUrl("http://updates.example.org/quenlot-1.5.0.tar.gz"),
                                         archive, {}, {}}},
                                  key);
    // Other items this version cannot use: no digest, a zero or huge length, a broken
    // signature, a version that is no version.
    feed.replace("]}", R"(,{"version":"1.5","displayVersion":"1.5","url":"https://a.example/a","length":1},)"
                           R"({"version":"1.5","displayVersion":"1.5","url":"https://a.example/a","length":0,"sha256":")" +
                           QByteArray(64, 'a') + R"(","signature":")" + QByteArray(86, 'A') + R"(=="},)"
                           R"({"version":"1.5","displayVersion":"1.5","url":"https://a.example/a","length":2000000000,"sha256":")" +
                           QByteArray(64, 'a') + R"(","signature":")" + QByteArray(86, 'A') + R"(=="},)"
                           R"({"version":"1.5","displayVersion":"1.5","url":"https://a.example/a","length":1,"sha256":")" +
                           QByteArray(64, 'a') + R"(","signature":"not base64!"},)"
                           R"({"version":"latest","displayVersion":"1.5","url":"https://a.example/a","length":1,"sha256":")" +
                           QByteArray(64, 'a') + R"(","signature":")" + QByteArray(86, 'A') + R"(=="},)"
                           R"("not an item"]})");
    const auto items = parseFeed(feed);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    const auto& item = items->front();
    EXPECT_EQ(item.version, "1.4.0");
    EXPECT_EQ(item.displayVersion, "1.4");
    EXPECT_EQ(item.url, archiveUrl);
    EXPECT_EQ(item.length, static_cast<std::uint64_t>(archive.size()));
    EXPECT_EQ(item.sha256, testing::sha256(archive));
    EXPECT_TRUE(hasValidSignature(item, key.publicKey));

    for (const char* notAFeed : {"", "[]", "{}", R"({"items":{}})", "{\"items\":[", "<html>"}) {
        EXPECT_FALSE(parseFeed(notAFeed)) << notAFeed;
    }
    EXPECT_EQ(parseFeed(R"({"items":[]})")->size(), 0u);
}

TEST(Feed, TheVersionShownToPeopleIsShortPlainText) {
    const auto key = KeyPair::generate();
    const struct {
        const char* displayVersion;
        bool kept;
    } cases[] = {
        {"1.4", true},
        {"1.4 (build 7)", true},
        {"2.0-beta+3", true},
        {"<img src='http://evil.example/x'>", false},
        {"1.4&nbsp;", false},
        {"", false},
        {"1.4\n", false},
        {"1.4.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", false},
        {"1.4.0 (build 0123456789abcdefgh)", true},  // 32 characters, the most shown
        {"1.4.0 (build 0123456789abcdefghi)", false},
    };
    for (const auto& c : cases) {
        const auto feed = testing::feedJson({Offer{"1.4.0", c.displayVersion, archiveUrl, "bytes", {}, {}}}, key);
        const auto items = parseFeed(feed);
        ASSERT_TRUE(items) << c.displayVersion;
        EXPECT_EQ(items->size(), c.kept ? 1u : 0u) << c.displayVersion;
    }
}

TEST(Feed, OffersOnlyTheNewestStrictlyNewerSignedItem) {
    const auto key = KeyPair::generate();
    const auto item = [&](std::string version, bool signedByUs = true) {
        UpdateItem i;
        i.version = std::move(version);
        i.length = 42;
        i.sha256.fill(0x11);
        if (signedByUs) i.signature = testing::sign(signedMessage(i.version, i.length, i.sha256), key);
        return i;
    };
    const std::vector<UpdateItem> items{item("1.3"), item("1.5-beta"), item("1.4.2"), item("0.9")};
    EXPECT_EQ(newestOffer(items, "1.2", key.publicKey)->version, "1.5-beta");
    EXPECT_EQ(newestOffer(items, "1.5-alpha", key.publicKey)->version, "1.5-beta");
    // The same version written otherwise, or an older one, is never offered.
    EXPECT_FALSE(newestOffer(items, "1.5.0-beta", key.publicKey));
    EXPECT_FALSE(newestOffer(items, "1.5", key.publicKey));
    EXPECT_FALSE(newestOffer({item("1.0.0")}, "1.0", key.publicKey));
    EXPECT_FALSE(newestOffer({}, "1.0", key.publicKey));
    // An unsigned "999" (or one signed by another key) hides no genuine update.
    auto forged = item("999", false);
    forged.signature = testing::sign(signedMessage(forged.version, forged.length, forged.sha256),
                                     KeyPair::generate());
    EXPECT_EQ(newestOffer({item("1.4.2"), item("999", false), forged}, "1.2", key.publicKey)->version, "1.4.2");
}

TEST(Feed, TheSignatureCoversTheVersionTheLengthAndTheDigest) {
    const auto key = KeyPair::generate();
    UpdateItem item;
    item.version = "1.4.0";
    item.length = 42;
    item.sha256.fill(0xab);
    // The text a release tool signs; changing it breaks every published signature.
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "ab";
    EXPECT_EQ(signedMessage(item.version, item.length, item.sha256),
              "Quenlot update 1\nversion 1.4.0\nlength 42\nsha256 " + hex + "\n");
    item.signature = testing::sign(signedMessage(item.version, item.length, item.sha256), key);
    EXPECT_TRUE(hasValidSignature(item, key.publicKey));

    auto older = item;
    older.version = "1.5.0";  // an old archive offered as a newer version
    EXPECT_FALSE(hasValidSignature(older, key.publicKey));
    auto longer = item;
    longer.length = 43;
    EXPECT_FALSE(hasValidSignature(longer, key.publicKey));
    auto other = item;
    other.sha256[0] ^= 1;
    EXPECT_FALSE(hasValidSignature(other, key.publicKey));
    EXPECT_FALSE(hasValidSignature(item, KeyPair::generate().publicKey));
}

TEST(UpdaterSettings, ReadsTheKeyAndSetsNoFeedByDefault) {
    EXPECT_FALSE(UpdaterSettings::decodePublicKey("c2hvcnQ="));
    EXPECT_FALSE(UpdaterSettings::decodePublicKey("not base64 at all, not at all, really not=="));
    EXPECT_TRUE(UpdaterSettings::decodePublicKey("SwZCPuO4XZ4B5ShESYLxelVYoRYJ4oVAFissa979a2M="));
    // Without a feed address the program never looks for updates.
    if (!std::string_view(build::feedUrl).empty()) GTEST_SKIP() << "this build sets an update feed";
    EXPECT_FALSE(UpdaterSettings::fromBuild());
}

} // namespace
} // namespace quenlot::update
