// Calendars from .ics files. libical parses them and steps their recurrence rules; the
// expansion itself is ours, so that it can stop at our caps and apply RECURRENCE-ID overrides,
// which libical's own expansion ignores.
#include "platform/linux/IcsCalendarStore.h"

#include <libical/ical.h>

#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <thread>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

namespace {

// The file names are the user's own calendars' names: shown, since naming the file is the
// point. Error texts may quote the path (the user's name), so they stay redacted.
constexpr std::string_view unparsableText = "Calendrier %{public}s illisible : ignoré";
constexpr std::string_view tooLargeText = "Calendrier %{public}s trop volumineux (%ld octets, limite %ld) : ignoré";
constexpr std::string_view skippedEventsText = "Calendrier %{public}s : %ld évènement(s) sans début lisible ignoré(s)";
constexpr std::string_view expansionCappedText =
    "Calendrier %{public}s : un évènement se répète au-delà de %ld occurrences, la suite est ignorée";
constexpr std::string_view slowQueryText =
    "Calendriers : le calcul des occurrences dépasse %ld ms, les réunions viennent du calcul précédent";
constexpr std::string_view folderFailedText = "Dossier des calendriers impossible à créer : %s";
// The rule is the cause, so its text is shown; the event's title is the user's.
constexpr std::string_view stepBudgetText =
    "Calendrier %{public}s : la règle de récurrence %{public}s (évènement %s) demande trop de calcul, "
    "ses occurrences sont ignorées au-delà de %ld pas";
// The zone's name and the reason are the file's facts, shown like the file's name.
constexpr std::string_view unusableZonesText =
    "Calendrier %{public}s : %ld fuseau(x) horaire(s) inutilisable(s), dont %{public}s ; leurs heures sont lues en UTC";
constexpr std::string_view tooManyRulesText =
    "Calendrier %{public}s : l'évènement %s a %ld règles de récurrence, seules les %ld premières comptent";

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// libical aborts on its own errors unless told otherwise; a bad file must never do that.
void quietLibical() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

std::optional<std::string> text(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    // Outside input: invalid UTF-8 becomes replacement characters here, once.
    return QString::fromUtf8(value).toStdString();
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return out;
}

// "mailto:Ana@Example.org" → "ana@example.org".
std::string normalizedAddress(std::string_view address) {
    while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
    while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
    std::string lower = asciiLower(address);
    if (lower.starts_with("mailto:")) lower.erase(0, 7);
    return lower;
}

icaltimezone* zoneNamed(icalcomponent* calendar, const char* tzid) {
    if (tzid == nullptr) return nullptr;
    // The calendar's own VTIMEZONE first, then libical's built-in zones (system zone data).
    if (calendar != nullptr) {
        if (auto* zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
    }
    if (auto* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return zone;
    return icaltimezone_get_builtin_timezone(tzid);
}

icaltimezone* localZone(const Clock* clock) {
    if (clock == nullptr) return icaltimezone_get_utc_timezone();
    const std::string id = clock->calendar().timeZoneID();
    if (id == "UTC" || id == "Etc/UTC" || id == "GMT" || id == "Etc/GMT") return icaltimezone_get_utc_timezone();
    if (auto* zone = icaltimezone_get_builtin_timezone(id.c_str())) return zone;
    return icaltimezone_get_utc_timezone();
}

// A date-time property's value with the zone its TZID names (libical leaves it off for some).
icaltimetype zonedTime(icaltimetype time, icalproperty* property, icalcomponent* calendar) {
    if (time.zone != nullptr || icaltime_is_null_time(time)) return time;
    if (auto* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        if (auto* zone = zoneNamed(calendar, icalparameter_get_tzid(parameter))) time.zone = zone;
    }
    return time;
}

// Seconds since 1970; floating times and dates are in the user's zone.
time_t unixTime(const icaltimetype& time, icaltimezone* local) {
    auto* zone = time.zone != nullptr ? const_cast<icaltimezone*>(time.zone) : local;
    return icaltime_as_timet_with_zone(time, zone);
}

quenlot::Date toDate(time_t seconds) { return quenlot::Date::fromUnix(static_cast<double>(seconds)); }

struct UserIdentity {
    std::set<std::string> configured;
    std::optional<std::string> environment;
};

// The facts of one VEVENT that do not depend on the instance.
CalendarEvent facts(icalcomponent* event, const UserIdentity& user) {
    CalendarEvent e;
    e.identifier = text(icalcomponent_get_uid(event)).value_or("");
    e.title = text(icalcomponent_get_summary(event));
    e.isCancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    if (auto* url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY)) e.url = text(icalproperty_get_url(url));
    e.location = text(icalcomponent_get_location(event));
    e.notes = text(icalcomponent_get_description(event));

    struct Attendee {
        std::string address;
        bool declined = false;
    };
    std::vector<Attendee> attendees;
    for (auto* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        Attendee a;
        if (const char* address = icalproperty_get_attendee(p)) a.address = normalizedAddress(address);
        if (auto* status = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER))
            a.declined = icalparameter_get_partstat(status) == ICAL_PARTSTAT_DECLINED;
        attendees.push_back(std::move(a));
    }

    // Who "I" am in this event: configured addresses, else the organizer's own attendee entry,
    // else the address from the environment.
    std::function<bool(const std::string&)> isMe = [](const std::string&) { return false; };
    if (!user.configured.empty()) {
        isMe = [&](const std::string& address) { return user.configured.contains(address); };
    } else {
        std::optional<std::string> organizer;
        if (auto* p = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY)) {
            if (const char* address = icalproperty_get_organizer(p)) organizer = normalizedAddress(address);
        }
        const bool organizerAttends =
            organizer && !organizer->empty() &&
            std::any_of(attendees.begin(), attendees.end(), [&](const auto& a) { return a.address == *organizer; });
        if (organizerAttends) isMe = [organizer](const std::string& address) { return address == *organizer; };
        else if (user.environment) isMe = [&](const std::string& address) { return address == *user.environment; };
    }
    for (const auto& a : attendees)
        e.attendees.push_back({.isCurrentUser = !a.address.empty() && isMe(a.address), .declined = a.declined});
    return e;
}

