#include "Command.h"
#include "Replay.h"

#include "ContextCore/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

using namespace quenlot;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

struct Recorder {
    std::vector<replay::Emitted> emitted;
    std::vector<replay::EmittedCall> calls;
    replay::Replayer replayer;

    explicit Recorder(replay::Options options = {})
        : replayer(options, Calendar("UTC", "en_US"), [this](const replay::Emitted& e) { emitted.push_back(e); },
                   [this](const replay::EmittedCall& c) { calls.push_back(c); }) {}

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : emitted) out.emplace_back(caseName(e.decision));
        return out;
    }
};

std::string eventLine(double at, const std::string& title, const std::string& extra = "") {
    return R"({"event":{"id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0","timestamp":)" + std::to_string(at) +
           R"(,"bundleID":"code","appName":"Code","pid":1,"windowTitle":")" + title + "\"" + extra + "}}";
}

std::string newsLine(double at) {
    return R"({"event":{"id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1","timestamp":)" + std::to_string(at) +
           R"(,"bundleID":"org.chromium.Chromium","appName":"Chromium","pid":2,"windowTitle":"Headlines",)"
           R"("tabURL":"https://news.example.com/today"}})";
}

std::vector<std::string> sampleDay() {
    std::ifstream sample(QUENLOT_SAMPLE_DAY);
    std::vector<std::string> lines;
    for (std::string line; std::getline(sample, line);) lines.push_back(line);
    return lines;
}

// Each decision and call with its time, as the tool prints them.
std::vector<std::string> printed(const Recorder& r) {
    std::vector<std::string> out;
    for (const auto& e : r.emitted) out.push_back(toText(replay::jsonLine(e)));
    for (const auto& c : r.calls) out.push_back(toText(replay::jsonLine(c)));
    return out;
}

// Lines of a scenario, each with the time it moves the clock to, if it does.
using Scenario = std::vector<std::pair<std::optional<double>, std::string>>;

// Feeds `scenario` to `automatic`, which ticks by itself, and to `explicitly`, which ticks
// only on "tick" lines, with one every `tickEvery` seconds from the first time on.
void feedBothWays(const Scenario& scenario, double tickEvery, Recorder& automatic, Recorder& explicitly) {
    const auto first = std::find_if(scenario.begin(), scenario.end(), [](const auto& line) { return line.first; });
    ASSERT_NE(first, scenario.end());
    double nextTick = *first->first + tickEvery;
    for (const auto& [time, line] : scenario) {
        ASSERT_EQ(automatic.replayer.feed(line), "") << line;
        for (; time && nextTick < *time; nextTick += tickEvery)
            ASSERT_EQ(explicitly.replayer.feed(R"({"tick":)" + std::to_string(nextTick) + "}"), "");
        ASSERT_EQ(explicitly.replayer.feed(line), "") << line;
    }
}

} // namespace

TEST(Replay, RefusesMalformedLinesWithAReason) {
    struct Case {
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"{not json", "not valid JSON"},
        {R"({"tick":1,"event":{}})", "exactly one key"},
        {R"({"sleep":3})", "unknown key \"sleep\""},
        {R"({"tick":"soon"})", "expected a number"},
        {R"({"event":{"id":"x"}})", "\"id\""},
        {R"({"settings":{"thresholds":{"cooldown":1}}})", "missing key"},
        {R"({"settings":{"sensitivity":"Strict"}})", "not a sensitivity"},
        {R"({"settings":{"volume":3}})", "unknown setting"},
        {R"({"op":{"name":"teleport"}})", "unknown operation"},
        {R"({"op":{"name":"pin"}})", "missing key \"context\""},
        {R"({"op":{"name":"setUnreturnedNotes","notes":{"k":"yesterday"}}})", "\"notes\""},
        {R"({"microphone":true})", "\"microphone\": missing key \"at\""},
        {R"({"microphone":"on","at":5})", "\"microphone\""},
        {R"({"microphone":true,"at":5,"device":2})", "unexpected key \"device\""},
    };
    for (const auto& [line, reason] : cases) {
        SCOPED_TRACE(line);
        Recorder r;
        EXPECT_THAT(r.replayer.feed(line), HasSubstr(reason));
    }
}

