// Arbitrary bytes into every parser that sees outside input: URLs, window titles and the
// JSON forms of events and contexts. Bad input must give no value or a decoding error.
#include "ContextCore/Activity.h"
#include "ContextCore/TitleNormalizer.h"
#include "ContextCore/Url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto url = quenlot::Url::parse(input)) {
        (void)url->standardizedFileUrl();
        (void)url->lastPathComponent();
        (void)quenlot::normalizedTabURL(*url);
    }
    (void)quenlot::TitleNormalizer::normalize(input);

    if (auto event = quenlot::decodeText<quenlot::ActivityEvent>(input)) {
        quenlot::ContextInfo context(*event);
        (void)context.taskKey();
        (void)quenlot::encode(context).dump();
    }
    (void)quenlot::decodeText<quenlot::ContextInfo>(input);
    return 0;
}
