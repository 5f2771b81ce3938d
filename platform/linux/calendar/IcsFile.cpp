#include "IcsFile.h"

#include "IcsZoneJudge.h"

#include "platform/BoundedFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <unordered_map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ics {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// libical aborts on its own errors unless told otherwise; a bad file must never do that.
void quietLibical() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

bool isAsciiSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

// Whether a logical line (its folds still in) is a property named `name`, as libical's parser
// takes its name: up to the first ':' or ';', without white space at the end, and without regard
// to ASCII case. `unfolded`: its folds ("\n" or "\r\n" and a space or a tab) taken out, and white
// space at its start passed over, which libical would not; else only its first physical line is
// read, as it stands.
bool isNamed(std::string_view line, std::string_view name, bool unfolded) {
    std::size_t at = 0;
    auto next = [&]() -> int {
        while (at < line.size()) {
            const char c = line[at];
            const std::size_t fold = c == '\n' ? 1 : (c == '\r' && at + 1 < line.size() && line[at + 1] == '\n') ? 2 : 0;
            if (fold > 0) {
                if (!unfolded || at + fold >= line.size()) return -1;
                at += fold + 1;
                continue;
            }
            ++at;
            return static_cast<unsigned char>(c);
        }
        return -1;
    };
    int c = next();
    if (unfolded)
        while (isAsciiSpace(c)) c = next();
    for (char letter : name) {
        if (c < 0 || std::toupper(c) != letter) return false;
        c = next();
    }
    while (isAsciiSpace(c)) c = next();
    return c == ':' || c == ';';
}

// The system's zone a TZID names, bare ("Europe/Berlin") or after the prefix libical once gave
// its own ("/freeassociation.sourceforge.net/Tzfile/Europe/Berlin"); none for another name.
// libical looks for a name it does not list as a file under the zone data's folder, and reads
// whatever is there: a TZID of "../../../run/user/1000/a-pipe" would block the reading for ever.
// So only a name of the zone data's own form (letters, digits, "_", "-" and "+" between slashes)
// reaches it.
icaltimezone* systemZone(std::string_view tzid) {
    for (std::string_view prefix : {"/freeassociation.sourceforge.net/Tzfile/", "/freeassociation.sourceforge.net/"}) {
        if (tzid.starts_with(prefix)) {
            tzid.remove_prefix(prefix.size());
            break;
        }
    }
    if (tzid.starts_with("/citadel.org/")) {
        tzid.remove_prefix(std::string_view("/citadel.org/").size());
        const auto slash = tzid.find('/');
        tzid.remove_prefix(slash == std::string_view::npos ? tzid.size() : slash + 1);
    }
    constexpr std::size_t longestName = 128;
    bool fresh = true;  // at the start of a part between slashes
    for (char c : tzid) {
        const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '+';
        if (!(letter || (c == '/' && !fresh))) return nullptr;
        fresh = c == '/';
    }
    if (tzid.empty() || fresh || tzid.size() > longestName) return nullptr;
    return icaltimezone_get_builtin_timezone(std::string(tzid).c_str());
}

// The zones a file defines, by TZID (the first of a name), and the system's zones it names.
class ZoneNames {
public:
    void define(const char* tzid, Zone* zone) { names_.try_emplace(tzid, Named{zone->get(), zone}); }

    std::pair<icaltimezone*, Zone*> find(const char* tzid) {
        auto [it, inserted] = names_.try_emplace(tzid);
        if (inserted) it->second = Named{systemZone(tzid), nullptr};
        return {it->second.zone, it->second.own};
    }

private:
    struct Named {
        icaltimezone* zone = nullptr;
        Zone* own = nullptr;
    };
    std::map<std::string, Named> names_;
};

// A date-time property's value with the zone its TZID names; floating when it names none that
// is known. The zone libical may have set points into the tree, which goes: only UTC is kept.
Time timeOf(const icaltimetype& value, icalproperty* property, ZoneNames& zones) {
    if (icaltime_is_utc(value)) return ics::timeOf(value, icaltimezone_get_utc_timezone(), nullptr);
    if (auto* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        if (const char* tzid = icalparameter_get_tzid(parameter)) {
            const auto [zone, own] = zones.find(tzid);
            return ics::timeOf(value, zone, own);
        }
    }
    return ics::timeOf(value, nullptr, nullptr);
}