TEST(Replay, ARefusedLineChangesNothing) {
    Recorder r;
    ASSERT_EQ(r.replayer.feed(eventLine(1000, "main.cpp")), "");
    const ContextEngine before = r.replayer.engine();
    EXPECT_EQ(r.replayer.feed(R"({"tick":500})"), "time goes backwards");
    EXPECT_NE(r.replayer.feed(R"({"settings":{"focusModeDeclares":true,"dayTaskKeys":"x"}})"), "");
    EXPECT_FALSE(r.replayer.engine().focusModeDeclares);
    EXPECT_EQ(r.replayer.engine().timeline, before.timeline);
    EXPECT_EQ(r.replayer.engine().tracker, before.tracker);
    EXPECT_TRUE(r.emitted.empty());
}

TEST(Replay, TicksEverySecondBetweenInputsUnlessToldOtherwise) {
    Recorder everySecond;
    everySecond.replayer.feed(eventLine(1000, "main.cpp"));
    everySecond.replayer.feed(eventLine(1181, "main.cpp \u25CF"));  // same context: no decision of its own
    ASSERT_THAT(everySecond.names(), ElementsAre("anchorChanged"));
    EXPECT_EQ(everySecond.emitted[0].at, Date(1180));

    Recorder explicitOnly(replay::Options{.tickEvery = 0});
    explicitOnly.replayer.feed(eventLine(1000, "main.cpp"));
    explicitOnly.replayer.feed(eventLine(5000, "main.cpp \u25CF"));
    EXPECT_TRUE(explicitOnly.emitted.empty());
    explicitOnly.replayer.feed(R"({"tick":5001})");
    EXPECT_THAT(explicitOnly.names(), ElementsAre("anchorChanged"));
}

TEST(Replay, SettingsAndOperationsReachTheEngine) {
    Recorder r;
    ASSERT_EQ(r.replayer.feed(R"({"settings":{"sensitivity":"strict","deepFocusMinutes":25,
        "distractionHosts":["news.example"],"focusModeDeclares":true,"pausedUntil":9000}})"), "");
    const auto& engine = r.replayer.engine();
    EXPECT_EQ(engine.thresholds, Thresholds::forSensitivity(Sensitivity::strict, 1500));
    EXPECT_TRUE(engine.distractionHosts.contains("news.example"));
    EXPECT_EQ(engine.pausedUntil, Date(9000));

    ASSERT_EQ(r.replayer.feed(eventLine(1000, "main.cpp")), "");
    ASSERT_EQ(r.replayer.feed(R"({"op":{"name":"pin","context":{"key":{"rawValue":"code|main.cpp"},
        "bundleID":"code","appName":"Code","title":"main.cpp","pid":1}}})"), "");
    EXPECT_THAT(r.names(), ElementsAre("anchorChanged"));
    EXPECT_TRUE(engine.isPinned());
    ASSERT_EQ(r.replayer.feed(R"({"op":{"name":"setUnreturnedNotes","notes":{"code|main.cpp":900}}})"), "");
    EXPECT_EQ(engine.resume.unreturnedNotes.at(ContextKey("code|main.cpp")), Date(900));
    ASSERT_EQ(r.replayer.feed(R"({"settings":{"pausedUntil":null}})"), "");
    EXPECT_FALSE(engine.pausedUntil);
}

