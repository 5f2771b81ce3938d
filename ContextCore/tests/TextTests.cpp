// Bounding text from outside: characters, bytes and runs of combining marks.
#include "ContextCore/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlot::text {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(BoundedText, KeepsWholeCharactersWithinTheCharacterByteAndMarkLimits) {
    const std::string acute = "\u0301";
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes, one character
    const std::string flag = "\U0001F1EB\U0001F1F7";                            // 8 bytes, one character
    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
        std::size_t bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"short text stays whole", "buy milk", 140, 4096, "buy milk"},
        {"cut at the character limit", repeated("e" + acute, 200), 140, 4096, repeated("e" + acute, 140)},
        {"flags are never split", repeated(flag, 200), 140, 4096, repeated(flag, 140)},
        {"a character that does not fit in the bytes left is left out", "ab" + family + "cd", 140, 19, "ab"},
        {"a character that fits exactly is kept", "ab" + family + "cd", 140, 20, "ab" + family},
        // One letter with a million marks is one character of 2 MB: its run is cut instead.
        {"a run of marks is cut to thirty", "a" + repeated(acute, 1'000'000) + "b", 140, 4096,
         "a" + repeated(acute, 30) + "b"},
        {"joiners count in a run", "x" + repeated("\u200D", 100), 140, 4096, "x" + repeated("\u200D", 30)},
        {"one character larger than the byte limit leaves nothing", repeated("\U0001F468\u200D", 5000), 140, 4096, ""},
        {"ill-formed bytes become replacement characters", std::string("a\xff" "b"), 140, 4096, "a\uFFFDb"},
        {"nothing", "", 140, 4096, ""},
    };
    for (const auto& c : cases) {
        const auto bounded = boundedText(c.text, c.characters, c.bytes);
        EXPECT_EQ(bounded, c.expected) << c.name;
        EXPECT_LE(bounded.size(), c.bytes) << c.name;
    }
}

} // namespace
} // namespace quenlot::text