// The key of an event's facts, to hold each alike once.
std::string factsKey(const EventFacts& facts) {
    std::string key = facts.identifier;
    auto add = [&](const std::optional<std::string>& text) {
        key += text ? '\1' : '\0';
        key += text.value_or("");
    };
    for (const auto* text : {&facts.title, &facts.url, &facts.location, &facts.notes, &facts.organizer}) add(*text);
    key += facts.isCancelled ? '\1' : '\0';
    for (const auto& a : facts.attendees) add(std::string(a.declined ? "d" : "a") + a.address);
    return key;
}

std::string addressOf(const char* value) {
    return normalizedAddress(keptText(value, maxAddressBytes).value_or(""));
}

// One VEVENT, its properties read in one pass (libical keeps one iterator per component).
StoredEvent event(icalcomponent* component, ZoneNames& zones, std::string& uid, EventFacts& facts) {
    StoredEvent e;
    Recurrence r;
    std::array<bool, static_cast<std::size_t>(ICAL_NO_PROPERTY) + 1> seen{};
    auto first = [&](icalproperty_kind kind) { return !std::exchange(seen[static_cast<std::size_t>(kind)], true); };
    icalproperty* end = nullptr;
    icalproperty* duration = nullptr;
    for (auto* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const auto kind = icalproperty_isa(p);
        if (static_cast<std::size_t>(kind) >= seen.size()) continue;
        switch (kind) {
        case ICAL_UID_PROPERTY:
            if (first(kind)) {
                const char* value = icalproperty_get_uid(p);
                uid = value != nullptr ? value : "";
                facts.identifier = keptText(value, maxIdentifierBytes).value_or("");
            }
            break;
        case ICAL_SUMMARY_PROPERTY:
            if (first(kind)) facts.title = keptText(icalproperty_get_summary(p), maxTitleBytes);
            break;
        case ICAL_STATUS_PROPERTY:
            if (first(kind)) facts.isCancelled = icalproperty_get_status(p) == ICAL_STATUS_CANCELLED;
            break;
        case ICAL_URL_PROPERTY:
            if (first(kind)) facts.url = keptText(icalproperty_get_url(p), maxLinkBytes);
            break;
        case ICAL_LOCATION_PROPERTY:
            if (first(kind)) facts.location = keptText(icalproperty_get_location(p), maxLinkBytes);
            break;
        case ICAL_DESCRIPTION_PROPERTY:
            if (first(kind)) facts.notes = keptText(icalproperty_get_description(p), maxNotesBytes);
            break;
        case ICAL_ORGANIZER_PROPERTY:
            if (first(kind)) facts.organizer = addressOf(icalproperty_get_organizer(p));
            break;
        case ICAL_ATTENDEE_PROPERTY: {
            Attendee a{addressOf(icalproperty_get_attendee(p)), false};
            if (auto* status = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER))
                a.declined = icalparameter_get_partstat(status) == ICAL_PARTSTAT_DECLINED;
            facts.attendees.push_back(std::move(a));
            break;
        }
        case ICAL_DTSTART_PROPERTY:
            if (first(kind)) e.start = timeOf(icalproperty_get_dtstart(p), p, zones);
            break;
        case ICAL_DTEND_PROPERTY:
            if (first(kind)) end = p;
            break;
        case ICAL_DURATION_PROPERTY:
            if (first(kind)) duration = p;
            break;
        case ICAL_RECURRENCEID_PROPERTY:
            if (first(kind)) e.recurrenceId = timeOf(icalproperty_get_recurrenceid(p), p, zones);
            break;
        case ICAL_RRULE_PROPERTY:
            if (++r.ruleCount <= maxRulesPerEvent) {
                const auto rule = icalproperty_get_rrule(p);
                Rule written{ruleText(rule), std::nullopt};
                if (!icaltime_is_null_time(rule.until)) written.until = fieldSeconds(rule.until);
                r.rules.push_back(std::move(written));
            }
            break;
        case ICAL_RDATE_PROPERTY:
            // A PERIOD has no time of its own here: it is not read.
            if (auto t = timeOf(icalproperty_get_rdate(p).time, p, zones); !t.isNull()) r.extraDates.push_back(t);
            break;
        case ICAL_EXDATE_PROPERTY:
            if (auto t = timeOf(icalproperty_get_exdate(p), p, zones); !t.isNull()) r.exclusions.push_back(t);
            break;
        default: break;
        }
    }
    // As libical reads an end: a DTEND, or the start plus a DURATION, and none with both.
    if (end != nullptr && duration == nullptr) {
        e.end = timeOf(icalproperty_get_dtend(end), end, zones);
    } else if (end == nullptr && duration != nullptr && !e.start.isNull() && icalproperty_get_value(duration)) {
        e.end = ics::timeOf(icaltime_add(e.start.value(), icalproperty_get_duration(duration)), e.start.zone,
                            e.start.fileZone);
    }
    if (r.ruleCount > 0 || !r.extraDates.empty() || !r.exclusions.empty()) {
        auto byLocal = [](const Time& a, const Time& b) { return a.local < b.local; };
        std::sort(r.extraDates.begin(), r.extraDates.end(), byLocal);
        std::sort(r.exclusions.begin(), r.exclusions.end(), byLocal);
        e.recurrence = std::make_unique<const Recurrence>(std::move(r));
    }
    return e;
}

} // namespace