TEST(Replay, MicrophoneReadingsBecomeCallsReportedOnTheTicksBesideTheDecisions) {
    Recorder r;
    for (const char* line : {R"({"microphone":true,"at":1000})", R"({"microphone":false,"at":1010})",  // a blip
                             R"({"microphone":true,"at":1100})", R"({"microphone":true,"at":1150})",
                             R"({"microphone":false,"at":1300})", R"({"microphone":true,"at":1310})",  // a pause
                             R"({"microphone":false,"at":1400})", R"({"tick":1500})"})
        ASSERT_EQ(r.replayer.feed(line), "") << line;
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].at, Date(1120)) << "reported by the first tick 20 s into the busy stretch";
    EXPECT_EQ(r.calls[0].call, CallDetector::Output(CallDetector::Began{Date(1100)}));
    EXPECT_EQ(r.calls[1].at, Date(1420));
    EXPECT_EQ(r.calls[1].call, CallDetector::Output(CallDetector::Ended{Date(1100), Date(1400)}));
    EXPECT_FALSE(r.replayer.calls().isInCall());

    const Calendar utc("UTC", "en_US");
    EXPECT_EQ(replay::readableLine(r.calls[0], utc), "00:18:40  callBegan          since 00:18:20");
    EXPECT_EQ(replay::readableLine(r.calls[1], utc), "00:23:40  callEnded          00:18:20 to 00:23:20");
    EXPECT_EQ(replay::jsonLine(r.calls[1]), Json::parse(R"({"at":1420,"call":"ended","start":1100,"end":1400})"));

    // Readings, like every input, never go back in time.
    EXPECT_EQ(r.replayer.feed(R"({"microphone":true,"at":1450})"), "time goes backwards");
}

// Live sources stamp their own readings, so a recording holds lines a little out of time order:
// those are taken when they came; a line far in the past is still refused.
TEST(Replay, ALineThatArrivedLateIsTakenWhenItCame) {
    Recorder r;
    ASSERT_EQ(r.replayer.feed(eventLine(1000.0003, "main.cpp")), "");
    EXPECT_EQ(r.replayer.feed(R"({"microphone":true,"at":1000})"), "") << "stamped just before the event";
    EXPECT_EQ(r.replayer.feed(eventLine(1001, "main.cpp")), "");
    EXPECT_EQ(r.replayer.feed(eventLine(998, "notes.md")), "") << "a window read slowly";
    EXPECT_EQ(r.replayer.feed(R"({"idleEnded":997})"), "");
    EXPECT_EQ(r.replayer.feed(R"({"tick":1002})"), "");
    EXPECT_EQ(r.replayer.feed(eventLine(1002 - replay::lateLineTolerance - 1, "main.cpp")), "time goes backwards");
}

TEST(Replay, JsonLinesCarryTheCaseAndItsLabelledPayload) {
    replay::Emitted e{Date(42), decision::ReturnedToAnchor{ContextInfo(), Date(7), true}};
    Json j = replay::jsonLine(e);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_THAT(keys, ElementsAre("at", "decision", "anchor", "leftAt", "afterDrift"));
    EXPECT_EQ(j["decision"], "returnedToAnchor");
    EXPECT_EQ(j["anchor"]["key"], Json::parse(R"({"rawValue":""})"));

    Json offer = replay::jsonLine({Date(1), decision::OfferResume{ContextKey("a|b"), 1500}});
    EXPECT_EQ(offer, Json::parse(R"({"at":1,"decision":"offerResume","key":{"rawValue":"a|b"},"awayFor":1500})"));
}

