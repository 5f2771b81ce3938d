// The services around the race: the model's availability, the prepared session of the
// suggester and the day without focus time.
#include "Harness.h"

#include <gtest/gtest.h>

#include <array>

namespace quenlot::testing {
namespace {

using platform::LanguageModelAvailability;

TEST(ModelServiceTests, StatusFollowsTheModelsAvailability) {
    const std::pair<LanguageModelAvailability, ResumeSuggester::Status> cases[]{
        {LanguageModelAvailability::available, ResumeSuggester::Status::available},
        {LanguageModelAvailability::switchedOff, ResumeSuggester::Status::appleIntelligenceOff},
        {LanguageModelAvailability::preparing, ResumeSuggester::Status::preparing},
        {LanguageModelAvailability::unsupported, ResumeSuggester::Status::unsupported},
    };
    Services env;
    for (const auto& [availability, status] : cases) {
        env.model.setAvailability(availability);
        EXPECT_EQ(env.suggester.status(), status);
    }
}

TEST(ModelServiceTests, WithoutAModelEveryServiceAnswersNothingAtOnceAndMakesNoSession) {
    for (const auto availability : {LanguageModelAvailability::switchedOff, LanguageModelAvailability::preparing,
                                    LanguageModelAvailability::unsupported}) {
        Services env;
        env.model.setAvailability(availability);
        env.model.answer(true, 0);
        Outcome<bool> verdict;
        Outcome<std::optional<std::string>> note;
        Outcome<std::optional<std::string>> sentence;
        env.suggester.prepare();
        env.start(env.classifier.isRelated(context("Safari", "Docs"), context("Xcode", "App")), verdict);
        env.start(env.suggester.suggest(context("Pages", "Report"), {"Report"}), note);
        env.start(env.summarizer.recap(oneTaskDay()), sentence);

        EXPECT_EQ(verdict.value, false);
        EXPECT_EQ(note.value, nothing);
        EXPECT_EQ(sentence.value, nothing);
        EXPECT_TRUE(verdict.at && note.at && sentence.at) << "answered without waiting";
        EXPECT_TRUE(env.model.sessions().empty());
        EXPECT_EQ(env.logLines(), std::vector<std::string>{"Modèle on-device indisponible : pas de suggestion"})
            << "only the suggester says so";
        EXPECT_EQ(env.sink->entries().front().level, platform::LogLevel::info);
    }
}

TEST(ModelServiceTests, ADayWithoutFocusTimeAsksNothing) {
    Services env;
    Outcome<std::optional<std::string>> sentence;
    env.start(env.summarizer.recap(DaySummary(0, {{"Report", "Pages", 0}}, 3)), sentence);
    EXPECT_EQ(sentence.value, nothing);
    EXPECT_TRUE(env.model.sessions().empty());
    EXPECT_TRUE(env.logLines().empty());
}

TEST(ModelServiceTests, APreparedSessionIsPrewarmedAndServesOneSuggestion) {
    Services env;
    env.suggester.prepare();
    ASSERT_TRUE(env.suggester.preparedSession());
    for (const char* note : {"First", "Second", "Third"}) env.model.answer(note, 0.2);

    std::array<Outcome<std::optional<std::string>>, 3> notes;
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), notes[0]);
    EXPECT_FALSE(env.suggester.preparedSession()) << "taken before the request starts";
    env.suggester.prepare();  // while the first runs: kept for the next call
    env.scheduler.advance(1);
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), notes[1]);
    env.scheduler.advance(1);
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), notes[2]);
    env.scheduler.advance(1);

    const auto& sessions = env.model.sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0]->prewarms, 1);
    EXPECT_EQ(sessions[1]->prewarms, 1) << "prepared during the first suggestion";
    EXPECT_EQ(sessions[2]->prewarms, 0) << "nothing prepared: a new session";
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(sessions[i]->requests.size(), 1u);
        EXPECT_EQ(notes[i].value, std::optional<std::optional<std::string>>(std::array{"First", "Second", "Third"}[i]));
    }
}

TEST(ModelServiceTests, PreparingAgainDropsTheEarlierSessionUnused) {
    Services env;
    env.suggester.prepare();
    env.suggester.prepare();
    env.model.answer("Note", 0.5);
    Outcome<std::optional<std::string>> note;
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), note);
    env.scheduler.advance(1);
    const auto& sessions = env.model.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_TRUE(sessions[0]->requests.empty());
    EXPECT_EQ(sessions[1]->requests.size(), 1u);
    EXPECT_EQ(note.value, std::optional<std::optional<std::string>>("Note"));
}

TEST(ModelServiceTests, APreparedSessionOutlivesAnUnavailableModelButNotAFailure) {
    Services env;
    env.suggester.prepare();
    env.model.setAvailability(LanguageModelAvailability::preparing);
    env.suggester.prepare();  // does nothing now
    Outcome<std::optional<std::string>> note;
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), note);
    EXPECT_TRUE(note.at);
    EXPECT_TRUE(env.suggester.preparedSession()) << "kept for later";
    EXPECT_EQ(env.model.sessions().size(), 1u);

    env.model.setAvailability(LanguageModelAvailability::available);
    env.model.fail("le modèle a échoué", 0.1);
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), note);
    env.scheduler.advance(1);
    EXPECT_EQ(env.model.sessions().front()->requests.size(), 1u) << "the prepared session served the call";
    EXPECT_FALSE(env.suggester.preparedSession()) << "and is not kept after failing";
    EXPECT_EQ(env.logLines(), (std::vector<std::string>{"Modèle on-device indisponible : pas de suggestion",
                                                        "Suggestion impossible : le modèle a échoué"}));
}

TEST(ModelServiceTests, ClassifierCallsRunAtOnceEachWithItsOwnSession) {
    Services env;
    env.model.answer(false, 2);
    env.model.answer(true, 1);
    Outcome<bool> first;
    Outcome<bool> second;
    env.start(env.classifier.isRelated(context("Safari", "News"), context("Xcode", "App")), first);
    env.start(env.classifier.isRelated(context("Safari", "Docs"), context("Xcode", "App")), second);
    env.scheduler.advance(3);
    EXPECT_EQ(env.model.sessions().size(), 2u);
    EXPECT_EQ(first.value, false);
    EXPECT_EQ(second.value, true);
    EXPECT_DOUBLE_EQ(*second.at, 1);
    EXPECT_DOUBLE_EQ(*first.at, 2);
}

} // namespace
} // namespace quenlot::testing
