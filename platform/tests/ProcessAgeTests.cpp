// A process's age counts from its start, before main(): what the kernel says of its start, read
// however its name is written.
#include "platform/ProcessAge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

// Taken while the program is loaded, before main().
const auto loaded = std::chrono::steady_clock::now();

TEST(ProcessAgeTests, TheStartIsReadFromTheStatLineWhateverTheNameHolds) {
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";
    const std::pair<std::string, std::optional<unsigned long long>> cases[] = {
        {"4242 (quenlot)" + fields + "987654 1 2 3", 987654},
        {"4242 (a) b (c) 1 2)" + fields + "77 1 2", 77},
        {"4242 (two  spaces)" + fields + "5", 5},
        {"4242 (quenlot)" + fields, std::nullopt},
        {"4242 (quenlot)" + fields + "-5 1", std::nullopt},
        {"4242 (quenlot)" + fields + "12x 1", std::nullopt},
        {"4242 quenlot" + fields + "5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, ticks] : cases) {
        EXPECT_EQ(platform::startTicks(line), ticks) << line;
    }
}

TEST(ProcessAgeTests, ThisProcessIsOlderThanItsMain) {
    const auto sinceLoaded = std::chrono::steady_clock::now() - loaded;
    const auto age = platform::processAge();
    ASSERT_TRUE(age.has_value());
    // Its start is read in whole clock ticks (a hundredth of a second), rounded down.
    EXPECT_GE(*age, sinceLoaded);
    EXPECT_LT(*age, sinceLoaded + std::chrono::minutes(1));
}

} // namespace
