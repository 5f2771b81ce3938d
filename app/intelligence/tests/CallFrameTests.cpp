// The call frame as the services use it: the race against the time-out, the failure line,
// the clean-up of text answers and the reply language, on virtual time.
#include "Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlot::testing {
namespace {

using platform::fake::FakeLanguageModel;
using Script = FakeLanguageModel::Script;

enum class Service { classifier, suggester, summarizer };

struct RaceCase {
    const char* name;
    Service service;
    Script script;
    std::optional<std::string> text;  // what the suggester or the summarizer gives
    bool related = false;             // what the classifier gives
    double endsAt = 0;
    std::optional<std::string> logLine;
    bool aborted = false;  // the request was stopped by the race
};

Script answer(platform::GeneratedValue value, double after) { return {Script::Kind::answer, std::move(value), {}, after}; }
Script failure(double after) { return {Script::Kind::fail, false, "le modèle a échoué", after}; }
Script hang() { return {}; }

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(CallFrameTests, TheFirstOutcomeWinsAndAnswersAreCleanedUp) {
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // one character, five code points
    const std::vector<RaceCase> cases{
        {"an answer after 1 s is kept", Service::suggester, answer("Intro drafted, figures left", 1),
         "Intro drafted, figures left", false, 1, std::nullopt, false},
        {"an answer after 4 s is nothing at 3 s", Service::suggester, answer("Too late", 4), std::nullopt, false, 3,
         std::nullopt, true},
        {"a model that never answers is nothing at 3 s", Service::summarizer, hang(), std::nullopt, false, 3,
         std::nullopt, true},
        {"a failure at 0.5 s is nothing at 0.5 s", Service::suggester, failure(0.5), std::nullopt, false, 0.5,
         "Suggestion impossible : le modèle a échoué", false},
        {"the summarizer's failure line", Service::summarizer, failure(0.5), std::nullopt, false, 0.5,
         "Bilan du jour impossible : le modèle a échoué", false},
        {"a verdict after 1 s is kept", Service::classifier, answer(true, 1), std::nullopt, true, 1, std::nullopt, false},
        {"a no after 1 s is no", Service::classifier, answer(false, 1), std::nullopt, false, 1, std::nullopt, false},
        {"a yes after 3.5 s is no at 3 s", Service::classifier, answer(true, 3.5), std::nullopt, false, 3,
         std::nullopt, true},
        {"the classifier's failure is no", Service::classifier, failure(0.5), std::nullopt, false, 0.5,
         "Lien à la tâche impossible à juger : le modèle a échoué", false},
        {"only quotes, guillemets, spaces and line feeds is nothing", Service::suggester,
         answer("\u00AB \"\u201C\n\u201D\" \u00BB\n", 1), std::nullopt, false, 1, std::nullopt, false},
        {"typographic quotes and a line feed are trimmed", Service::summarizer,
         answer("\u201CYou spent an hour on Report.\u201D\n", 1), "You spent an hour on Report.", false, 1, std::nullopt, false},
        {"guillemets are trimmed, inner quotes kept", Service::summarizer,
         answer("\u00AB Une \"bonne\" journée \u00BB", 1), "Une \"bonne\" journée", false, 1, std::nullopt, false},
        {"a leading tab is kept and stops the trim", Service::suggester, answer("\t\"Note\"", 1), "\t\"Note", false, 1, std::nullopt, false},
        {"150 characters from the summarizer are cut to 140", Service::summarizer, answer(repeated("a", 150), 1),
         repeated("a", 140), false, 1, std::nullopt, false},
        {"150 characters from the suggester are cut to 100", Service::suggester, answer(repeated("b", 150), 1),
         repeated("b", 100), false, 1, std::nullopt, false},
        {"a character of several code points counts once", Service::suggester,
         answer(repeated("é", 98) + "e\u0301" + family + "xyz", 1), repeated("é", 98) + "e\u0301" + family, false, 1, std::nullopt, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Services env;
        switch (c.script.kind) {
        case Script::Kind::answer: env.model.answer(c.script.value, c.script.after); break;
        case Script::Kind::fail: env.model.fail(c.script.description, c.script.after); break;
        case Script::Kind::hang: env.model.hang(); break;
        }

        Outcome<bool> verdict;
        Outcome<std::optional<std::string>> text;
        switch (c.service) {
        case Service::classifier:
            env.start(env.classifier.isRelated(context("Safari", "Tax rates"), context("Numbers", "Invoices")), verdict);
            break;
        case Service::suggester:
            env.start(env.suggester.suggest(context("Pages", "Report"), {"Report — Pages"}), text);
            break;
        case Service::summarizer: env.start(env.summarizer.recap(oneTaskDay()), text); break;
        }

        env.scheduler.advance(10);
        const auto at = c.service == Service::classifier ? verdict.at : text.at;
        ASSERT_TRUE(at.has_value());
        EXPECT_DOUBLE_EQ(*at, c.endsAt);
        if (c.service == Service::classifier) {
            EXPECT_EQ(verdict.value, c.related);
        } else {
            EXPECT_EQ(text.value, std::optional<std::optional<std::string>>(std::in_place, c.text));
        }

        std::vector<std::string> expectedLines;
        if (c.logLine) expectedLines.push_back(*c.logLine);
        EXPECT_EQ(env.logLines(), expectedLines);
        if (c.logLine) {
            EXPECT_EQ(env.sink->entries().front().level, platform::LogLevel::notice);
        }

        ASSERT_EQ(env.model.sessions().size(), 1u);
        const auto& session = *env.model.sessions().front();
        ASSERT_EQ(session.requests.size(), 1u);
        EXPECT_TRUE(session.requests.front().ended);
        EXPECT_EQ(session.requests.front().cancelled, c.aborted);
        EXPECT_EQ(env.scheduler.pendingCount(), 0u) << "the loser is stopped, not left running";

        // With no localisation declared, answers are asked for in English.
        if (c.service == Service::suggester) {
            EXPECT_EQ(session.instructions, ResumeSuggester::instructions("English"));
        } else if (c.service == Service::summarizer) {
            EXPECT_EQ(session.instructions, DaySummarizer::instructions("English"));
        }
    }
}

TEST(CallFrameTests, TheLoserIsAbortedTheMomentTheRaceIsDecided) {
    Services env;
    env.model.hang();
    Outcome<std::optional<std::string>> text;
    env.start(env.suggester.suggest(context("Pages", "Report"), {}), text);
    env.scheduler.advance(2.999);
    EXPECT_FALSE(text.at);
    EXPECT_FALSE(env.model.sessions().front()->requests.front().ended);
    env.scheduler.advance(0.001);
    ASSERT_TRUE(text.at);
    EXPECT_DOUBLE_EQ(*text.at, 3);
    env.scheduler.runUntilIdle();
    EXPECT_TRUE(env.model.sessions().front()->requests.front().cancelled);
    EXPECT_DOUBLE_EQ(env.clock.monotonic(), 3) << "stopping the request took no time";
}

TEST(CallFrameTests, TheReplyLanguageIsTheEnglishNameOfThePreferredLocalization) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "English"},
        {{"en"}, "English"},
        {{"fr", "en"}, "French"},
        {{"pt-BR"}, "Portuguese"},
        {{"zh-Hans"}, "Chinese"},
        {{"Base"}, "English"},
        {{"qaa"}, "English"},
    };
    for (const auto& [localizations, name] : cases) {
        EXPECT_EQ(languageName(localizations), name) << (localizations.empty() ? "none" : localizations.front());
    }
    EXPECT_EQ(ResumeSuggester::languageName(), "English") << "a test program declares no localization";
}

} // namespace
} // namespace quenlot::testing