// The instances of one calendar's events that overlap [from, to].
class Expansion {
public:
    // `stepsLeft` is the budget of the whole query, shared by every file and rule in it.
    Expansion(icaltimezone* local, time_t from, time_t to, const UserIdentity& user, std::size_t& stepsLeft)
        : local_(local), from_(from), to_(to), user_(user), stepsLeft_(stepsLeft) {}

    void addCalendar(icalcomponent* calendar, icalcomponent* onlyEvent = nullptr);

    std::vector<CalendarEvent> events;
    bool capped = false;
    // The first rule stopped for its cost, and the first event with too many rules: "rule|title".
    std::optional<std::pair<std::string, std::string>> costly;
    std::optional<std::pair<std::string, long>> tooManyRules;

private:
    struct Group {
        std::vector<icalcomponent*> masters;
        std::vector<icalcomponent*> overrides;
    };

    void expand(icalcomponent* master, icalcomponent* calendar, const std::set<time_t>& overridden);
    void add(icalcomponent* event, time_t start, time_t end) {
        CalendarEvent e = facts(event, user_);
        e.isAllDay = icalcomponent_get_dtstart(event).is_date != 0;
        e.start = toDate(start);
        e.end = toDate(end);
        events.push_back(std::move(e));
    }
    bool overlaps(time_t start, time_t end) const { return start <= to_ && end >= from_; }

    // Takes `n` steps from the budget; false when it does not hold them.
    bool spend(std::size_t n) {
        if (stepsLeft_ < n) {
            stepsLeft_ = 0;
            return false;
        }
        stepsLeft_ -= n;
        return true;
    }

    icaltimezone* local_;
    time_t from_;
    time_t to_;
    const UserIdentity& user_;
    std::size_t& stepsLeft_;
};

