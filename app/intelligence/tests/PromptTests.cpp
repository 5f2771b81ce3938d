// What the services send, compared exactly: prompts, instructions, schemas and options.
#include "Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlot::testing {
namespace {

ContextInfo withTab(ContextInfo c, std::string_view url) {
    c.tabURL = Url::parse(url);
    return c;
}

ContextInfo withProject(ContextInfo c, std::string project) {
    c.project = std::move(project);
    return c;
}

TEST(ModelPromptTests, ClassifierPromptNamesTheTasksProjectAndTheWindowsSite) {
    const auto task = withProject(context("Numbers", "Invoice export"), "Accounts");
    const auto window = withTab(context("Safari", "Tax rates"), "https://www.tax.example/rates?year=2024");
    const struct {
        const char* name;
        ContextInfo window;
        ContextInfo task;
        std::string prompt;
    } cases[]{
        {"project and site", window, task,
         "Task: Invoice export, in Numbers (project Accounts)\nWindow: Tax rates, in Safari, site www.tax.example"},
        {"no project", window, context("Numbers", "Invoice export"),
         "Task: Invoice export, in Numbers\nWindow: Tax rates, in Safari, site www.tax.example"},
        {"no tab", withProject(context("Preview", "Scan.pdf"), "Other"), task,
         "Task: Invoice export, in Numbers (project Accounts)\nWindow: Scan.pdf, in Preview"},
        {"a tab without a host", withTab(context("Safari", "Notes"), "file:///home/me/notes.html"), task,
         "Task: Invoice export, in Numbers (project Accounts)\nWindow: Notes, in Safari"},
        {"the host as the URL holds it", withTab(context("Safari", "Café"), "https://caf%C3%A9.example/"), task,
         "Task: Invoice export, in Numbers (project Accounts)\nWindow: Café, in Safari, site caf%C3%A9.example"},
        {"the task's site and the window's project are not sent",
         withProject(context("Safari", "Docs"), "Accounts"),
         withTab(context("Numbers", "Invoice export"), "https://numbers.example/"),
         "Task: Invoice export, in Numbers\nWindow: Docs, in Safari"},
    };
    for (const auto& c : cases) EXPECT_EQ(RelatedClassifier::prompt(c.window, c.task), c.prompt) << c.name;
}

TEST(ModelPromptTests, SuggesterPromptHasTheDocumentAndTheFirstTenTitlesAsTheyAre) {
    auto report = context("Pages", "Quarterly report");
    report.documentURL = Url::fileUrl("/home/me/Documents/Plan.md");
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back(" Title " + std::to_string(i));
    twelve[1] = twelve[0];  // repeated titles are sent again

    EXPECT_EQ(ResumeSuggester::prompt(report, twelve),
              "App: Pages\nTask: Quarterly report\nDocument: Plan.md\nWindow titles seen during the session:\n"
              "-  Title 1\n-  Title 1\n-  Title 3\n-  Title 4\n-  Title 5\n-  Title 6\n-  Title 7\n-  Title 8\n"
              "-  Title 9\n-  Title 10");
    EXPECT_EQ(ResumeSuggester::prompt(context("Terminal", "zsh"), {}),
              "App: Terminal\nTask: zsh\nDocument: none\nWindow titles seen during the session:\n");
}

TEST(ModelPromptTests, RecapPromptSendsOnlyTheFigures) {
    const DaySummary day(7500, {{"Report", "Pages", 5400}, {"Mail", "Mail", 45}}, 4);
    EXPECT_EQ(DaySummarizer::recapPrompt(day),
              "Total time on tasks: 2 h 5 min\nMain tasks:\n- Report (Pages): 1 h 30 min\n- Mail (Mail): 0 min\n"
              "Drifts caught: 4");
    EXPECT_EQ(DaySummarizer::recapPrompt(DaySummary(600, {}, 0)),
              "Total time on tasks: 10 min\nMain tasks:\n\nDrifts caught: 0");
}

TEST(ModelPromptTests, MinutesAreWholeAndHoursHaveNoLeadingZero) {
    const std::pair<double, const char*> cases[]{
        {0, "0 min"},          {59, "0 min"},        {3599, "59 min"},       {3600, "1 h 0 min"},
        {3659.9, "1 h 0 min"}, {5430, "1 h 30 min"}, {36000, "10 h 0 min"}, {std::nan(""), "0 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DaySummarizer::formatMinutes(seconds), text) << seconds;
}

// The instructions, the result types and the options reach the model as written.
TEST(ModelPromptTests, EachServiceSendsItsInstructionsSchemaAndOptions) {
    Services env;
    Outcome<bool> verdict;
    Outcome<std::optional<std::string>> note;
    Outcome<std::optional<std::string>> sentence;
    env.model.answer(true, 0.1);
    env.model.answer("Note", 0.1);
    env.model.answer("Sentence", 0.1);
    env.start(env.classifier.isRelated(context("Safari", "Docs"), context("Xcode", "App")), verdict);
    env.start(env.suggester.suggest(context("Pages", "Report"), {"Report"}), note);
    env.start(env.summarizer.recap(oneTaskDay()), sentence);
    env.scheduler.advance(1);
    ASSERT_EQ(env.model.sessions().size(), 3u);

    const auto& classifier = *env.model.sessions()[0];
    EXPECT_EQ(classifier.instructions,
              "Someone declared what they are working on, on their Mac. You decide whether another window belongs to "
              "that same work. It does when it serves the task: the same project, its documentation, its tools, its "
              "references or its assets. When you are unsure, it does. It does not only when it is clearly about "
              "something else.");
    const auto& related = classifier.requests.at(0).request;
    EXPECT_EQ(related.schema.typeName, "TaskRelatedness");
    EXPECT_EQ(related.schema.description, "Whether a window belongs to the task the user declared");
    EXPECT_EQ(related.schema.property,
              (platform::GenerationSchema::Property{
                  "related",
                  "true if the window serves the same work as the task (its project, documentation, tools, "
                  "references, assets), or if you are unsure. false only when it is clearly about something else.",
                  platform::GenerationSchema::PropertyType::boolean}));
    EXPECT_EQ(related.options, (platform::GenerationOptions{0.0, 20}));
    EXPECT_TRUE(related.includeSchemaInPrompt);

    const auto& suggester = *env.model.sessions()[1];
    EXPECT_EQ(suggester.instructions,
              "You help someone pick up a task they were interrupted in, on their Mac. From the app name, the task "
              "title and the window titles seen during the session, write a very short resume note in English, in "
              "the terse style of a personal note: past participle for what was in progress, then what is left to "
              "do. Rely only on the titles provided.");
    const auto& suggestion = suggester.requests.at(0).request;
    EXPECT_EQ(suggestion.schema.typeName, "ResumeSuggestion");
    EXPECT_EQ(suggestion.schema.description, "A personal resume note");
    EXPECT_EQ(suggestion.schema.property,
              (platform::GenerationSchema::Property{
                  "note",
                  "One short sentence in the user's language, terse like a personal note: what was in progress and "
                  "what is left. At most 100 characters, no quotes.",
                  platform::GenerationSchema::PropertyType::string}));
    EXPECT_EQ(suggestion.options, (platform::GenerationOptions{0.3, 60}));
    EXPECT_TRUE(suggestion.includeSchemaInPrompt);

    const auto& summarizer = *env.model.sessions()[2];
    EXPECT_EQ(summarizer.instructions,
              "You write the morning recap of someone's previous work day, on their Mac. From the time spent on tasks "
              "and the main tasks, write one short sentence in English, addressed to them. Rely only on the figures "
              "provided.");
    const auto& recap = summarizer.requests.at(0).request;
    EXPECT_EQ(recap.schema.typeName, "DayRecap");
    EXPECT_EQ(recap.schema.description, "A recap of someone's work day");
    EXPECT_EQ(recap.schema.property,
              (platform::GenerationSchema::Property{
                  "sentence",
                  "One short sentence in the user's language, addressed to them, factual and warm: how long they "
                  "spent on their tasks and on what. At most 110 characters, no emoji, no quotes.",
                  platform::GenerationSchema::PropertyType::string}));
    EXPECT_EQ(recap.options, (platform::GenerationOptions{0.4, 70}));
    EXPECT_EQ(recap.prompt, "Total time on tasks: 1 h 0 min\nMain tasks:\n- Report (Pages): 1 h 0 min\nDrifts caught: 2");

    EXPECT_EQ(verdict.value, true);
    EXPECT_EQ(note.value, std::optional<std::string>("Note"));
    EXPECT_EQ(sentence.value, std::optional<std::string>("Sentence"));
}

} // namespace
} // namespace quenlot::testing