TEST(Replay, TheSampleDayTellsItsStory) {
    Recorder r;
    std::ifstream sample(QUENLOT_SAMPLE_DAY);
    ASSERT_TRUE(sample);
    std::string line;
    for (int number = 1; std::getline(sample, line); ++number)
        ASSERT_EQ(r.replayer.feed(line), "") << "line " << number;
    auto names = r.names();
    for (const char* expected : {"anchorChanged", "focusSessionEnded", "takeSnapshot", "askResumeNote",
                                 "showBreadcrumb", "returnedToAnchor", "offerResume"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // The video call in the early afternoon.
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<CallDetector::Began>(r.calls[0].call));
    EXPECT_TRUE(std::holds_alternative<CallDetector::Ended>(r.calls[1].call));
    // The two quick trips to the project's code-hosting page linked it to the task.
    EXPECT_EQ(r.replayer.engine().workingSet.links.at("project:quenlot").at("site:github.com"), 2);
}

// Inputs that once made the replay spin: a time in milliseconds by mistake, times past what a
// double counts in seconds, and ticks too fine to count. Each is refused at once with its
// reason, never ticked towards, and a gap of decades costs a few ticks. The ticks counted (trial
// ones included) bound the work, so a replay that would spin fails here instead of hanging.
TEST(Replay, RefusesTimesAndTicksItCannotCountTo) {
    constexpr long bound = 100'000;
    struct Case {
        std::string name;
        double tickEvery;
        std::vector<std::string> lines;
        std::string outcome;
    };
    const std::string first = eventLine(818'931'600, "main.cpp");
    auto second = [](const std::string& time) { return R"({"tick":)" + time + "}"; };
    const Case cases[] = {
        {"milliseconds", 1, {first, second("818931600000")},
         "time 818931600000.0 is outside the years 1970 to 2100 (seconds since 2001-01-01)"},
        {"1e18", 1, {first, second("1e18")}, "time 1e+18 is outside the years 1970 to 2100"},
        {"2^63", 1, {first, second("9223372036854775808")}, "time 9.223372036854776e+18 is outside"},
        {"the first moment after 2100", 1, {first, second("3155673600")}, "outside the years 1970 to 2100"},
        {"before 1970", 1, {R"({"idleBegan":-978307201})"}, "outside the years 1970 to 2100"},
        {"the last moment of 2100, ticked to", 1, {first, second("3155673599")}, "replayed"},
        {"a tick of 1e-7", 1e-7, sampleDay(),
         "--tick-every must be 0 (ticks on \"tick\" lines only) or a finite number of seconds, at least 0.001"},
        {"a tick of 1e-300", 1e-300, sampleDay(), "at least 0.001"},
        {"a tick of 5e-324", 5e-324, sampleDay(), "at least 0.001"},
        {"the finest tick", 0.001, sampleDay(), "replayed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long ticks = 0;
        std::string outcome = "replayed";
        try {
            Recorder r({.tickEvery = c.tickEvery, .ticked = [&] {
                            if (++ticks > bound) throw std::runtime_error("more than 100000 ticks");
                        }});
            for (const auto& line : c.lines) {
                if (auto error = r.replayer.feed(line); !error.empty()) {
                    outcome = error;
                    break;
                }
            }
        } catch (const std::exception& e) {
            outcome = e.what();
        }
        EXPECT_THAT(outcome, HasSubstr(c.outcome));
    }
}

// A day with a long evening and night away on a distraction while work is declared: reminders
// each cooldown, a dismissal's snooze and slower delays that end at midnight, a pause running
// out, a call, an idle stretch forgotten a day later. Ticked only where a tick acts, it gives
// every decision of ticking every time, at the same times. (Every 30 seconds: a second's ticks
// take long under the sanitizers, and test the same.)
TEST(Replay, CrossesQuietStretchesWithTheDecisionsOfTickingEveryTime) {
    const double day = 818'899'200;  // a midnight, UTC
    auto at = [&](int hour, int minute, int days = 0) { return day + days * 86'400.0 + hour * 3600 + minute * 60; };
    auto timed = [](double t) { return std::to_string(t); };
    // Each line with the time it moves the clock to, if it does.
    const Scenario scenario{
        {std::nullopt, R"({"settings":{"focusModeDeclares":true,"distractionHosts":["news.example.com"]}})"},
        {at(9, 0), eventLine(at(9, 0), "main.cpp")},
        {at(9, 20), newsLine(at(9, 20))},
        {std::nullopt, R"({"op":{"name":"dismiss","key":{"rawValue":"code|main.cpp"}}})"},
        {at(10, 0), R"({"microphone":true,"at":)" + timed(at(10, 0)) + "}"},
        {at(10, 30), R"({"microphone":false,"at":)" + timed(at(10, 30)) + "}"},
        {std::nullopt, R"({"idleBegan":)" + timed(at(10, 30)) + "}"},
        {at(11, 0), R"({"idleEnded":)" + timed(at(11, 0)) + "}"},
        {std::nullopt, R"({"settings":{"pausedUntil":)" + timed(at(12, 0)) + "}}"},
        // Two more dismissals: today's delays are eight times as long, until midnight.
        {at(23, 30), R"({"tick":)" + timed(at(23, 30)) + "}"},
        {std::nullopt, R"({"op":{"name":"dismiss","key":{"rawValue":"code|main.cpp"}}})"},
        {std::nullopt, R"({"op":{"name":"dismiss","key":{"rawValue":"code|main.cpp"}}})"},
        {at(23, 45), eventLine(at(23, 45), "main.cpp")},
        {at(23, 50), newsLine(at(23, 50))},
        {at(11, 30, 1), eventLine(at(11, 30, 1), "main.cpp")},
    };

    constexpr double tickEvery = 30;
    long trials = 0;
    Recorder automatic({.tickEvery = tickEvery, .ticked = [&] { ++trials; }});
    // The same day ticked every time by "tick" lines.
    long ticks = 0;
    Recorder explicitly({.tickEvery = 0, .ticked = [&] { ++ticks; }});
    feedBothWays(scenario, tickEvery, automatic, explicitly);
    if (HasFatalFailure()) return;

    EXPECT_EQ(printed(automatic), printed(explicitly));
    EXPECT_LT(trials, ticks);
    // The decisions the stretches hold, so that the comparison means something.
    std::map<std::string, int> count;
    for (const auto& name : automatic.names()) ++count[name];
    EXPECT_GE(count["showBreadcrumb"], 60);
    EXPECT_EQ(count["askResumeNote"], 1);
    EXPECT_EQ(automatic.calls.size(), 2u);
    auto midnight = std::find_if(automatic.emitted.begin(), automatic.emitted.end(),
                                 [&](const replay::Emitted& e) { return e.at >= Date(at(0, 0, 1)); });
    ASSERT_NE(midnight, automatic.emitted.end());
    EXPECT_EQ(midnight->at, Date(at(0, 0, 1))) << "the slower delay ended with the day";
    EXPECT_EQ(caseName(midnight->decision), "showBreadcrumb");
}

// A tick that emits nothing may still change what a later line or tick meets, and is run all the
// same: a session that took the lead while the user was away on a distraction, a question that
// came due during a pause and was dropped, an idle period forgotten a day later.
TEST(Replay, RunsTheQuietTicksThatChangeWhatComesNext) {
    const double day = 818'899'200;  // a midnight, UTC
    auto at = [&](int hour, int minute, int days = 0) { return day + days * 86'400.0 + hour * 3600 + minute * 60; };
    auto timed = [](double t) { return std::to_string(t); };
    const std::string settings =
        R"({"settings":{"focusModeDeclares":true,"ignoredBundleIDs":["org.gnome.Shell"],)"
        R"("distractionHosts":["news.example.com"]}})";
    const std::string shell = R"({"event":{"id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F3","timestamp":)";
    const std::string files = R"({"event":{"id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F4","timestamp":)";
    const struct {
        const char* name;
        Scenario scenario;
    } cases[] = {
        {"the news page's session reaches the lead",
         {{std::nullopt, settings},
          {at(9, 0), eventLine(at(9, 0), "main.cpp")},
          {at(10, 10), newsLine(at(10, 10))},
          {at(13, 50), eventLine(at(13, 50), "main.cpp")},
          {at(13, 52), eventLine(at(13, 52), "main.cpp")},
          {at(23, 50, 2), shell + timed(at(23, 50, 2)) +
                              R"(,"bundleID":"org.gnome.Shell","appName":"Shell","pid":3,"windowTitle":"Activities"}})"}}},
        {"a question due during a pause",
         {{std::nullopt, settings},
          {at(9, 0), eventLine(at(9, 0), "main.cpp")},
          // Off the ticks' beat: the session ends on one tick, its question is due on the next.
          {at(20, 0, 1) + 16, newsLine(at(20, 0, 1) + 16)},
          {std::nullopt, R"({"settings":{"pausedUntil":)" + timed(at(20, 1, 1) + 16) + "}}"},
          {at(22, 30, 2), newsLine(at(22, 30, 2))}}},
        {"an idle period a day old",
         {{std::nullopt, settings},
          {at(9, 0), eventLine(at(9, 0), "main.cpp")},
          {at(12, 0, 1), R"({"idleBegan":)" + timed(at(12, 0, 1)) + "}"},
          {at(6, 30, 2), R"({"idleEnded":)" + timed(at(6, 30, 2)) + "}"},
          {at(8, 40, 3), files + timed(at(8, 40, 3)) +
                             R"(,"bundleID":"org.gnome.Nautilus","appName":"Files","pid":4,"windowTitle":"Home"}})"},
          {at(9, 40, 4), R"({"idleBegan":)" + timed(at(9, 40, 4)) + "}"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder automatic({.tickEvery = 30});
        Recorder explicitly({.tickEvery = 0});
        feedBothWays(c.scenario, 30, automatic, explicitly);
        EXPECT_EQ(printed(automatic), printed(explicitly));
    }
}

// What the command cannot take is refused with the file, the flag or the line named and a status
// that says so: a folder is not read as an empty file, a pipe or a device is not waited on or
// read without end, a --tick-every is a number of seconds that a double holds, and a line over
// the bound is refused once it passes it, even one that never ends.
TEST(ReplayCommand, RefusesWhatItCannotTakeSayingWhy) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenlot-replay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string sample = QUENLOT_SAMPLE_DAY;
    const std::string directory = folder / "d.jsonl", fifo = folder / "fifo", longLine = folder / "long.jsonl",
                      longest = folder / "longest.jsonl";
    std::filesystem::create_directory(directory);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(longLine) << R"({"tick":1})" << '\n' << std::string(replay::maximumLineLength + 1, ' ') << '\n';
    std::ofstream(longest) << std::string(replay::maximumLineLength, ' ') << '\n' << R"({"tick":1})";
    const std::string tooFine =
        "quenlot-replay: --tick-every must be 0 (ticks on \"tick\" lines only) or a finite number of seconds, at "
        "least 0.001\n";

    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
        std::string input = "/dev/null";
    };
    const Case cases[] = {
        {"a folder", {directory}, 1, "quenlot-replay: cannot read " + directory + ": it is a folder\n"},
        {"a pipe", {fifo}, 1, "quenlot-replay: cannot read " + fifo + ": it is not a regular file\n"},
        {"a device", {"/dev/zero"}, 1, "quenlot-replay: cannot read /dev/zero: it is not a regular file\n"},
        {"a missing file", {directory + "/x"}, 1, "quenlot-replay: cannot open " + directory + "/x: No such file or directory\n"},
        {"an empty tick", {"--tick-every", "", sample}, 2, "quenlot-replay: --tick-every \"\" is not a number of seconds\n"},
        {"a tick with letters", {"--tick-every", "1abc", sample}, 2,
         "quenlot-replay: --tick-every \"1abc\" is not a number of seconds\n"},
        {"a tick too small for a double", {"--tick-every", "1e-400", sample}, 2, tooFine},
        {"the smallest double", {"--tick-every", "4.9e-324", sample}, 2, tooFine},
        {"nan", {"--tick-every", "nan", sample}, 2, tooFine},
        {"-inf", {"--tick-every", "-inf", sample}, 2, tooFine},
        {"a line over the bound", {longLine}, 1, longLine + ":2: line longer than 1048576 bytes\n"},
        {"a line without end", {}, 1, "stdin:1: line longer than 1048576 bytes\n", "/dev/zero"},
        {"the longest line", {longest}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int input = ::open(c.input.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        std::ostringstream out, err;
        EXPECT_EQ(replay::runCommand(c.arguments, input, out, err), c.status);
        ::close(input);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(out.str(), "");
    }

    // The sample day, named or on standard input: its decisions and calls, and nothing refused.
    for (const bool named : {true, false}) {
        const int input = ::open(named ? "/dev/null" : sample.c_str(), O_RDONLY | O_CLOEXEC);
        std::ostringstream out, err;
        EXPECT_EQ(replay::runCommand(named ? std::vector{sample} : std::vector<std::string>{}, input, out, err), 0);
        ::close(input);
        EXPECT_EQ(std::ranges::count(out.str(), '\n'), 64);
        EXPECT_EQ(err.str(), "");
    }
    std::filesystem::remove_all(folder);
}