std::variant<std::string, Unreadable, TooLarge> readFileBytes(const std::filesystem::path& path) {
    auto read = readBoundedFile(path, maxFileSize);
    if (read.refusal == BoundedRead::Refusal::tooLarge)
        return TooLarge{std::max<std::uintmax_t>(read.stamp.size, std::uintmax_t{maxFileSize} + 1)};
    if (!read) return Unreadable{};  // gone, not a regular file, or unreadable since it was listed
    return std::move(read.bytes);
}

std::size_t nestingDepth(std::string_view content, std::size_t limit) {
    // libical reads a C string, split at '\n'; a line that begins with a space or a tab continues
    // the one before.
    content = content.substr(0, content.find('\0'));
    // An END line longer than this is not taken for one: newer libicals pass over a line of 8 KB.
    constexpr std::size_t longestEnd = 1000;
    std::size_t depth = 0, deepest = 0;
    for (std::size_t at = 0; at < content.size() && deepest <= limit;) {
        std::size_t end = at;
        for (;;) {
            end = content.find('\n', end);
            if (end == std::string_view::npos) {
                end = content.size();
                break;
            }
            if (end + 1 < content.size() && (content[end + 1] == ' ' || content[end + 1] == '\t')) {
                ++end;
                continue;
            }
            break;
        }
        const auto line = content.substr(at, end - at);
        // libical takes a BEGIN line for one whatever the component's name, and ends one at each
        // END; back at the top it starts a new tree. A BEGIN is counted wherever libical might
        // see one, an END only where it surely does, so the depth is never below libical's.
        if (isNamed(line, "BEGIN", true)) deepest = std::max(deepest, ++depth);
        else if (depth > 0 && line.size() <= longestEnd && isNamed(line, "END", false)) --depth;
        at = end + 1;
    }
    return deepest;
}

