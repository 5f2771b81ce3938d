#include "notch/TimeAgo.h"

#include <unicode/fieldpos.h>
#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/unistr.h>

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <memory>

namespace quenlot {

namespace {

enum class Unit { second, minute, hour, day };

// The count in the largest unit the time reaches; a count that rounds up to the next unit moves
// there ("60 min" reads "1 hr").
std::pair<double, Unit> inOneUnit(double seconds) {
    static constexpr std::array<std::pair<double, Unit>, 4> units{
        {{86400, Unit::day}, {3600, Unit::hour}, {60, Unit::minute}, {1, Unit::second}}};
    static constexpr std::array<double, 4> nextUnitCount{0, 24, 60, 60};
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto [length, unit] = units[i];
        if (seconds < length && unit != Unit::second) continue;
        const double count = std::nearbyint(seconds / length);  // halves to even
        if (i > 0 && count >= nextUnitCount[i]) return {1, units[i - 1].second};
        return {count, unit};
    }
    return {0, Unit::second};
}

icu::MeasureUnit* createUnit(Unit unit, UErrorCode& status) {
    switch (unit) {
    case Unit::day: return icu::MeasureUnit::createDay(status);
    case Unit::hour: return icu::MeasureUnit::createHour(status);
    case Unit::minute: return icu::MeasureUnit::createMinute(status);
    case Unit::second: return icu::MeasureUnit::createSecond(status);
    }
    return icu::MeasureUnit::createSecond(status);
}

QString formatDuration(double count, Unit unit, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    icu::MeasureFormat format(loc, UMEASFMT_WIDTH_SHORT, status);
    icu::Measure measure(icu::Formattable(count), createUnit(unit, status), status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, out, position, status);
    if (U_FAILURE(status)) return QString::number(count);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace

QString timeAgoText(Date date, Date now, const std::string& locale) {
    double seconds = now - date;
    if (!(seconds >= 0)) seconds = 0;  // in the future, or not a number
    seconds = std::round(seconds);     // halves away from zero
    const auto [count, unit] = inOneUnit(seconds);
    return QCoreApplication::translate("Kit", "%1 ago").arg(formatDuration(count, unit, locale));
}

} // namespace quenlot
