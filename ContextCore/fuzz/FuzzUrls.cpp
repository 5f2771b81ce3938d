// URLs as other applications hand them over (tabs, documents) and as the user types sites:
// parsing, the file-path and host rules, and what the relation rules make of hosts. Bad input
// must give no value, never a crash; what parses must read back the same from its own text.
#include "ContextCore/Relation.h"
#include "ContextCore/Url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlot;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    (void)hostFromUserEntry(input);
    const auto url = Url::parse(input);
    if (!url) return 0;
    require(url->components().string() == url->absoluteString());
    const auto again = Url::parse(url->absoluteString());
    require(again && again->components() == url->components());

    const auto bare = url->withoutUserInfo();
    require(!bare.components().userInfo && Url::parse(bare.absoluteString()).has_value());
    (void)url->standardizedFileUrl();
    (void)url->lastPathComponent();
    (void)url->filePath();
    (void)normalizedTabURL(*url);
    if (const auto host = normalizedHost(*url)) {
        (void)NeutralRule::isSearchEngine(*host);
        (void)hostMatches(NeutralRule::hosts(), *host);
    }
    return 0;
}
