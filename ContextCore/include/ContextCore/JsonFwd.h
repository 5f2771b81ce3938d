#pragma once

// The name of the engine's JSON type without nlohmann's whole library, which costs every
// translation unit that parses it about two seconds. Headers that only declare `to_json` /
// `from_json` or pass Json along include this one; code that builds, reads or parses JSON
// includes ContextCore/Json.h.
#include <nlohmann/json_fwd.hpp>

namespace quenlot {

using Json = nlohmann::ordered_json;

} // namespace quenlot
