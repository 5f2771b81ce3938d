// The file of changes a quit kept beside the store, as the next start finds it: whatever it holds,
// reading it ends within its bounds, and what it gives is only changes the store itself makes,
// each of which a later write keeps again whole.
#include "storage/KeptChanges.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlot;
    const auto read = kept::readBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                                      kept::storeChangeProblem);
    if (read.outcome != kept::Read::Outcome::read) return 0;
    if (read.changes.size() > kept::maxChanges) std::abort();
    for (const auto& change : read.changes) {
        if (!change.kept || kept::storeChangeProblem(change)) std::abort();
    }
    return 0;
}
