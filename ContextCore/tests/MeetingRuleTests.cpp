#include "ContextCore/MeetingRule.h"

#include "ContextCore/Text.h"

#include <gtest/gtest.h>

using namespace quenlot;

namespace {
using Texts = std::vector<std::optional<std::string>>;
constexpr double minute = 60;
} // namespace

TEST(MeetingRule, IsMeeting) {
    struct Case {
        const char* name;
        bool allDay, cancelled, declined;
        int others;
        Texts texts;
        bool expected;
    };
    const Texts videoLink{"https://us02web.zoom.us/j/123", std::nullopt, std::nullopt};
    const Case cases[] = {
        {"cancelled with attendees", false, true, false, 3, {}, false},
        {"all-day with a video link", true, false, false, 0, videoLink, false},
        {"declined", false, false, true, 2, videoLink, false},
        {"one other attendee, no texts", false, false, false, 1, {std::nullopt, std::nullopt, std::nullopt}, true},
        {"alone, no video host", false, false, false, 0, {"https://example.com", "Room 4", "Bring slides"}, false},
        {"alone, host in the URL", false, false, false, 0, videoLink, true},
        {"alone, host in mixed case in the notes", false, false, false, 0,
         {std::nullopt, std::nullopt, "Join at https://Meet.Google.COM/abc-defg-hij"}, true},
        {"alone, host in the location", false, false, false, 0, {std::nullopt, "meet.jit.si/standup", std::nullopt}, true},
        {"a host split across two texts does not count", false, false, false, 0, {"https://meet.", "google.com"}, false},
        {"all texts absent", false, false, false, 0, {std::nullopt, std::nullopt, std::nullopt}, false},
        {"no texts at all", false, false, false, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeetingRule::isMeeting(c.allDay, c.cancelled, c.declined, c.others, c.texts), c.expected);
    }
}

TEST(MeetingRule, HostsAreNineLowerCaseNames) {
    const auto& hosts = MeetingRule::meetingHosts();
    EXPECT_EQ(hosts.size(), 9u);
    for (const auto& host : hosts) EXPECT_EQ(host, text::lowercased(host));
}

TEST(FocusPlan, Window) {
    const Date now(700'000'000);
    struct Case {
        const char* name;
        int minutes;
        std::optional<double> meetingIn;  // seconds from now
        int minimum;
        std::optional<FocusPlan::Window> expected;
    };
    const Case cases[] = {
        {"no meeting", 25, std::nullopt, 10, FocusPlan::Window{now + 1500, false}},
        {"meeting inside the session caps it", 50, 40 * minute, 10, FocusPlan::Window{now + 38 * minute, true}},
        {"too short once capped", 25, 11 * minute, 10, std::nullopt},
        {"short enough for a smaller minimum", 25, 11 * minute, 1, FocusPlan::Window{now + 9 * minute, true}},
        {"exactly the minimum is granted", 25, 12 * minute, 10, FocusPlan::Window{now + 10 * minute, true}},
        {"meeting exactly two minutes after the end", 50, 52 * minute, 10, FocusPlan::Window{now + 50 * minute, false}},
        {"meeting one second earlier", 50, 52 * minute - 1, 10, FocusPlan::Window{now + 50 * minute - 1, true}},
        {"meeting long after", 50, 120 * minute, 10, FocusPlan::Window{now + 50 * minute, false}},
        {"meeting already started", 25, -5 * minute, 1, std::nullopt},
        {"meeting starting now", 25, 0, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Date> meeting;
        if (c.meetingIn) meeting = now + *c.meetingIn;
        EXPECT_EQ(FocusPlan::window(now, c.minutes, meeting, c.minimum), c.expected);
    }
}

TEST(DuringFocus, CapsFiveThresholdsAndKeepsTheRest) {
    EXPECT_EQ(duringFocus(Thresholds::presentation()), Thresholds::presentation());

    auto gentle = Thresholds::forSensitivity(Sensitivity::gentle, 1500);
    auto expected = gentle;
    expected.focusMinDuration = 60;
    expected.distractionDelay = 60;
    expected.absenceDelay = 360;
    expected.snoozeDuration = 300;
    expected.cooldown = 300;
    EXPECT_EQ(duringFocus(gentle), expected);

    // Values at or below a cap keep their value; the others are never touched.
    auto strict = Thresholds::forSensitivity(Sensitivity::strict, 600);
    auto capped = duringFocus(strict);
    EXPECT_EQ(capped.absenceDelay, 360);
    EXPECT_EQ(capped.snoozeDuration, 300);
    EXPECT_EQ(capped.driftDelay, strict.driftDelay);
    EXPECT_EQ(capped.deepFocusDuration, 600);
}
