#include "sensing/CalendarMonitor.h"

#include "ContextCore/MeetingRule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quenlot {

CalendarMonitor::CalendarMonitor(platform::CalendarStore& store, QObject* parent)
    : QObject(parent), store_(store), status_(store.authorization()) {}

platform::Task<> CalendarMonitor::requestAccess() {
    // A refusal carries no error worth acting on: the state says it all.
    const bool granted = co_await store_.requestFullAccess();
    if (const auto now = store_.authorization(); now != status_) {
        status_ = now;
        emit statusChanged();
    }
    if (granted) store_.reset();
}

void CalendarMonitor::refreshStatus() {
    if (const auto now = store_.authorization(); now != status_) {
        status_ = now;
        emit statusChanged();
    }
}

void CalendarMonitor::reloadCalendars() { store_.reset(); }

std::vector<CalendarMonitor::Meeting> CalendarMonitor::meetings(Date from, Date to) const {
    if (status_ != platform::CalendarAuthorization::fullAccess) return {};
    std::vector<Meeting> result;
    for (const auto& event : store_.events(from, to)) {
        if (auto m = meeting(event, from, to)) result.push_back(std::move(*m));
    }
    return result;
}

std::optional<CalendarMonitor::Meeting> CalendarMonitor::meeting(const platform::CalendarEvent& event, Date from,
                                                                 Date to) const {
    // The store also returns events that began earlier and still run: only starts count.
    if (event.start < from || event.start > to) return std::nullopt;

    const auto others = std::count_if(event.attendees.begin(), event.attendees.end(),
                                      [](const auto& a) { return !a.isCurrentUser; });
    const auto self = std::find_if(event.attendees.begin(), event.attendees.end(),
                                   [](const auto& a) { return a.isCurrentUser; });
    const bool declined = self != event.attendees.end() && self->declined;

    if (!MeetingRule::isMeeting(event.isAllDay, event.isCancelled, declined, static_cast<int>(others),
                                {event.url, event.location, event.notes}))
        return std::nullopt;

    return Meeting{event.identifier + "@" + secondsText(event.start.unixSeconds()), event.title.value_or(""),
                   event.start, event.end};
}

std::string CalendarMonitor::secondsText(double seconds) {
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(seconds);
    const bool exponent = std::isfinite(seconds) && magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4);
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (!exponent && std::isfinite(seconds) && text.find('.') == std::string::npos) text += ".0";
    return text;
}

} // namespace quenlot

#include "moc_CalendarMonitor.cpp"
