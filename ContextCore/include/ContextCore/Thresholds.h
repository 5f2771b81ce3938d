#pragma once

#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"

#include <array>
#include <optional>
#include <string_view>

namespace quenlot {

// How readily the system nudges.
enum class Sensitivity { gentle, balanced, strict };

inline constexpr std::array<Sensitivity, 3> allSensitivities{Sensitivity::gentle, Sensitivity::balanced,
                                                             Sensitivity::strict};
std::string_view rawValue(Sensitivity s);
// Exact, case-sensitive.
std::optional<Sensitivity> sensitivityFromRawValue(std::string_view raw);

// Every duration the engine and the schedules compare with, in seconds. Which are active
// time and which wall-clock time is fixed by their users.
struct Thresholds {
    Duration graceInterval = 0;
    Duration focusMinDuration = 0;
    Duration driftDelay = 0;
    Duration distractionDelay = 0;
    Duration absenceDelay = 0;
    Duration deepFocusDuration = 0;
    Duration leavePromptDelay = 0;
    Duration returnMinAway = 0;
    Duration snoozeDuration = 0;
    Duration cooldown = 0;
    Duration idleThreshold = 0;
    Duration meetingPromptEarliest = 0;
    Duration meetingPromptLatest = 0;
    Duration afterMeetingDelay = 0;
    Duration roundTripLimit = 0;

    // The balanced preset with a deep-focus duration of 900 s.
    static const Thresholds& standard();
    // Very short delays, for showing the product.
    static const Thresholds& presentation();
    static Thresholds forSensitivity(Sensitivity sensitivity, Duration deepFocusDuration);

    // The caps of the first day after the first launch.
    Thresholds firstDay() const;

    friend bool operator==(const Thresholds&, const Thresholds&) = default;
};

void to_json(Json& j, const Thresholds& t);
void from_json(const Json& j, Thresholds& t);
void to_json(Json& j, Sensitivity s);
void from_json(const Json& j, Sensitivity& s);

} // namespace quenlot
