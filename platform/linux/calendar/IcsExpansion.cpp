// libical steps the recurrence rules; the expansion itself is ours, so that it can stop at our
// caps and apply RECURRENCE-ID overrides, which libical's own expansion ignores.
#include "IcsExpansion.h"

#include "IcsRuleReach.h"
#include "IcsZoneJudge.h"

#include "platform/linux/IcsCalendarLimits.h"

#include <algorithm>
#include <limits>
#include <set>

namespace platform::ics {

namespace {

// Zone offsets are under a day (the judge refuses others; the system's are under 15 hours), so
// a time's fields are within this of its real time.
constexpr std::int64_t aDay = 86'400;
// Beyond a real event's length; keeps the sums below in range whatever the fields hold.
constexpr std::int64_t longest = std::int64_t{400'000} * 366 * aDay;

quenlot::Date toDate(time_t seconds) { return quenlot::Date::fromUnix(static_cast<double>(seconds)); }

// The seconds of a sub-daily rule's unit, 0 for the longer frequencies.
time_t innerUnit(const icalrecurrencetype& rule) {
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: return 1;
    case ICAL_MINUTELY_RECURRENCE: return 60;
    case ICAL_HOURLY_RECURRENCE: return 3600;
    default: return 0;
    }
}

// The seconds one step of a sub-daily rule moves on, or 0 when its steps are not a fixed length
// (a longer frequency, or BY parts that pick among the steps).
time_t fixedStep(const icalrecurrencetype& rule) {
    const time_t unit = innerUnit(rule);
    if (unit == 0) return 0;
    const bool picks = rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX;
    if (picks) return 0;
    return unit * std::max<short>(1, rule.interval);
}

// How many of its own units libical may step through inside one call for the next occurrence
// of a sub-daily rule: the span of its coarsest limiting part (a minute for BYSECOND, a day for
// BYHOUR, a year for BYMONTH...), or the 40 years between two years of a kind for days that
// only some years have. 1 for the other frequencies, whose steps are days or more.
std::size_t innerSteps(const icalrecurrencetype& rule, RuleReach reach) {
    const time_t unit = innerUnit(rule);
    if (unit == 0) return 1;
    auto used = [](const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    time_t span = unit;
    if (used(rule.by_second)) span = 60;
    if (used(rule.by_minute)) span = 3600;
    if (used(rule.by_hour)) span = 86400;
    if (used(rule.by_day)) span = 7 * 86400;
    if (used(rule.by_month_day) || used(rule.by_month) || used(rule.by_year_day) || used(rule.by_week_no) ||
        used(rule.by_set_pos))
        span = 366 * 86400;
    if (reach == RuleReach::SomeYears) span = time_t{40} * 366 * 86400;
    // A second that never comes (a leap second) would have libical search for centuries.
    for (int i = 0; i < ICAL_BY_SECOND_SIZE && rule.by_second[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (rule.by_second[i] > 59) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(std::max<time_t>(1, span / (unit * std::max<short>(1, rule.interval))));
}

// The day of a time's fields, for the dates an EXDATE takes out.
std::int64_t dayOf(std::int64_t seconds) { return seconds / aDay - (seconds % aDay < 0 ? 1 : 0); }

// The times in `sorted` (by `local`) whose fields lie within [first, last].
template <class T, class Local>
std::pair<typename std::vector<T>::const_iterator, typename std::vector<T>::const_iterator>
within(const std::vector<T>& sorted, std::int64_t first, std::int64_t last, Local local) {
    const auto begin = std::partition_point(sorted.begin(), sorted.end(), [&](const T& t) { return local(t) < first; });
    const auto end = std::partition_point(begin, sorted.end(), [&](const T& t) { return local(t) <= last; });
    return {begin, end};
}

} // namespace

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

CalendarEvent calendarEvent(const Occurrence& occurrence) {
    CalendarEvent e = *occurrence.event;
    e.isAllDay = occurrence.isAllDay;
    e.start = toDate(occurrence.start);
    e.end = toDate(occurrence.end);
    return e;
}

Expansion::Expansion(icaltimezone* local, std::pair<time_t, time_t> window, const UserIdentity& user,
                     Budget& budget, std::uint64_t reading)
    : local_(local), from_(window.first), to_(window.second), user_(user), budget_(budget), reading_(reading) {
    std::tm end{};
    const time_t last = to_;
    gmtime_r(&last, &end);
    ceilingYear_ = end.tm_year + 1900 + 1;
}

bool Expansion::near(std::int64_t first, std::int64_t last) const {
    return first <= std::int64_t{to_} + aDay && last >= std::int64_t{from_} - aDay;
}

bool Expansion::pay(Zone* zone) {
    if (zone == nullptr || zone->paidIn == reading_) return true;
    if (!budget_.spend(zone->steps())) return false;
    zone->paidIn = reading_;
    zonesPaid.push_back(zone);
    return true;
}

std::optional<time_t> Expansion::seconds(const Time& time) {
    if (!pay(time.fileZone)) return std::nullopt;
    return unixTime(time.value());
}

time_t Expansion::unixTime(const icaltimetype& time) const {
    // libical expands a zone afresh, from its first year, whenever it is asked for a year past
    // those it holds (every time, past 2582): a time past the window's year is never converted.
    // Its fields, within a day of it, place it after the window all the same.
    if (time.year > ceilingYear_) return static_cast<time_t>(fieldSeconds(time));
    // Floating times and dates are in the user's zone.
    auto* zone = time.zone != nullptr ? const_cast<icaltimezone*>(time.zone) : local_;
    return icaltime_as_timet_with_zone(time, zone);
}

void Expansion::add(const CalendarData& calendar) {
    for (const auto& group : calendar.groups) addGroup(group);
}

void Expansion::addGroup(const EventGroup& group) {
    for (const auto& master : group.masters) expand(master, group.overrides);
    // An override replaces the instance its RECURRENCE-ID names, wherever it moved it to.
    for (const auto& o : group.overrides) addOverride(o);
}

void Expansion::addOverride(const StoredEvent& event) {
    if (event.start.isNull()) return;
    const bool isDate = event.start.isDate;
    const std::int64_t endLocal =
        event.end.isNull() ? event.start.local + (isDate ? aDay : 0) : std::max(event.end.local, event.start.local);
    if (!near(event.start.local, endLocal)) return;
    const auto s = seconds(event.start);
    const auto e = !s || event.end.isNull() ? s : seconds(event.end);
    if (!s || !e || !budget_.spend(1)) {
        ++leftOut;
        return;
    }
    const time_t end = event.end.isNull() ? *s + (isDate ? aDay : 0) : std::max(*e, *s);
    if (!overlaps(*s, end)) return;
    occurrences.push_back({*s, end, isDate,
                           std::make_shared<const CalendarEvent>(resolvedFacts(*event.facts, user_))});
}

void Expansion::expand(const StoredEvent& master, const std::vector<StoredEvent>& overrides) {
    const icaltimetype dtstart = master.start.value();
    if (icaltime_is_null_time(dtstart)) return;  // not an event we can place
    const bool isDate = dtstart.is_date != 0;

    // What of it can reach the window, from the fields alone: its length, its first instance,
    // its rules still running, its added dates.
    const std::int64_t fieldLength =
        master.end.isNull() ? 0 : std::clamp(master.end.local - master.start.local, std::int64_t{0}, longest);
    const std::int64_t fieldReach = (isDate ? std::max(fieldLength, aDay) : fieldLength) + aDay;
    const std::int64_t earliest = std::int64_t{from_} - fieldReach - aDay;
    const std::int64_t latest = std::int64_t{to_} + aDay;
    const bool firstNear = master.start.local >= earliest && master.start.local <= latest;
    static const Recurrence once;
    const Recurrence& recurrence = master.recurrence ? *master.recurrence : once;
    std::vector<const Rule*> running;
    if (master.start.local <= latest) {
        for (const auto& rule : recurrence.rules)
            if (!rule.until || *rule.until >= earliest) running.push_back(&rule);
    }
    auto local = [](const Time& t) { return t.local; };
    const auto [datesBegin, datesEnd] = within(recurrence.extraDates, earliest, latest, local);
    if (recurrence.ruleCount > maxRulesPerEvent && !tooManyRules)
        tooManyRules.emplace(master.facts->title.value_or(""), static_cast<long>(recurrence.ruleCount));
    if (!firstNear && running.empty() && datesBegin == datesEnd) return;

    const auto firstStart = seconds(master.start);
    const auto firstEnd = master.end.isNull() || isDate ? firstStart : seconds(master.end);
    if (!firstStart || !firstEnd) {
        ++leftOut;
        return;
    }
    // All-day events last whole days (nominal, so a daylight-saving change keeps midnight);
    // timed ones keep their exact length.
    std::int64_t days = 1;
    std::int64_t length = 0;
    if (isDate) {
        if (!master.end.isNull() && master.end.isDate)
            days = std::clamp<std::int64_t>(fieldLength / aDay, 1, 3'660'000);
    } else {
        length = std::clamp<std::int64_t>(std::int64_t{*firstEnd} - *firstStart, 0, longest);
    }
    auto endOf = [&](icaltimetype start, time_t s) -> time_t {
        if (!start.is_date) return s + static_cast<time_t>(length);
        icaltime_adjust(&start, static_cast<int>(days), 0, 0, 0);
        return std::max(s, unixTime(start));
    };
    // Instances that started before the range may still run into it.
    const std::int64_t reach = isDate ? (days + 1) * aDay : length;
    const std::int64_t nearFrom = std::int64_t{from_} - reach - aDay;

    // The exclusions and the moved instances that can name an instance in reach of the window:
    // each costs a step.
    std::set<time_t> excluded, overridden;
    std::set<std::int64_t> excludedDays;
    const auto [exBegin, exEnd] = within(recurrence.exclusions, nearFrom, latest, local);
    for (auto it = exBegin; it != exEnd; ++it) {
        const auto s = budget_.spend(1) ? seconds(*it) : std::nullopt;
        if (!s) {
            ++leftOut;  // without its exclusions it would show what was taken out
            return;
        }
        if (it->isDate) excludedDays.insert(dayOf(it->local));
        else excluded.insert(*s);
    }
    const auto [moBegin, moEnd] =
        within(overrides, nearFrom, latest, [](const StoredEvent& o) { return o.recurrenceId.local; });
    for (auto it = moBegin; it != moEnd; ++it) {
        const auto s = budget_.spend(1) ? seconds(it->recurrenceId) : std::nullopt;
        if (!s) {
            ++leftOut;
            return;
        }
        overridden.insert(*s);
    }

    std::shared_ptr<const CalendarEvent> facts;
    std::set<time_t> seen;
    std::size_t count = 0;
    // False when the budget holds no step for it.
    auto consider = [&](const icaltimetype& t) {
        if (!excludedDays.empty() && excludedDays.contains(dayOf(fieldSeconds(t)))) return true;
        const time_t s = unixTime(t);
        if (!t.is_date && excluded.contains(s)) return true;
        if (overridden.contains(s) || !seen.insert(s).second) return true;
        const time_t e = endOf(t, s);
        if (!overlaps(s, e)) return true;
        // Each instance made costs a step as well, so the budget bounds the answer's size too.
        if (!budget_.spend(1)) return false;
        if (!facts) facts = std::make_shared<const CalendarEvent>(resolvedFacts(*master.facts, user_));
        occurrences.push_back({s, e, isDate, facts});
        ++count;
        return true;
    };
    if (firstNear && !consider(dtstart)) ++leftOut;

    for (const Rule* written : running) {
        auto rule = icalrecurrencetype_from_string(written->text.c_str());
        // A counted sub-daily rule of fixed steps ends at a known time: it becomes that end, so
        // that it can jump to the range like an open one instead of stepping through years.
        std::optional<time_t> countedEnd;
        if (const time_t step = fixedStep(rule); rule.count > 0 && step > 0 && !isDate) {
            const auto span = static_cast<long double>(rule.count - 1) * static_cast<long double>(step);
            countedEnd = span > static_cast<long double>(longest) ? static_cast<time_t>(longest)
                                                                  : *firstStart + static_cast<time_t>(span);
            rule.count = 0;
        }
        // One call for the next occurrence may step that often inside libical, where no budget
        // reaches: a rule that could take longer than a whole rule's share is not stepped. Nor
        // is a rule within the day on a date: its times never move, and libical looks for one
        // that picks a minute or a second (BYMINUTE=7) for ever.
        // A rule that picks no real day has no occurrence but its first, which stands alone.
        const RuleReach reach = ruleReach(rule);
        if (reach == RuleReach::Never) continue;
        const std::size_t perStep = innerSteps(rule, reach);
        if (perStep > maxRecurrenceSteps || (isDate && innerUnit(rule) > 0)) {
            if (!costly) costly.emplace(written->text, master.facts->title.value_or(""));
            continue;
        }
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
        if (iterator == nullptr) continue;  // a rule libical refuses: the first instance stands alone
        // Jump close to the range; libical cannot when the rule counts its occurrences.
        if (rule.count == 0 && nearFrom + aDay > *firstStart) {
            auto* zone = const_cast<icaltimezone*>(dtstart.zone != nullptr ? dtstart.zone : local_);
            auto jump = icaltime_from_timet_with_zone(static_cast<time_t>(nearFrom + aDay), dtstart.is_date, zone);
            // The fields are the zone's local time, but this libical leaves them marked UTC.
            jump.zone = zone;
            icalrecur_iterator_set_start(iterator, jump);
        }
        for (std::size_t steps = 0;; steps += perStep) {
            if (count >= maxInstancesPerEvent) {
                capped = true;
                break;
            }
            if (steps >= maxRecurrenceSteps || !budget_.spend(perStep)) {
                if (!costly) costly.emplace(written->text, master.facts->title.value_or(""));
                break;
            }
            icaltimetype t = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(t)) break;
            if (t.zone == nullptr) t.zone = dtstart.zone;
            const time_t at = unixTime(t);
            if (at > to_ || (countedEnd && at > *countedEnd)) break;
            if (!consider(t)) {
                if (!costly) costly.emplace(written->text, master.facts->title.value_or(""));
                break;
            }
        }
        icalrecur_iterator_free(iterator);
    }
    for (auto it = datesBegin; it != datesEnd; ++it) {
        if (count >= maxInstancesPerEvent) {
            capped = true;
            break;
        }
        // A date in another zone than the start's has its own to pay.
        if (!budget_.spend(1) || !pay(it->fileZone) || !consider(it->value())) {
            ++leftOut;
            break;
        }
    }
}

} // namespace platform::ics