// The seconds one step of a sub-daily rule moves on, or 0 when its steps are not a fixed length
// (a longer frequency, or BY parts that pick among the steps).
time_t fixedStep(const icalrecurrencetype& rule) {
    time_t unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    default: return 0;
    }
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
// BYHOUR, a year for BYMONTH...). 1 for the other frequencies, whose steps are days or more.
std::size_t innerSteps(const icalrecurrencetype& rule) {
    time_t unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    default: return 1;
    }
    auto used = [](const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    time_t span = unit;
    if (used(rule.by_second)) span = 60;
    if (used(rule.by_minute)) span = 3600;
    if (used(rule.by_hour)) span = 86400;
    if (used(rule.by_day)) span = 7 * 86400;
    if (used(rule.by_month_day) || used(rule.by_month) || used(rule.by_year_day) || used(rule.by_week_no) ||
        used(rule.by_set_pos))
        span = 366 * 86400;
    // A second that never comes (a leap second) would have libical search for centuries.
    for (int i = 0; i < ICAL_BY_SECOND_SIZE && rule.by_second[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (rule.by_second[i] > 59) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(std::max<time_t>(1, span / (unit * std::max<short>(1, rule.interval))));
}

std::string ruleText(icalrecurrencetype rule) {
    char* text = icalrecurrencetype_as_string_r(&rule);
    std::string out = text != nullptr ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

void Expansion::addCalendar(icalcomponent* calendar, icalcomponent* onlyEvent) {
    // Events that share a UID: the master (no RECURRENCE-ID) and the instances it overrides.
    std::vector<Group> groups;
    std::map<std::string, std::size_t> byUid;
    auto place = [&](icalcomponent* event) {
        const char* uid = icalcomponent_get_uid(event);
        const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        std::size_t index = groups.size();
        if (uid != nullptr && *uid != '\0') {
            auto [it, inserted] = byUid.try_emplace(uid, groups.size());
            index = it->second;
        }
        if (index == groups.size()) groups.emplace_back();
        (isOverride ? groups[index].overrides : groups[index].masters).push_back(event);
    };
    if (onlyEvent != nullptr) {
        place(onlyEvent);
    } else {
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            place(e);
    }

    for (const auto& group : groups) {
        // An override replaces the instance its RECURRENCE-ID names, wherever it moved it to.
        std::set<time_t> overridden;
        for (auto* o : group.overrides) {
            auto* p = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            const auto id = zonedTime(icalproperty_get_recurrenceid(p), p, calendar);
            if (!icaltime_is_null_time(id)) overridden.insert(unixTime(id, local_));
        }
        for (auto* master : group.masters) expand(master, calendar, overridden);
        for (auto* o : group.overrides) {
            const auto start = icalcomponent_get_dtstart(o);
            if (icaltime_is_null_time(start)) continue;
            const time_t s = unixTime(start, local_);
            const auto end = icalcomponent_get_dtend(o);
            time_t e = icaltime_is_null_time(end) ? s + (start.is_date ? 86400 : 0) : unixTime(end, local_);
            e = std::max(e, s);
            if (overlaps(s, e)) add(o, s, e);
        }
    }
}

void Expansion::expand(icalcomponent* master, icalcomponent* calendar, const std::set<time_t>& overridden) {
    icaltimetype dtstart = icalcomponent_get_dtstart(master);
    if (icaltime_is_null_time(dtstart)) return;  // not an event we can place
    const time_t firstStart = unixTime(dtstart, local_);
    const icaltimetype dtend = icalcomponent_get_dtend(master);

    // All-day events last whole days (nominal, so a daylight-saving change keeps midnight);
    // timed ones keep their exact length.
    int days = 1;
    time_t length = 0;
    if (dtstart.is_date) {
        if (!icaltime_is_null_time(dtend) && dtend.is_date) {
            const time_t span = icaltime_as_timet_with_zone(dtend, icaltimezone_get_utc_timezone()) -
                                icaltime_as_timet_with_zone(dtstart, icaltimezone_get_utc_timezone());
            days = std::max(1, static_cast<int>(span / 86400));
        }
    } else if (!icaltime_is_null_time(dtend)) {
        length = std::max<time_t>(0, unixTime(dtend, local_) - firstStart);
    }
    auto endOf = [&](icaltimetype start, time_t s) {
        if (!start.is_date) return s + length;
        icaltime_adjust(&start, days, 0, 0, 0);
        return unixTime(start, local_);
    };

    // Each exclusion test walks every EXDATE of the event: its cost counts against the budget.
    std::size_t exclusions = 0;
    for (auto* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY))
        ++exclusions;

    std::set<time_t> seen;
    std::size_t count = 0;
    auto consider = [&](icaltimetype t, bool free = false) {
        if (exclusions > 0 && icalproperty_recurrence_is_excluded(master, &dtstart, &t)) return;
        const time_t s = unixTime(t, local_);
        if (overridden.contains(s) || !seen.insert(s).second) return;
        const time_t e = endOf(t, s);
        if (!overlaps(s, e)) return;
        // Each instance made costs a step as well, so the budget bounds the answer's size too.
        if (!free && !spend(1)) return;
        add(master, s, e);
        ++count;
    };
    consider(dtstart, true);  // every event has its first instance, whatever the budget

    // Collected first: the exclusion test walks the component's properties too.
    std::vector<icalrecurrencetype> rules;
    long ruleCount = 0;
    for (auto* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
        if (++ruleCount <= static_cast<long>(IcsCalendarStore::maxRulesPerEvent))
            rules.push_back(icalproperty_get_rrule(p));
    }
    if (ruleCount > static_cast<long>(IcsCalendarStore::maxRulesPerEvent) && !tooManyRules)
        tooManyRules.emplace(text(icalcomponent_get_summary(master)).value_or(""), ruleCount);
    std::vector<icaltimetype> extraDates;
    for (auto* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
        const auto value = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(value.time)) extraDates.push_back(zonedTime(value.time, p, calendar));
    }

    // Instances that started before the range may still run into it.
    const time_t reach = dtstart.is_date ? static_cast<time_t>(days + 1) * 86400 : length;
    for (auto rule : rules) {
        const auto written = rule;
        // A counted sub-daily rule of fixed steps ends at a known time: it becomes that end, so
        // that it can jump to the range like an open one instead of stepping through years.
        std::optional<time_t> countedEnd;
        if (const time_t step = fixedStep(rule); rule.count > 0 && step > 0 && !dtstart.is_date) {
            const auto span = static_cast<long double>(rule.count - 1) * static_cast<long double>(step);
            countedEnd = span > static_cast<long double>(std::numeric_limits<time_t>::max() / 2)
                             ? std::numeric_limits<time_t>::max() / 2
                             : firstStart + static_cast<time_t>(span);
            rule.count = 0;
        }
        // One call for the next occurrence may step that often inside libical, where no budget
        // reaches: a rule that could take longer than a whole rule's share is not stepped.
        const std::size_t perStep = innerSteps(rule);
        if (perStep > IcsCalendarStore::maxRecurrenceSteps) {
            if (!costly) costly.emplace(ruleText(written), text(icalcomponent_get_summary(master)).value_or(""));
            continue;
        }
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
        if (iterator == nullptr) continue;  // a rule libical refuses: the first instance stands alone
        // Jump close to the range; libical cannot when the rule counts its occurrences.
        if (rule.count == 0 && from_ - reach > firstStart) {
            auto* zone = const_cast<icaltimezone*>(dtstart.zone != nullptr ? dtstart.zone : local_);
            auto jump = icaltime_from_timet_with_zone(from_ - reach, dtstart.is_date, zone);
            // The fields are the zone's local time, but this libical leaves them marked UTC.
            jump.zone = zone;
            icalrecur_iterator_set_start(iterator, jump);
        }
        for (std::size_t steps = 0;; steps += perStep) {
            if (count >= IcsCalendarStore::maxInstancesPerEvent) {
                capped = true;
                break;
            }
            if (steps >= IcsCalendarStore::maxRecurrenceSteps || !spend(perStep + exclusions)) {
                if (!costly)
                    costly.emplace(ruleText(written), text(icalcomponent_get_summary(master)).value_or(""));
                break;
            }
            icaltimetype t = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(t)) break;
            if (t.zone == nullptr) t.zone = dtstart.zone;
            const time_t at = unixTime(t, local_);
            if (at > to_ || (countedEnd && at > *countedEnd)) break;
            consider(t);
        }
        icalrecur_iterator_free(iterator);
    }
    for (const auto& t : extraDates) {
        if (count >= IcsCalendarStore::maxInstancesPerEvent) {
            capped = true;
            break;
        }
        if (!spend(1 + exclusions)) break;
        consider(t);
    }
}

