#include "windows/history/HistoryText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/coll.h>
#include <unicode/reldatefmt.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <vector>

namespace quenlot::history {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

UDate udate(Date d) { return d.unixSeconds() * 1000.0; }

enum class Unit { hour, minute, second };

// The units that are not zero, from the largest one that is not, at most `maxUnits` of them.
std::string durationText(Duration seconds, const TextLocale& locale, UMeasureFormatWidth width, bool allowSeconds) {
    const long long total = std::llabs(roundedSeconds(seconds));
    const long long hours = total / 3600;
    const long long minutes = (total % 3600) / 60;
    const long long secs = total % 60;
    struct Part {
        long long value;
        Unit unit;
    };
    std::vector<Part> parts{{hours, Unit::hour}, {minutes, Unit::minute}};
    if (allowSeconds) parts.push_back({secs, Unit::second});
    std::size_t first = 0;
    while (first < parts.size() && parts[first].value == 0) ++first;

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    auto unitOf = [&](Unit unit) {
        switch (unit) {
        case Unit::hour: return icu::MeasureUnit::createHour(status);
        case Unit::minute: return icu::MeasureUnit::createMinute(status);
        case Unit::second: return icu::MeasureUnit::createSecond(status);
        }
        return icu::MeasureUnit::createSecond(status);
    };
    if (first == parts.size()) {
        // Nothing at all: zero of the smallest unit allowed.
        measures.emplace_back(icu::Formattable(0), unitOf(parts.back().unit), status);
    } else {
        for (std::size_t i = first; i < parts.size() && i < first + 2; ++i) {
            if (parts[i].value == 0) continue;
            measures.emplace_back(icu::Formattable(static_cast<int64_t>(parts[i].value)), unitOf(parts[i].unit), status);
        }
    }
    icu::MeasureFormat format(icu::Locale(locale.localeID.c_str()), width, status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    if (U_FAILURE(status)) return std::to_string(total) + " s";
    return utf8(out);
}

std::string patternText(Date date, const TextLocale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(locale.localeID.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    icu::SimpleDateFormat format(pattern, loc, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneID)));
    icu::UnicodeString out;
    format.format(udate(date), out);
    return utf8(out);
}

} // namespace

TextLocale TextLocale::of(const Calendar& calendar) {
    return TextLocale{calendar.timeZoneID(), icu::Locale::getDefault().getName()};
}

long long roundedSeconds(Duration seconds) {
    if (!std::isfinite(seconds)) return 0;
    return std::llround(seconds);
}

std::string shortDurationText(Duration seconds, const TextLocale& locale) {
    return durationText(seconds, locale, UMEASFMT_WIDTH_NARROW, false);
}

std::string timelineDurationText(Duration seconds, const TextLocale& locale) {
    return durationText(seconds, locale, UMEASFMT_WIDTH_SHORT, true);
}

std::string timeText(Date date, const TextLocale& locale) { return patternText(date, locale, "jmm"); }

std::string fullDayText(Date date, const TextLocale& locale) { return patternText(date, locale, "EEEEdMMMM"); }

std::string relativeText(Date date, Date now, const TextLocale& locale) {
    const double offset = date - now;
    const double magnitude = std::fabs(offset);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit the distance fills at least once, counted in whole units.
    static constexpr Step steps[] = {{31536000, UDAT_REL_UNIT_YEAR}, {2592000, UDAT_REL_UNIT_MONTH},
                                     {604800, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                                     {3600, UDAT_REL_UNIT_HOUR},     {60, UDAT_REL_UNIT_MINUTE}};
    double amount = std::trunc(magnitude);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        if (magnitude >= step.seconds) {
            amount = std::trunc(magnitude / step.seconds);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(icu::Locale(locale.localeID.c_str()), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    format.format(offset < 0 ? -amount : amount, unit, out, status);
    if (U_FAILURE(status)) return {};
    return utf8(out);
}

bool containsText(const std::string& text, const std::string& search, const TextLocale& locale) {
    if (search.empty()) return true;
    if (text.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(locale.localeID.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(loc, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || rules == nullptr) return false;
    // Primary strength: base letters only, so case and accents do not count.
    rules->setStrength(icu::Collator::PRIMARY);
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(search);
    const icu::UnicodeString target = icu::UnicodeString::fromUTF8(text);
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return false;
    const int32_t found = searcher.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

} // namespace quenlot::history
