// Gregorian years come in fourteen kinds (the weekday of the 1st of January, leap or not), and
// every date part a rule may hold (month, day of the month or the year counted from either end,
// weekday and its rank in the month or the year, its rank in the period's set) reads the same in
// two years of one kind. So the fourteen decide where a rule can reach: 5,114 days at most.
#include "IcsRuleReach.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>

namespace platform::ics {

namespace {

bool used(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

template <std::size_t N>
int count(const short (&parts)[N]) {
    int n = 0;
    while (n < static_cast<int>(N) && parts[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

// A set of the values a part lists, each from -limit to limit.
template <int Limit>
struct Values {
    template <std::size_t N>
    explicit Values(const short (&parts)[N]) : any(!used(parts)) {
        for (std::size_t i = 0; i < N && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (parts[i] >= -Limit && parts[i] <= Limit) set.set(static_cast<std::size_t>(parts[i] + Limit));
    }
    // Whether the `n`th of `of` (from the start, or from the end as a negative) is listed.
    bool holds(int n, int of) const { return any || set.test(n + Limit) || set.test(n - of - 1 + Limit); }

    bool any;
    std::bitset<2 * Limit + 1> set;
};

struct Year {
    bool leap;
    int firstWeekday;  // 0 for Sunday, as libical counts
};

int daysIn(int month, bool leap) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
}

} // namespace

RuleReach ruleReach(const icalrecurrencetype& rule) {
    if (rule.rscale != nullptr && rule.rscale[0] != '\0' && strcasecmp(rule.rscale, "GREGORIAN") != 0)
        return RuleReach::EveryYear;
    const bool dateParts = used(rule.by_month) || used(rule.by_month_day) || used(rule.by_year_day) ||
                           used(rule.by_day) || used(rule.by_set_pos);
    if (!dateParts) return RuleReach::EveryYear;

    const Values<12> months(rule.by_month);
    const Values<31> monthDays(rule.by_month_day);
    const Values<366> yearDays(rule.by_year_day);
    // A weekday's rank counts within the month for a monthly rule, or a yearly one that names
    // months; within the year for a yearly one that does not; not at all otherwise.
    const bool monthly = rule.freq == ICAL_MONTHLY_RECURRENCE;
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE && !used(rule.by_week_no);
    const bool rankInMonth = monthly || (yearly && used(rule.by_month));
    const bool rankInYear = yearly && !used(rule.by_month);
    // The set BYSETPOS picks from is one period's: a month's or a year's days, each at every
    // time the rule lists. The smallest rank it asks for is what a period must hold.
    int fewestInSet = 0;
    if ((monthly || rule.freq == ICAL_YEARLY_RECURRENCE) && used(rule.by_set_pos)) {
        fewestInSet = 367 * 62;
        for (int i = 0; i < count(rule.by_set_pos); ++i)
            if (rule.by_set_pos[i] != 0) fewestInSet = std::min(fewestInSet, std::abs(int{rule.by_set_pos[i]}));
    }
    const long timesADay = std::max(1, count(rule.by_hour)) * std::max(1, count(rule.by_minute)) *
                           std::max(1, count(rule.by_second));

    const int weekdays = count(rule.by_day);
    auto weekdayHolds = [&](int weekday, int rank, int of) {
        if (weekdays == 0) return true;
        for (int i = 0; i < weekdays; ++i) {
            const short day = rule.by_day[i];
            if (static_cast<int>(icalrecurrencetype_day_day_of_week(day)) - 1 != weekday) continue;
            const int wanted = icalrecurrencetype_day_position(day);
            if (wanted == 0 || (!rankInMonth && !rankInYear)) return true;
            const int fromEnd = -((of - rank) / 7 + 1);
            const int fromStart = (rank - 1) / 7 + 1;
            if (wanted == fromStart || wanted == fromEnd) return true;
        }
        return false;
    };
    auto periodHolds = [&](long picked) { return picked > 0 && picked * timesADay >= fewestInSet; };

    int yearsReached = 0;
    for (const Year year : {Year{false, 0}, Year{false, 1}, Year{false, 2}, Year{false, 3}, Year{false, 4},
                            Year{false, 5}, Year{false, 6}, Year{true, 0}, Year{true, 1}, Year{true, 2},
                            Year{true, 3}, Year{true, 4}, Year{true, 5}, Year{true, 6}}) {
        const int yearLength = year.leap ? 366 : 365;
        bool reached = false;
        long pickedInYear = 0;
        int dayOfYear = 0;
        for (int month = 1; month <= 12 && !reached; ++month) {
            const int monthLength = daysIn(month, year.leap);
            long pickedInMonth = 0;
            for (int day = 1; day <= monthLength; ++day) {
                ++dayOfYear;
                if (!months.holds(month, 12) || !monthDays.holds(day, monthLength) ||
                    !yearDays.holds(dayOfYear, yearLength))
                    continue;
                const int weekday = (year.firstWeekday + dayOfYear - 1) % 7;
                if (!weekdayHolds(weekday, rankInMonth ? day : dayOfYear, rankInMonth ? monthLength : yearLength))
                    continue;
                ++pickedInMonth;
            }
            pickedInYear += pickedInMonth;
            reached = fewestInSet == 0 ? pickedInYear > 0 : monthly && periodHolds(pickedInMonth);
        }
        if (!reached && fewestInSet > 0 && !monthly) reached = periodHolds(pickedInYear);
        if (reached) ++yearsReached;
    }
    if (yearsReached == 0) return RuleReach::Never;
    return yearsReached == 14 ? RuleReach::EveryYear : RuleReach::SomeYears;
}

} // namespace platform::ics
