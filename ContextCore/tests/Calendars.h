#pragma once

// The calendars the figures are counted in: Paris with weeks from Monday (fr_FR) and from
// Sunday (en_US). Shared, so that files compiled together define them once.
#include "ContextCore/Calendar.h"

namespace quenlot::fixtures {

inline const Calendar paris("Europe/Paris", "fr_FR");
inline const Calendar parisUS("Europe/Paris", "en_US");

} // namespace quenlot::fixtures
