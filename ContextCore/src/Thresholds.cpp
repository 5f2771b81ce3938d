#include "ContextCore/Thresholds.h"

#include "ContextCore/Json.h"

#include <algorithm>
#include <string>

namespace quenlot {

std::string_view rawValue(Sensitivity s) {
    switch (s) {
    case Sensitivity::gentle: return "gentle";
    case Sensitivity::balanced: return "balanced";
    case Sensitivity::strict: return "strict";
    }
    return "balanced";
}

std::optional<Sensitivity> sensitivityFromRawValue(std::string_view raw) {
    for (auto s : allSensitivities)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

const Thresholds& Thresholds::standard() {
    static const Thresholds value{
        .graceInterval = 10,
        .focusMinDuration = 180,
        .driftDelay = 240,
        .distractionDelay = 120,
        .absenceDelay = 600,
        .deepFocusDuration = 900,
        .leavePromptDelay = 30,
        .returnMinAway = 1200,
        .snoozeDuration = 600,
        .cooldown = 600,
        .idleThreshold = 120,
        .meetingPromptEarliest = 150,
        .meetingPromptLatest = 45,
        .afterMeetingDelay = 60,
        .roundTripLimit = 300,
    };
    return value;
}

const Thresholds& Thresholds::presentation() {
    static const Thresholds value{
        .graceInterval = 2,
        .focusMinDuration = 8,
        .driftDelay = 12,
        .distractionDelay = 6,
        .absenceDelay = 15,
        .deepFocusDuration = 30,
        .leavePromptDelay = 5,
        .returnMinAway = 20,
        .snoozeDuration = 30,
        .cooldown = 30,
        .idleThreshold = 60,
        .meetingPromptEarliest = 40,
        .meetingPromptLatest = 10,
        .afterMeetingDelay = 10,
        .roundTripLimit = 20,
    };
    return value;
}

Thresholds Thresholds::forSensitivity(Sensitivity sensitivity, Duration deepFocusDuration) {
    Thresholds t = standard();
    t.deepFocusDuration = deepFocusDuration;
    switch (sensitivity) {
    case Sensitivity::gentle:
        t.focusMinDuration = 300;
        t.driftDelay = 480;
        t.distractionDelay = 240;
        t.absenceDelay = 900;
        t.snoozeDuration = 1200;
        t.cooldown = 1200;
        break;
    case Sensitivity::balanced:
        break;
    case Sensitivity::strict:
        t.focusMinDuration = 120;
        t.driftDelay = 150;
        t.distractionDelay = 60;
        t.absenceDelay = 360;
        t.snoozeDuration = 300;
        t.cooldown = 300;
        break;
    }
    return t;
}

Thresholds Thresholds::firstDay() const {
    Thresholds t = *this;
    t.focusMinDuration = std::min(t.focusMinDuration, 90.0);
    t.deepFocusDuration = std::min(t.deepFocusDuration, 300.0);
    t.returnMinAway = std::min(t.returnMinAway, 300.0);
    return t;
}

namespace {
// One table of (key, member) so encoding and decoding cannot drift apart.
constexpr std::array<std::pair<const char*, Duration Thresholds::*>, 15> fields{{
    {"graceInterval", &Thresholds::graceInterval},
    {"focusMinDuration", &Thresholds::focusMinDuration},
    {"driftDelay", &Thresholds::driftDelay},
    {"distractionDelay", &Thresholds::distractionDelay},
    {"absenceDelay", &Thresholds::absenceDelay},
    {"deepFocusDuration", &Thresholds::deepFocusDuration},
    {"leavePromptDelay", &Thresholds::leavePromptDelay},
    {"returnMinAway", &Thresholds::returnMinAway},
    {"snoozeDuration", &Thresholds::snoozeDuration},
    {"cooldown", &Thresholds::cooldown},
    {"idleThreshold", &Thresholds::idleThreshold},
    {"meetingPromptEarliest", &Thresholds::meetingPromptEarliest},
    {"meetingPromptLatest", &Thresholds::meetingPromptLatest},
    {"afterMeetingDelay", &Thresholds::afterMeetingDelay},
    {"roundTripLimit", &Thresholds::roundTripLimit},
}};
} // namespace

void to_json(Json& j, const Thresholds& t) {
    j = Json::object();
    for (const auto& [key, member] : fields) j[key] = t.*member;
}

void from_json(const Json& j, Thresholds& t) {
    for (const auto& [key, member] : fields) t.*member = json::required<double>(j, key);
}

void to_json(Json& j, Sensitivity s) { j = std::string(rawValue(s)); }

void from_json(const Json& j, Sensitivity& s) {
    auto parsed = sensitivityFromRawValue(json::readString(j));
    if (!parsed) throw DecodeError("not a sensitivity");
    s = *parsed;
}

} // namespace quenlot
