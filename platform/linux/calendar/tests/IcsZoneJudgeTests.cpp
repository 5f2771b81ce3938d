// The zone judge judges what libical will expand: the steps of each observance up to 2582, and
// no zone whose expansion it cannot know.
#include "IcsZoneJudge.h"

#include "platform/linux/IcsCalendarLimits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::ics {
namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

std::string observance(const std::string& properties, const std::string& kind = "STANDARD") {
    return "BEGIN:" + kind + "\n" + properties + "END:" + kind + "\n";
}

TEST(IcsZoneJudge, CountsTheStepsLibicalTakesAndRefusesWhatItCannotBound) {
    const std::string offsets = "TZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n";
    // The zone: January to December, days 1 to 28, from the year 1.
    std::string everyDay = "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1";
    for (int day = 2; day <= 28; ++day) everyDay += "," + std::to_string(day);
    everyDay += "\n";
    struct Case {
        std::string name;
        std::string observances;
        std::size_t steps;   // when usable
        std::string reason;  // when not
    };
    const std::vector<Case> cases{
        {"yearly rules from 1601, the last Sunday of a month",
         observance("DTSTART:16010101T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
                    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n") +
             observance("DTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                        "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\n",
                        "DAYLIGHT"),
         2 * (1 + 982), ""},
        {"a start and two dates", observance("DTSTART:19400516T000000\n" + offsets + "RDATE:19400516T000000\n"
                                             "RDATE:19770101T000000\n"),
         3, ""},
        {"an observance without an offset to go to, which libical passes over",
         observance("DTSTART:00010101T000000\nTZOFFSETFROM:+0100\n" + everyDay), 0, ""},
        {"every day from the year 1", observance("DTSTART:00010101T000000\n" + offsets + everyDay), 0,
         "son expansion demande 867553 pas, plus que les 20000 d'un fuseau"},
        // libical keeps the last DTSTART it reads: the first one, of 2582, made it look cheap.
        {"the issue's second DTSTART",
         observance("DTSTART:25820101T000000\nDTSTART:00010101T000000\n" + offsets + everyDay), 0,
         "observance à 2 DTSTART"},
        {"two offsets to go to",
         observance("DTSTART:20000101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nTZOFFSETTO:+0200\n"), 0,
         "observance à 2 TZOFFSETTO"},
        {"two offsets to come from",
         observance("DTSTART:20000101T000000\nTZOFFSETFROM:+0100\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"), 0,
         "observance à 2 TZOFFSETFROM"},
        {"a daily rule", observance("DTSTART:20000101T000000\n" + offsets + "RRULE:FREQ=DAILY\n"), 0,
         "règle FREQ=DAILY non annuelle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<icalcomponent, ComponentFree> zone(
            icalcomponent_new_from_string(("BEGIN:VTIMEZONE\nTZID:Z\n" + c.observances + "END:VTIMEZONE\n").c_str()));
        ASSERT_NE(zone, nullptr);
        std::size_t left = maxZoneStepsPerFile;
        const auto verdict = judgeZone(zone.get(), left);
        EXPECT_EQ(verdict.fault.value_or(""), c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(verdict.steps, c.steps);
            EXPECT_EQ(left, maxZoneStepsPerFile - c.steps) << "taken from the file's steps";
        }
    }
}

} // namespace
} // namespace platform::ics
