#include "IcsCalendarData.h"

#include "platform/linux/IcsCalendarLimits.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace platform::ics {

std::string normalizedAddress(std::string_view address) {
    while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
    while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
    std::string lower(address);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    if (lower.starts_with("mailto:")) lower.erase(0, 7);
    return lower;
}

namespace {

// The length of the well-formed UTF-8 sequence at `p` (Unicode's table 3-7), or, negated, of the
// ill-formed part there that one replacement character stands for. A NUL ends the text: it is
// no continuation byte, so nothing past it is read.
int sequenceAt(const unsigned char* p) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // up to U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (p[i] < low || p[i] > high) return -i;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

std::optional<std::string> keptText(const char* value, std::size_t maxBytes) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    // Outside input: invalid UTF-8 becomes replacement characters here, once, and the text ends
    // at a character's end within `maxBytes`. Only what is kept is read, so a value of megabytes
    // costs its first bytes.
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string kept;
    for (const auto* p = reinterpret_cast<const unsigned char*>(value); *p != 0;) {
        const int length = sequenceAt(p);
        const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : replacement.size();
        if (kept.size() + size > maxBytes) break;
        if (length > 0) kept.append(reinterpret_cast<const char*>(p), size);
        else kept.append(replacement);
        p += length > 0 ? length : -length;
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

Zone::Zone(icalcomponent* vtimezone, std::size_t steps)
    : written_(vtimezone), zone_(icaltimezone_new()), steps_(steps) {
    icaltimezone_set_component(zone_, icalcomponent_new_clone(written_));
}

Zone::~Zone() {
    icaltimezone_free(zone_, 1);
    icalcomponent_free(written_);
}

void Zone::release() {
    // Setting the component anew drops the changes libical expanded; the zone stays where the
    // times that name it point.
    icaltimezone_set_component(zone_, icalcomponent_new_clone(written_));
    paidIn = 0;
}

std::shared_ptr<Zone> ZoneShelf::zone(const std::string& text, icalcomponent* vtimezone, std::size_t steps) {
    if (auto found = zones_.find(text); found != zones_.end()) {
        if (auto shared = found->second.lock()) {
            icalcomponent_free(vtimezone);
            return shared;
        }
    }
    auto made = std::make_shared<Zone>(vtimezone, steps);
    zones_[text] = made;
    return made;
}

std::vector<std::shared_ptr<Zone>> ZoneShelf::zones() {
    std::vector<std::shared_ptr<Zone>> alive;
    for (auto it = zones_.begin(); it != zones_.end();) {
        if (auto shared = it->second.lock()) {
            alive.push_back(std::move(shared));
            ++it;
        } else {
            it = zones_.erase(it);
        }
    }
    return alive;
}

icaltimetype Time::value() const {
    if (!present) return icaltime_null_time();
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(local), isDate ? 1 : 0,
                                                   icaltimezone_get_utc_timezone());
    t.zone = zone;
    return t;
}

Time timeOf(const icaltimetype& value, const icaltimezone* zone, Zone* fileZone) {
    if (icaltime_is_null_time(value)) return {};
    return {fieldSeconds(value), zone, fileZone, value.is_date != 0, true};
}

std::int64_t fieldSeconds(const icaltimetype& t) {
    // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil), in 64
    // bits: the fields may hold any int.
    std::int64_t y = t.year;
    const std::int64_t m = t.month;
    const std::int64_t d = t.day;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    const std::int64_t seconds = t.is_date ? 0 : std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
    return days * 86400 + seconds;
}

CalendarEvent resolvedFacts(const EventFacts& facts, const UserIdentity& user) {
    CalendarEvent e;
    e.identifier = facts.identifier;
    e.title = facts.title;
    e.url = facts.url;
    e.location = facts.location;
    e.notes = facts.notes;
    e.isCancelled = facts.isCancelled;

    // Who "I" am in this event: configured addresses, else the organizer's own attendee entry,
    // else the address from the environment.
    std::function<bool(const std::string&)> isMe = [](const std::string&) { return false; };
    if (!user.configured.empty()) {
        isMe = [&](const std::string& address) { return user.configured.contains(address); };
    } else {
        const auto& organizer = facts.organizer;
        const bool organizerAttends =
            organizer && !organizer->empty() && std::any_of(facts.attendees.begin(), facts.attendees.end(),
                                                            [&](const auto& a) { return a.address == *organizer; });
        if (organizerAttends) isMe = [&](const std::string& address) { return address == *organizer; };
        else if (user.environment) isMe = [&](const std::string& address) { return address == *user.environment; };
    }
    // At most maxAttendees, the user's first entry among them wherever it stands.
    bool meKept = false;
    for (const auto& a : facts.attendees) {
        const bool me = !a.address.empty() && isMe(a.address);
        if (e.attendees.size() >= maxAttendees) {
            if (!me || meKept) continue;
            e.attendees.back() = {.isCurrentUser = true, .declined = a.declined};
            break;
        }
        e.attendees.push_back({.isCurrentUser = me, .declined = a.declined});
        meKept = meKept || me;
    }
    return e;
}

} // namespace platform::ics
