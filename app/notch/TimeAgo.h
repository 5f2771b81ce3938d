#pragma once

// How long ago something happened, as the notch and the windows say it: "5 min ago".
#include "ContextCore/Date.h"

#include <QString>

#include <string>

namespace quenlot {

// The seconds from `date` to `now` (0 for a date in the future or not a number), rounded to a
// whole second with halves away from zero, in one abbreviated unit (days, hours, minutes or
// seconds: the largest one the time reaches, its count rounded to the nearest whole, halves to
// even) in the locale's words, followed by " ago" through the translations. `locale` is an ICU
// locale name; empty for the process's default.
QString timeAgoText(Date date, Date now, const std::string& locale = {});

} // namespace quenlot