// The children of `parent` of that kind (ICAL_ANY_COMPONENT for all), taken before any is
// looked into: libical keeps one iterator per component.
std::vector<icalcomponent*> components(icalcomponent* parent, icalcomponent_kind kind) {
    std::vector<icalcomponent*> found;
    for (auto* c = icalcomponent_get_first_component(parent, kind); c != nullptr;
         c = icalcomponent_get_next_component(parent, kind))
        found.push_back(c);
    return found;
}

// Each VEVENT of a parsed file, wherever it sits (a calendar, several, or alone).
template <class F>
void forEachEvent(icalcomponent* root, F&& f) {
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        f(root);
        return;
    }
    for (auto* e : components(root, ICAL_VEVENT_COMPONENT)) f(e);
    for (auto* c : components(root, ICAL_VCALENDAR_COMPONENT)) forEachEvent(c, f);
}

// ---- time zones ---------------------------------------------------------------------------

// libical expands a VTIMEZONE's observances itself, from their DTSTART (often 1601) up to the
// year asked, and keeps every change of offset, with no bound of its own: one RRULE of
// FREQ=SECONDLY is a core busy and memory growing for ever. So each zone a file defines is
// judged before anything asks for an offset in it, by the steps its expansion can take up to the
// last year libical expands (2582): one for each observance without a rule and each RDATE, and
// for each rule, each year it covers, its occurrences or its candidate days (libical tries every
// combination of its BY parts), whichever are more. Real zone data has yearly rules that pick a
// day (a month and a weekday of it), sometimes with an UNTIL, and offsets within a day.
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
    auto parts = components(zone, ICAL_ANY_COMPONENT);
    std::erase_if(parts, [](icalcomponent* part) {
        const auto kind = icalcomponent_isa(part);
        return kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT;
    });
    return parts;
}

