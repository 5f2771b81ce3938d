#include "ContextCore/Calendar.h"

#include "IcuString.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <stdexcept>

namespace quenlot {

namespace {

UDate toUDate(Date d) { return d.unixSeconds() * 1000.0; }
Date fromUDate(UDate u) { return Date::fromUnix(u / 1000.0); }

// ICU reports failures through a status; a failure here means a broken ICU installation.
void check(UErrorCode status) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU calendar: ") + u_errorName(status));
}

} // namespace

struct Calendar::State {
    std::unique_ptr<icu::Calendar> calendar;
    // startOfDay is asked on every engine tick; most asks fall in the same day.
    DateInterval cachedDay{Date(1), Date(0)};

    State(std::unique_ptr<icu::Calendar> c) : calendar(std::move(c)) {}
    State(const State& other) : calendar(other.calendar->clone()), cachedDay(other.cachedDay) {}
};

Calendar Calendar::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return Calendar(icu_bridge::toUtf8(id), icu::Locale::getDefault().getName());
}

Calendar::Calendar(std::string_view timeZoneID, std::string_view localeID) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu_bridge::toIcu(timeZoneID));
    icu::Locale locale(std::string(localeID).c_str());
    // Always Gregorian: days and weeks are counted the same way whatever the locale's calendar.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, locale, status);
    check(status);
    // A wall time that a clock set back repeats is its first occurrence: otherwise a day whose
    // midnight repeats would start after the instants of its first hour.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    state_ = std::make_unique<State>(std::move(calendar));
}

Calendar::Calendar(const Calendar& other) : state_(std::make_unique<State>(*other.state_)) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) state_ = std::make_unique<State>(*other.state_);
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::string Calendar::timeZoneID() const {
    icu::UnicodeString id;
    state_->calendar->getTimeZone().getID(id);
    return icu_bridge::toUtf8(id);
}

int Calendar::firstWeekday() const { return static_cast<int>(state_->calendar->getFirstDayOfWeek()); }

DateComponents Calendar::components(Date d) const {
    UErrorCode status = U_ZERO_ERROR;
    state_->calendar->setTime(toUDate(d), status);
    DateComponents c;
    c.year = state_->calendar->get(UCAL_EXTENDED_YEAR, status);
    c.month = state_->calendar->get(UCAL_MONTH, status) + 1;
    c.day = state_->calendar->get(UCAL_DATE, status);
    c.hour = state_->calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = state_->calendar->get(UCAL_MINUTE, status);
    c.second = state_->calendar->get(UCAL_SECOND, status);
    c.weekday = state_->calendar->get(UCAL_DAY_OF_WEEK, status);
    check(status);
    return c;
}

Date Calendar::startOfDay(Date d) const {
    if (state_->cachedDay.start <= d && d < state_->cachedDay.end) return state_->cachedDay.start;
    UErrorCode status = U_ZERO_ERROR;
    state_->calendar->setTime(toUDate(d), status);
    state_->calendar->set(UCAL_HOUR_OF_DAY, 0);
    state_->calendar->set(UCAL_MINUTE, 0);
    state_->calendar->set(UCAL_SECOND, 0);
    state_->calendar->set(UCAL_MILLISECOND, 0);
    Date start = fromUDate(state_->calendar->getTime(status));
    state_->calendar->add(UCAL_DATE, 1, status);
    Date next = fromUDate(state_->calendar->getTime(status));
    check(status);
    state_->cachedDay = {start, next};
    return start;
}

Date Calendar::addingDays(int days, Date d) const {
    UErrorCode status = U_ZERO_ERROR;
    double wholeMs = std::floor(toUDate(d));
    state_->calendar->setTime(wholeMs, status);
    state_->calendar->add(UCAL_DATE, days, status);
    UDate result = state_->calendar->getTime(status);
    check(status);
    return fromUDate(result + (toUDate(d) - wholeMs));
}

DateInterval Calendar::weekInterval(Date d) const {
    Date dayStart = startOfDay(d);
    int back = (weekday(d) - firstWeekday() + 7) % 7;
    Date start = startOfDay(addingDays(-back, dayStart));
    Date end = startOfDay(addingDays(7, start));
    return {start, end};
}

Date Calendar::date(int year, int month, int day, int hour, int minute, double second) const {
    UErrorCode status = U_ZERO_ERROR;
    state_->calendar->clear();
    double whole = std::floor(second);
    state_->calendar->set(year, month - 1, day, hour, minute, static_cast<int32_t>(whole));
    UDate result = state_->calendar->getTime(status);
    check(status);
    return fromUDate(result) + (second - whole);
}

Date Calendar::bySettingTime(Date d, int hour, int minute) const {
    auto c = components(d);
    return date(c.year, c.month, c.day, hour, minute);
}

} // namespace quenlot
