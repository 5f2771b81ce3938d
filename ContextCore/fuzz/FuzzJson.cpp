// The JSON forms of activity events and contexts, as replays and recordings hand them over.
// Bad input must give a decoding error, never a crash; what decodes must read back the same
// from its own encoding.
#include "ContextCore/Activity.h"
#include "ContextCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

template <class T>
void roundTrips(const T& value) {
    const auto back = quenlot::decodeText<T>(quenlot::toText(quenlot::encode(value)));
    require(back.hasValue() && *back == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlot;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto event = decodeText<ActivityEvent>(input)) {
        roundTrips(*event);
        const ContextInfo context(*event);
        (void)context.taskKey();
        (void)context.siteOrAppKey();
        roundTrips(context);
    }
    if (const auto context = decodeText<ContextInfo>(input)) roundTrips(*context);
    return 0;
}