// Why libical must not expand this zone, or nothing; its steps are taken from `stepsLeft`, the
// file's budget.
std::optional<std::string> zoneFault(icalcomponent* zone, std::size_t& stepsLeft) {
    std::size_t steps = 0;
    for (auto* part : observances(zone)) {
        auto* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        // libical skips an observance without a start or an offset to go to.
        if (start == nullptr || icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY) == nullptr) continue;
        bool ruled = false;
        for (auto* p = icalcomponent_get_first_property(part, ICAL_ANY_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(part, ICAL_ANY_PROPERTY)) {
            if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY) ++steps;
            if (icalproperty_isa(p) != ICAL_RRULE_PROPERTY) continue;
            ruled = true;
            const auto verdict = ruleSteps(icalproperty_get_rrule(p), icalproperty_get_dtstart(start));
            if (const auto* reason = std::get_if<std::string>(&verdict)) return *reason;
            steps += std::get<std::size_t>(verdict);
        }
        if (!ruled) ++steps;
        // A utc-offset's hours are 00 to 23.
        for (auto* p = icalcomponent_get_first_property(part, ICAL_ANY_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(part, ICAL_ANY_PROPERTY)) {
            std::optional<int> offset;
            if (icalproperty_isa(p) == ICAL_TZOFFSETFROM_PROPERTY) offset = icalproperty_get_tzoffsetfrom(p);
            if (icalproperty_isa(p) == ICAL_TZOFFSETTO_PROPERTY) offset = icalproperty_get_tzoffsetto(p);
            if (offset && std::labs(static_cast<long>(*offset)) >= 86'400)
                return "décalage " + offsetText(*offset) + " hors de ±24 h";
        }
    }
    if (steps > IcsCalendarStore::maxZoneSteps)
        return "son expansion demande " + std::to_string(steps) + " pas, plus que les " +
               std::to_string(IcsCalendarStore::maxZoneSteps) + " d'un fuseau";
    if (steps > stepsLeft)
        return "les fuseaux du fichier demandent plus de " + std::to_string(IcsCalendarStore::maxZoneStepsPerFile) +
               " pas";
    stepsLeft -= steps;
    return std::nullopt;
}

// An unusable zone becomes UTC: one observance of offset zero, which libical expands once.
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

// Each VTIMEZONE the file's events can reach: beside them in their calendars, at the file's top,
// or inside an event (libical looks in the event, then in each parent).
template <class F>
void forEachZone(icalcomponent* root, F&& f) {
    for (auto* z : components(root, ICAL_VTIMEZONE_COMPONENT)) f(z);
    for (auto* e : components(root, ICAL_VEVENT_COMPONENT)) {
        for (auto* z : components(e, ICAL_VTIMEZONE_COMPONENT)) f(z);
    }
    for (auto* c : components(root, ICAL_VCALENDAR_COMPONENT)) forEachZone(c, f);
}

// Judges the file's zones, and makes the unusable ones UTC, before anything expands them.
// libical registers only a zone with a TZID; the others are never reached.
void checkZones(icalcomponent* root, const std::string& name, const Logger& logger) {
    std::size_t stepsLeft = IcsCalendarStore::maxZoneStepsPerFile;
    long unusable = 0;
    std::string first;
    forEachZone(root, [&](icalcomponent* zone) {
        auto* id = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const char* tzid = id != nullptr ? icalproperty_get_tzid(id) : nullptr;
        if (tzid == nullptr) return;
        const auto fault = zoneFault(zone, stepsLeft);
        if (!fault) return;
        if (unusable++ == 0) first = std::string(tzid) + " (" + *fault + ")";
        makeUtc(zone);
    });
    if (unusable > 0) logger.notice(unusableZonesText, name, unusable, first);
}

// The file's components, or none when it is not a calendar we can read. Outside input: only
// regular files, never more than the cap read, whatever the file claims.
std::shared_ptr<icalcomponent> parseFile(const std::filesystem::path& path, const std::string& name,
                                         const Logger& logger) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;  // gone or unreadable since it was listed
    std::string content;
    bool regular = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        regular = true;
        std::array<char, 65536> buffer{};
        while (content.size() <= IcsCalendarStore::maxFileSize) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            content.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!regular) return nullptr;
    if (content.size() > IcsCalendarStore::maxFileSize) {
        logger.notice(tooLargeText, name, static_cast<long>(std::max<std::uintmax_t>(info.st_size, content.size())),
                      static_cast<long>(IcsCalendarStore::maxFileSize));
        return nullptr;
    }

    ComponentPtr root(icalparser_parse_string(content.c_str()));
    const auto kind = root ? icalcomponent_isa(root.get()) : ICAL_NO_COMPONENT;
    const bool usable = kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT ||
                        (kind == ICAL_XROOT_COMPONENT &&
                         icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT) != nullptr);
    if (!usable) {
        logger.notice(unparsableText, name);
        return nullptr;
    }
    checkZones(root.get(), name, logger);
    long unplaced = 0;
    forEachEvent(root.get(), [&](icalcomponent* e) {
        if (icaltime_is_null_time(icalcomponent_get_dtstart(e))) ++unplaced;
    });
    if (unplaced > 0) logger.notice(skippedEventsText, name, unplaced);
    return std::shared_ptr<icalcomponent>(root.release(), ComponentFree());
}

} // namespace

