#include "IcsZoneJudge.h"

#include "platform/linux/IcsCalendarLimits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>

namespace platform::ics {

namespace {

// The steps of a zone are counted up to the last year libical expands (2582): one for each
// observance without a rule and each RDATE, and for each rule, each year it covers, its
// occurrences or its candidate days (libical tries every combination of its BY parts),
// whichever are more. Real zone data has yearly rules that pick a day (a month and a weekday of
// it), sometimes with an UNTIL, and offsets within a day.
constexpr int lastExpandedYear = 2582;

std::string offsetText(int seconds) {
    const long magnitude = std::labs(static_cast<long>(seconds));
    std::array<char, 32> buffer{};
    if (magnitude % 60 == 0)
        std::snprintf(buffer.data(), buffer.size(), "%c%02ld%02ld", seconds < 0 ? '-' : '+', magnitude / 3600,
                      magnitude / 60 % 60);
    else
        std::snprintf(buffer.data(), buffer.size(), "%c%02ld%02ld%02ld", seconds < 0 ? '-' : '+', magnitude / 3600,
                      magnitude / 60 % 60, magnitude % 60);
    return buffer.data();
}

// The steps libical's expansion of one observance rule can take, or why they have no bound.
std::variant<std::size_t, std::string> ruleSteps(const icalrecurrencetype& rule, const icaltimetype& start) {
    auto count = [](const short* parts, int size) {
        int n = 0;
        while (n < size && parts[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
        return static_cast<std::size_t>(n);
    };
    if (rule.freq != ICAL_YEARLY_RECURRENCE) return "règle " + ruleText(rule) + " non annuelle";
    // An offset changes at the observance's time of day: rules that pick times within a day
    // would change it many times a day, each day.
    if (count(rule.by_hour, ICAL_BY_HOUR_SIZE) + count(rule.by_minute, ICAL_BY_MINUTE_SIZE) +
            count(rule.by_second, ICAL_BY_SECOND_SIZE) >
        0)
        return "règle " + ruleText(rule) + " à plusieurs heures du jour";

    const std::size_t months = count(rule.by_month, ICAL_BY_MONTH_SIZE);
    const std::size_t monthDays = count(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::size_t yearDays = count(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    const std::size_t weeks = count(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    const std::size_t dayRules = count(rule.by_day, ICAL_BY_DAY_SIZE);
    const std::size_t positions = count(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    // Occurrences a year: at most one a day, fewer as the BY parts pick them.
    std::size_t weekdays = 0;  // a month's when BYMONTH is there, else a year's
    for (std::size_t i = 0; i < dayRules; ++i)
        weekdays += icalrecurrencetype_day_position(rule.by_day[i]) != 0 ? 1 : (months > 0 ? 5 : 53);
    std::size_t perYear = 366;
    if (monthDays + yearDays + weeks + dayRules == 0) {
        perYear = std::max<std::size_t>(1, months);  // the start's day, in each month named
    } else {
        if (yearDays > 0) perYear = std::min(perYear, yearDays);
        if (weeks > 0) perYear = std::min(perYear, 7 * weeks);
        std::size_t perMonth = 31;
        if (monthDays > 0) perMonth = std::min(perMonth, monthDays);
        if (dayRules > 0) perMonth = std::min(perMonth, weekdays);
        if (months > 0) perYear = std::min(perYear, months * perMonth);
        else if (monthDays > 0) perYear = std::min(perYear, 12 * monthDays);
        if (months == 0 && dayRules > 0) perYear = std::min(perYear, weekdays);
    }
    std::size_t candidates = 1;
    for (std::size_t n : {months, monthDays, yearDays, weeks, dayRules, positions})
        candidates *= std::max<std::size_t>(1, n);

    // An UNTIL in UTC moves by the offset into the next year at most.
    int lastYear = lastExpandedYear;
    if (!icaltime_is_null_time(rule.until)) lastYear = std::min(lastYear, rule.until.year + 1);
    const long years = std::max(0, lastYear - start.year + 1);
    const long interval = std::max<short>(1, rule.interval);
    return 1 + std::max(perYear, candidates) * static_cast<std::size_t>((years + interval - 1) / interval);
}

// A zone's observances: its STANDARD and DAYLIGHT parts.
std::vector<icalcomponent*> observances(icalcomponent* zone) {
    auto parts = children(zone, ICAL_ANY_COMPONENT);
    std::erase_if(parts, [](icalcomponent* part) {
        const auto kind = icalcomponent_isa(part);
        return kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT;
    });
    return parts;
}

// The steps of one observance, or why libical must not expand it. libical reads the properties
// in order and keeps the last DTSTART, TZOFFSETFROM and TZOFFSETTO it meets, where RFC 5545
// allows one of each: an observance with two would be judged on one and expanded from the
// other, so it makes its zone unusable.
std::variant<std::size_t, std::string> observanceSteps(icalcomponent* part) {
    icalproperty* start = nullptr;
    int starts = 0, froms = 0, tos = 0;
    std::vector<icalproperty*> rules;
    std::size_t dates = 0;
    std::optional<int> outOfRange;
    for (auto* p = icalcomponent_get_first_property(part, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(part, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
        case ICAL_DTSTART_PROPERTY:
            ++starts;
            start = p;
            break;
        case ICAL_TZOFFSETFROM_PROPERTY:
            ++froms;
            // A utc-offset's hours are 00 to 23.
            if (std::labs(static_cast<long>(icalproperty_get_tzoffsetfrom(p))) >= 86'400 && !outOfRange)
                outOfRange = icalproperty_get_tzoffsetfrom(p);
            break;
        case ICAL_TZOFFSETTO_PROPERTY:
            ++tos;
            if (std::labs(static_cast<long>(icalproperty_get_tzoffsetto(p))) >= 86'400 && !outOfRange)
                outOfRange = icalproperty_get_tzoffsetto(p);
            break;
        case ICAL_RDATE_PROPERTY: ++dates; break;
        case ICAL_RRULE_PROPERTY: rules.push_back(p); break;
        default: break;
        }
    }
    // libical skips an observance without a start or an offset to go to.
    if (starts == 0 || tos == 0) return std::size_t{0};
    const std::pair<int, const char*> counts[] = {{starts, "DTSTART"}, {froms, "TZOFFSETFROM"}, {tos, "TZOFFSETTO"}};
    for (const auto& [n, name] : counts) {
        if (n > 1) return "observance à " + std::to_string(n) + " " + name;
    }
    std::size_t steps = dates + (rules.empty() ? 1 : 0);
    for (auto* rule : rules) {
        const auto verdict = ruleSteps(icalproperty_get_rrule(rule), icalproperty_get_dtstart(start));
        if (const auto* reason = std::get_if<std::string>(&verdict)) return *reason;
        steps += std::get<std::size_t>(verdict);
    }
    if (outOfRange) return "décalage " + offsetText(*outOfRange) + " hors de ±24 h";
    return steps;
}

} // namespace

std::vector<icalcomponent*> children(icalcomponent* parent, icalcomponent_kind kind) {
    std::vector<icalcomponent*> found;
    for (auto* c = icalcomponent_get_first_component(parent, kind); c != nullptr;
         c = icalcomponent_get_next_component(parent, kind))
        found.push_back(c);
    return found;
}

std::string ruleText(icalrecurrencetype rule) {
    char* text = icalrecurrencetype_as_string_r(&rule);
    std::string out = text != nullptr ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

ZoneVerdict judgeZone(icalcomponent* zone, std::size_t& stepsLeft) {
    std::size_t steps = 0;
    for (auto* part : observances(zone)) {
        const auto verdict = observanceSteps(part);
        if (const auto* reason = std::get_if<std::string>(&verdict)) return {0, *reason};
        steps += std::get<std::size_t>(verdict);
    }
    if (steps > maxZoneSteps)
        return {0, "son expansion demande " + std::to_string(steps) + " pas, plus que les " +
                       std::to_string(maxZoneSteps) + " d'un fuseau"};
    if (steps > stepsLeft)
        return {0, "les fuseaux du fichier demandent plus de " + std::to_string(maxZoneStepsPerFile) + " pas"};
    stepsLeft -= steps;
    return {steps, std::nullopt};
}

void makeUtc(icalcomponent* zone) {
    for (auto* part : observances(zone)) {
        icalcomponent_remove_component(zone, part);
        icalcomponent_free(part);
    }
    auto* standard = icalcomponent_new(ICAL_XSTANDARD_COMPONENT);
    icalcomponent_add_property(standard, icalproperty_new_dtstart(icaltime_from_string("19700101T000000")));
    icalcomponent_add_property(standard, icalproperty_new_tzoffsetfrom(0));
    icalcomponent_add_property(standard, icalproperty_new_tzoffsetto(0));
    icalcomponent_add_component(zone, standard);
}

} // namespace platform::ics
