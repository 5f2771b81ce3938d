#include "update/Version.h"

#include <gtest/gtest.h>

namespace quenlot::update {
namespace {

struct Ordered {
    const char* lower;
    const char* higher;
};

TEST(Version, OrdersReleasesNumericallyAndPreReleasesBelowTheirRelease) {
    const Ordered cases[] = {
        {"1.9", "1.10"},          // numbers, not characters
        {"1.2", "1.2.1"},         // a missing part is 0
        {"0.9.9", "1"},
        {"1.2.0-beta", "1.2"},    // a pre-release sorts below its release...
        {"1.1.9", "1.2-alpha"},   // ...and above the one before
        {"1.2b3", "1.2"},         // a suffix without a hyphen
        {"1.2-alpha", "1.2-beta"},
        {"1.2-beta.2", "1.2-beta.10"},
        {"1.2-beta", "1.2-beta.1"},
        {"1.2-1", "1.2-rc"},      // numbers below words
        {"18446744073709551614", "18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
        const auto lower = Version::parse(c.lower);
        const auto higher = Version::parse(c.higher);
        ASSERT_TRUE(lower && higher);
        EXPECT_LT(*lower, *higher);
        EXPECT_GT(*higher, *lower);
    }
    EXPECT_EQ(*Version::parse("1.2"), *Version::parse("1.2.0.0"));
    EXPECT_EQ(*Version::parse("1.2-rc.1"), *Version::parse("1.2.0-rc.1"));
}

TEST(Version, RefusesWhatIsNotAVersion) {
    for (const char* text : {"", "v1.2", "1..2", ".1", "1.", "1.2-", "1.2-beta..1", "1.2 ", " 1.2", "-1",
                             "1.2+build", "1.2-be ta", "1.2\n", "18446744073709551616", "1.2-rc/1"}) {
        EXPECT_FALSE(Version::parse(text)) << '"' << text << '"';
    }
}

} // namespace
} // namespace quenlot::update