// Parsed files by path, kept while their size and modification time stay the same, each with
// its last expansion. Only the query thread touches it, one query at a time.
struct IcsCalendarStore::Cache {
    struct File {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::shared_ptr<icalcomponent> root;  // none when the file is not usable
        // The instances of this version over `window`, for `user`.
        std::optional<std::pair<time_t, time_t>> window;
        UserIdentity user;
        std::vector<CalendarEvent> expanded;
        bool cappedLogged = false;
        bool costLogged = false;
        bool rulesLogged = false;
    };
    std::map<std::filesystem::path, File> files;
};

// The query thread: one expansion at a time, off the caller's thread. The caller waits for it
// a bounded time; an expansion that takes longer still lands, for the queries after it.
struct IcsCalendarStore::Query {
    std::pair<time_t, time_t> window;
    UserIdentity user;
    std::string zone;  // empty for UTC
};

struct IcsCalendarStore::Answer {
    std::pair<time_t, time_t> window;
    std::vector<CalendarEvent> events;
    std::size_t steps = 0;
};

// The query thread: one expansion at a time, off the caller's thread. The caller waits for it
// a bounded time; an expansion that takes longer still lands, for the queries after it. The
// thread holds this state, so a store that goes away never waits for it.
struct IcsCalendarStore::Worker {
    std::mutex mutex;
    std::condition_variable landed;
    bool running = false;
    bool clearCache = false;
    std::optional<Answer> finished;  // landed and not yet taken
    Cache cache;                     // the query thread's alone
};

