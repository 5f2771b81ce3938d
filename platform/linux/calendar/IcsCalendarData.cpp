#include "IcsCalendarData.h"

#include "platform/linux/IcsCalendarLimits.h"

#include "ContextCore/Text.h"

#include <algorithm>
#include <functional>
#include <limits>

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

std::optional<std::string> keptText(const char* value, std::size_t maxBytes) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    // Outside input: invalid UTF-8 becomes replacement characters here, once. Only what is kept
    // is read, so a value of megabytes costs its first bytes.
    auto kept = quenlot::text::boundedText(value, std::numeric_limits<std::size_t>::max(), maxBytes);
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