std::variant<ReadCalendar, TooDeep, Unparsable> readCalendar(const std::string& content, ZoneShelf* shelf) {
    if (nestingDepth(content) > maxNesting) return TooDeep{};
    quietLibical();
    ComponentPtr root(icalparser_parse_string(content.c_str()));
    const auto kind = root ? icalcomponent_isa(root.get()) : ICAL_NO_COMPONENT;
    const bool usable = kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT ||
                        (kind == ICAL_XROOT_COMPONENT &&
                         icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT) != nullptr);
    if (!usable) return Unparsable{};

    // Every VEVENT, wherever it sits (a calendar, several, or alone), and every VTIMEZONE its
    // events can reach: beside them in their calendars, at the file's top, or inside an event.
    // The walk keeps its own list of calendars to look into, so no nesting makes it recurse.
    std::vector<icalcomponent*> events, zoneParts;
    if (kind == ICAL_VEVENT_COMPONENT) {
        events.push_back(root.get());
        for (auto* z : children(root.get(), ICAL_VTIMEZONE_COMPONENT)) zoneParts.push_back(z);
    } else {
        std::vector<icalcomponent*> calendars{root.get()};
        while (!calendars.empty()) {
            auto* calendar = calendars.back();
            calendars.pop_back();
            for (auto* z : children(calendar, ICAL_VTIMEZONE_COMPONENT)) zoneParts.push_back(z);
            for (auto* e : children(calendar, ICAL_VEVENT_COMPONENT)) {
                events.push_back(e);
                for (auto* z : children(e, ICAL_VTIMEZONE_COMPONENT)) zoneParts.push_back(z);
            }
            auto inner = children(calendar, ICAL_VCALENDAR_COMPONENT);
            calendars.insert(calendars.end(), inner.rbegin(), inner.rend());
        }
    }

    auto data = std::make_shared<CalendarData>();
    ReadCalendar result;
    // Each zone is judged, and an unusable one made UTC, before anything expands it. libical
    // registers only a zone with a TZID; the others are never reached.
    ZoneNames names;
    std::size_t zoneStepsLeft = maxZoneStepsPerFile;
    for (auto* part : zoneParts) {
        auto* id = icalcomponent_get_first_property(part, ICAL_TZID_PROPERTY);
        const char* tzid = id != nullptr ? icalproperty_get_tzid(id) : nullptr;
        if (tzid == nullptr) continue;
        auto verdict = judgeZone(part, zoneStepsLeft);
        if (verdict.fault) {
            if (result.unusableZones++ == 0) result.firstUnusableZone = std::string(tzid) + " (" + *verdict.fault + ")";
            makeUtc(part);
            verdict.steps = 1;
        }
        auto* copy = icalcomponent_new_clone(part);
        std::shared_ptr<Zone> zone;
        if (shelf != nullptr) {
            char* text = icalcomponent_as_ical_string_r(copy);
            zone = shelf->zone(text != nullptr ? text : "", copy, verdict.steps);
            icalmemory_free_buffer(text);
        } else {
            zone = std::make_shared<Zone>(copy, verdict.steps);
        }
        names.define(tzid, zone.get());
        data->zones.push_back(std::move(zone));
    }

    // Events that share a UID: the master (no RECURRENCE-ID) and the instances it moves.
    std::map<std::string, std::size_t> byUid;
    std::unordered_map<std::string, std::shared_ptr<const EventFacts>> facts;
    for (auto* component : events) {
        std::string uid;
        EventFacts read;
        auto e = event(component, names, uid, read);
        auto& shared = facts[factsKey(read)];
        if (!shared) shared = std::make_shared<const EventFacts>(std::move(read));
        e.facts = shared;
        if (e.start.isNull()) {
            ++result.unplaced;
            // An override without a start still takes its instance's place.
            if (e.recurrenceId.isNull()) continue;
        }
        std::size_t index = data->groups.size();
        if (!uid.empty()) index = byUid.try_emplace(uid, index).first->second;
        if (index == data->groups.size()) data->groups.emplace_back();
        auto& group = data->groups[index];
        (e.recurrenceId.isNull() ? group.masters : group.overrides).push_back(std::move(e));
    }
    // The moved instances in order of the instance they replace, as the expansion looks them up.
    for (auto& group : data->groups) {
        std::stable_sort(group.overrides.begin(), group.overrides.end(),
                         [](const auto& a, const auto& b) { return a.recurrenceId.local < b.recurrenceId.local; });
        group.masters.shrink_to_fit();
        group.overrides.shrink_to_fit();
    }
    data->groups.shrink_to_fit();
    result.data = std::move(data);
    return result;
}

} // namespace platform::ics