IcsCalendarStore::Answer IcsCalendarStore::expand(const std::filesystem::path& folder, std::size_t budget,
                                                  const Logger& logger, Cache& cache, const Query& query) {
    std::size_t stepsLeft = budget;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(
             folder, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        if (asciiLower(path.extension().string()) == ".ics" && it->is_regular_file(error)) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());

    auto* local = query.zone.empty() ? icaltimezone_get_utc_timezone()
                                     : icaltimezone_get_builtin_timezone(query.zone.c_str());
    if (local == nullptr) local = icaltimezone_get_utc_timezone();

    std::map<std::filesystem::path, Cache::File> kept;
    std::vector<CalendarEvent> result;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const auto& path = paths[index];
        const std::string name = path.lexically_relative(folder).string();
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error) continue;
        const auto size = std::filesystem::file_size(path, error);
        if (error) continue;

        auto& file = kept[path];
        if (auto old = cache.files.find(path);
            old != cache.files.end() && old->second.modified == modified && old->second.size == size) {
            file = std::move(old->second);
        } else {
            file.modified = modified;
            file.size = size;
            file.root = parseFile(path, name, logger);
        }
        if (!file.root) continue;

        // The same version over the same window for the same user: its instances are known.
        if (file.window != query.window || file.user.configured != query.user.configured ||
            file.user.environment != query.user.environment) {
            // Each file gets its share of what is left, so one costly file cannot starve the
            // files after it; what a file leaves goes on to the next.
            std::size_t share = stepsLeft / (paths.size() - index);
            const std::size_t before = share;
            Expansion expansion(local, query.window.first, query.window.second, query.user, share);
            auto* root = file.root.get();
            switch (icalcomponent_isa(root)) {
            case ICAL_VCALENDAR_COMPONENT: expansion.addCalendar(root); break;
            case ICAL_VEVENT_COMPONENT: expansion.addCalendar(nullptr, root); break;
            default:
                for (auto* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c != nullptr;
                     c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
                    expansion.addCalendar(c);
            }
            if (expansion.capped && !file.cappedLogged) {
                file.cappedLogged = true;
                logger.notice(expansionCappedText, name, static_cast<long>(maxInstancesPerEvent));
            }
            if (expansion.costly && !file.costLogged) {
                file.costLogged = true;
                logger.notice(stepBudgetText, name, expansion.costly->first, expansion.costly->second,
                               static_cast<long>(std::min(budget, maxRecurrenceSteps)));
            }
            if (expansion.tooManyRules && !file.rulesLogged) {
                file.rulesLogged = true;
                logger.notice(tooManyRulesText, name, expansion.tooManyRules->first, expansion.tooManyRules->second,
                               static_cast<long>(maxRulesPerEvent));
            }
            stepsLeft -= before - share;
            file.window = query.window;
            file.user = query.user;
            file.expanded = std::move(expansion.events);
        }
        result.insert(result.end(), file.expanded.begin(), file.expanded.end());
    }
    cache.files = std::move(kept);

    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return std::pair(a.start, a.end) < std::pair(b.start, b.end);
    });
    return Answer{query.window, std::move(result), budget - stepsLeft};
}

