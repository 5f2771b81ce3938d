#include "platform/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The compile-time check refuses a format whose placeholders do not fit its arguments.
static_assert(logFormatMatches<std::string, std::string>("%{public}s: %{private}s"));
static_assert(logFormatMatches<long, long, long>("%ld placée(s), %ld rouverte(s), %ld échec(s)"));
static_assert(logFormatMatches<bool>("présentation : %{bool}d"));
static_assert(logFormatMatches<>("100%% sûr"));
static_assert(!logFormatMatches<int>("%{public}s"));
static_assert(!logFormatMatches<std::string>("%d"));
static_assert(!logFormatMatches<int>("%{bool}d"));
static_assert(!logFormatMatches<std::string, std::string>("%s"));
static_assert(!logFormatMatches<>("%s"));
static_assert(!logFormatMatches<std::string>("%{publc}s"));

struct FormatCase {
    std::string name;
    std::string format;
    std::vector<LogArgument> arguments;
    std::string redacted;  // without the opt-in
    std::string revealed;  // with QUENLOT_LOG_PRIVATE=1
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class FormatterMarks : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatterMarks, RedactUnlessOptedIn) {
    const auto& c = GetParam();
    EXPECT_EQ(formatLogMessage(c.format, c.arguments, false), c.redacted);
    EXPECT_EQ(formatLogMessage(c.format, c.arguments, true), c.revealed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatterMarks,
    testing::Values(
        FormatCase{"PublicAndPrivate", "%{public}s: %{private}s", {std::string("Editor"), std::string("Plan secret")},
                   "Editor: <private>", "Editor: Plan secret"},
        FormatCase{"PlainDynamicTextIsPrivate", "Sauvegarde impossible : %s", {std::string("disque plein")},
                   "Sauvegarde impossible : <private>", "Sauvegarde impossible : disque plein"},
        FormatCase{"PlainStaticTextIsPublic", "Accessibilité : %s", {StaticText("accordée")},
                   "Accessibilité : accordée", "Accessibilité : accordée"},
        FormatCase{"PrivateMarkRedactsStaticText", "Non restauré : %{private}s", {StaticText("∅")},
                   "Non restauré : <private>", "Non restauré : ∅"},
        FormatCase{"Boolean", "tâche déclarée %{bool}d", {true}, "tâche déclarée true", "tâche déclarée true"},
        FormatCase{"IntegersArePublic",
                   "%ld placée(s), %ld rouverte(s), %d",
                   {std::int64_t{3}, std::int64_t{-1}, std::uint64_t{UINT64_MAX}},
                   "3 placée(s), -1 rouverte(s), 18446744073709551615",
                   "3 placée(s), -1 rouverte(s), 18446744073709551615"},
        FormatCase{"PercentAndUnknownSequencesStay", "100%% %q", {}, "100% %q", "100% %q"},
        FormatCase{"MissingArgument", "%s et %s", {StaticText("un")}, "un et <?>", "un et <?>"},
        FormatCase{"TextUnderNumberStaysPrivate", "pid %d", {std::string("secret")}, "pid <private>", "pid secret"}),
    [](const auto& info) { return info.param.name; });

// A value whose text form counts how often it is made.
struct Costly {
    int* conversions;
};
std::string toLogText(const Costly& c) {
    ++*c.conversions;
    return "costly";
}

struct LoggerFixture : testing::Test {
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
    Logger make(LogLevel threshold, bool showsPrivate = false) {
        return Logger("com.example.app", "Engine", LogConfiguration{threshold, showsPrivate, sink});
    }
};

TEST_F(LoggerFixture, LevelBelowThresholdFormatsNothing) {
    int conversions = 0;
    auto logger = make(LogLevel::info);
    logger.debug("Décision : %{private}s", Costly{&conversions});
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(sink->entries().empty());

    logger.info("Décision : %{private}s", Costly{&conversions});
    EXPECT_EQ(conversions, 1);
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_FALSE(logger.isEnabled(LogLevel::debug));
    EXPECT_TRUE(logger.isEnabled(LogLevel::fault));
}

TEST_F(LoggerFixture, RecordCarriesSubsystemCategoryAndLevelAndHidesTitles) {
    const std::string title = "Lettre de démission.docx";
    make(LogLevel::debug).notice("%{public}s: %{private}s", "Writer", title);
    make(LogLevel::debug, true).error("%{public}s: %{private}s", "Writer", title);

    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subsystem, "com.example.app");
    EXPECT_EQ(entries[0].category, "Engine");
    EXPECT_EQ(entries[0].level, LogLevel::notice);
    EXPECT_EQ(entries[0].message, "Writer: <private>");
    EXPECT_EQ(entries[1].level, LogLevel::error);
    EXPECT_EQ(entries[1].message, "Writer: " + title);
}

TEST(LogLevels, NamesAndStandardErrorLine) {
    EXPECT_EQ(name(LogLevel::notice), "default");
    EXPECT_EQ(logLevelFromName("default"), LogLevel::notice);
    EXPECT_EQ(logLevelFromName("Debug"), std::nullopt);
    // A value with a line break cannot pose as a second log line.
    EXPECT_EQ(standardErrorLine({LogLevel::fault, "com.example.app", "Persistence", "a\nb\x01"}),
              "com.example.app [Persistence] fault: a\\nb\\x01\n");
}

} // namespace
