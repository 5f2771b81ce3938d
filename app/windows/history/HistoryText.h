#pragma once

// The texts the history window writes from numbers and dates, in the user's locale (ICU):
// durations, times of day, day headers and relative times.
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/Text.h"

#include <string>

namespace quenlot::history {

struct TextLocale {
    std::string timeZoneID;  // IANA, as the calendar has it
    std::string localeID;    // ICU ("en_US")

    // The calendar's zone and ICU's default locale.
    static TextLocale of(const Calendar& calendar);
};

// Seconds rounded to the nearest whole second, halves away from zero.
long long roundedSeconds(Duration seconds);

// Hours and minutes only, narrow unit labels ("1h 2m"); zero units left out; none at all
// reads as zero minutes.
std::string shortDurationText(Duration seconds, const TextLocale& locale);
// Hours, minutes and seconds, abbreviated labels, at most two units from the largest one that
// is not zero ("1 hr, 2 min", "45 sec").
std::string timelineDurationText(Duration seconds, const TextLocale& locale);
// Hour and minute as the locale writes them ("9:41 AM").
std::string timeText(Date date, const TextLocale& locale);
// Full weekday, day number and full month ("Monday, December 14").
std::string fullDayText(Date date, const TextLocale& locale);
// How long ago `date` was, seen at `now`, with wide unit names and named days
// ("5 minutes ago", "yesterday", "now").
std::string relativeText(Date date, Date now, const TextLocale& locale);

} // namespace quenlot::history

namespace quenlot::history {

// Whether `text` contains `search` as the locale compares letters: case and diacritics are
// ignored ("CAFE" is found in "un café"). An empty search is found everywhere.
bool containsText(const std::string& text, const std::string& search, const TextLocale& locale);
// The first `count` user-perceived characters of `text` (a flag or an accented letter is one).
using text::boundedText;
using text::firstGraphemes;

} // namespace quenlot::history