std::optional<std::filesystem::path> IcsCalendarStore::standardFolder(std::string_view bundleIdentifier) {
    // The XDG base-directory rules: a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::filesystem::path(data) / bundleIdentifier / "calendars";
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else {
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / ".local" / "share" / bundleIdentifier / "calendars";
}

std::optional<std::string> IcsCalendarStore::addressFromEnvironment() {
    const char* email = std::getenv("EMAIL");
    if (email == nullptr) return std::nullopt;
    std::string address = normalizedAddress(email);
    // "Ana <ana@example.org>" is common there too.
    if (auto open = address.find('<'); open != std::string::npos) {
        auto close = address.find('>', open);
        address = address.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (address.find('@') == std::string::npos || address.find(' ') != std::string::npos) return std::nullopt;
    return address;
}

IcsCalendarStore::IcsCalendarStore(Options options, Logger logger)
    : options_(std::move(options)), logger_(std::move(logger)),
      worker_(std::make_shared<Worker>()) {
    quietLibical();
    if (options_.environmentAddress) *options_.environmentAddress = normalizedAddress(*options_.environmentAddress);
}

IcsCalendarStore::~IcsCalendarStore() = default;

CalendarAuthorization IcsCalendarStore::authorization() const {
    struct stat info {};
    if (::stat(options_.folder.c_str(), &info) != 0)
        return errno == ENOENT ? CalendarAuthorization::notDetermined : CalendarAuthorization::denied;
    if (!S_ISDIR(info.st_mode) || ::access(options_.folder.c_str(), R_OK | X_OK) != 0)
        return CalendarAuthorization::denied;
    return CalendarAuthorization::fullAccess;
}

Task<bool> IcsCalendarStore::requestFullAccess() {
    // Only an undecided state can be granted; a denial is the user's and stays.
    if (authorization() == CalendarAuthorization::notDetermined) {
        std::error_code error;
        std::filesystem::create_directories(options_.folder.parent_path(), error);
        if (::mkdir(options_.folder.c_str(), 0700) != 0 && errno != EEXIST)
            logger_.error(folderFailedText, std::system_category().message(errno));
    }
    co_return authorization() == CalendarAuthorization::fullAccess;
}

void IcsCalendarStore::reset() {
    // The cache belongs to the query thread: the next expansion starts from nothing.
    std::lock_guard lock(worker_->mutex);
    worker_->clearCache = true;
    worker_->finished.reset();
    last_.reset();
}

std::vector<CalendarEvent> IcsCalendarStore::events(quenlot::Date from, quenlot::Date to) const {
    if (authorization() != CalendarAuthorization::fullAccess || !(from <= to)) return {};

    Query query;
    if (options_.defaults != nullptr) {
        if (auto value = options_.defaults->value(userAddressesKey)) {
            if (auto list = value->stringArray()) {
                for (const auto& a : *list) query.user.configured.insert(normalizedAddress(a));
            } else if (const auto* one = value->string()) {
                query.user.configured.insert(normalizedAddress(*one));
            }
            query.user.configured.erase("");
        }
    }
    query.user.environment = options_.environmentAddress;
    if (auto* zone = localZone(options_.clock); zone != icaltimezone_get_utc_timezone())
        query.zone = options_.clock->calendar().timeZoneID();

    // Whole seconds that cover the asked range, widened to whole hours and at least a day, so
    // that the queries of the next minutes find their instances already expanded.
    const auto fromUnix = static_cast<time_t>(std::floor(from.unixSeconds()));
    const auto toUnix = static_cast<time_t>(std::ceil(to.unixSeconds()));
    const time_t windowStart = fromUnix - ((fromUnix % 3600) + 3600) % 3600;
    time_t windowEnd = std::max(toUnix, windowStart + 86400);
    windowEnd += (3600 - ((windowEnd % 3600) + 3600) % 3600) % 3600;
    query.window = {windowStart, windowEnd};

    const auto worker = worker_;
    bool behind = false;
    {
        std::unique_lock lock(worker->mutex);
        if (worker->running) {
            // The last expansion is still at work: answer from the one before, at once.
            behind = true;
        } else {
            if (worker->finished) last_ = std::make_shared<Answer>(*std::exchange(worker->finished, std::nullopt));
            worker->running = true;
            std::thread([worker, folder = options_.folder, budget = options_.queryStepBudget, logger = logger_,
                         begins = options_.expansionBegins, query] {
                if (begins) begins();
                {
                    std::lock_guard lock(worker->mutex);
                    if (std::exchange(worker->clearCache, false)) worker->cache.files.clear();
                }
                auto answer = expand(folder, budget, logger, worker->cache, query);
                std::lock_guard lock(worker->mutex);
                worker->finished = std::move(answer);
                worker->running = false;
                worker->landed.notify_all();
            }).detach();
            worker->landed.wait_for(lock, std::chrono::duration<double>(options_.queryWait),
                                    [&] { return !worker->running; });
            if (!worker->running && worker->finished) {
                last_ = std::make_shared<Answer>(*std::exchange(worker->finished, std::nullopt));
                lastQuerySteps_ = last_->steps;
            } else {
                behind = true;
            }
        }
    }
    if (behind && !slowLogged_) {
        slowLogged_ = true;
        logger_.notice(slowQueryText, static_cast<long>(std::lround(options_.queryWait * 1000)));
    }
    if (!last_) return {};

    std::vector<CalendarEvent> result;
    for (const auto& e : last_->events) {
        if (e.start <= to && e.end >= from) result.push_back(e);
    }
    return result;
}

} // namespace platform
