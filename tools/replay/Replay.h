#pragma once

// Drives a ContextEngine with recorded activity in JSON Lines, on a clock of its own, ticking
// once per second of recorded time as the application does. Microphone readings go to a call
// detector with the application's delays, polled on the same ticks.
//
// Between two lines nothing reaches the engine but ticks, and every condition a tick tests (an
// active or wall-clock duration reaching a threshold, a pause or a snooze running out, another
// day beginning, an idle period a day old) can only turn from false to true as time goes on,
// until a tick acts on it. So the replay does not step through a long quiet stretch: it finds
// the next tick that would emit or change anything by trying ticks on copies, doubling the
// distance, then halving it, and runs only the ticks that act. The decisions and their times
// are those of ticking every time; a night costs a few dozen trial ticks, not tens of thousands.
#include "ContextCore/CallDetector.h"
#include "ContextCore/ContextEngine.h"
#include "ContextCore/JsonFwd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quenlot::replay {

struct Options {
    // Seconds of recorded time between two automatic ticks; 0 ticks only on "tick" lines.
    Duration tickEvery = 1;
    // Called for every tick an engine is given, the trial ticks on a copy included: the work a
    // replay does, for tests.
    std::function<void()> ticked = {};
};

// The finest automatic tick. The application ticks once a second; far finer ticks tell the
// engine nothing more, and the ticks over a recording's span must stay countable.
inline constexpr Duration minimumTickEvery = 0.001;
// Recorded times are taken from 1970 to the end of 2100 (seconds since 2001-01-01). Outside,
// a time is a mistake (milliseconds for seconds, say), and the ticks up to it countless.
inline constexpr Date earliestTime{-978'307'200};  // 1970-01-01T00:00:00Z
inline constexpr Date latestTime{3'155'673'600};   // 2101-01-01T00:00:00Z

// What makes `options` unusable, or an empty string.
std::string optionsError(const Options& options);

struct Emitted {
    Date at;
    EngineDecision decision;
};

// A call that began or ended, as the detector reported it at `at`.
struct EmittedCall {
    Date at;
    CallDetector::Output call;
};

// The application's call detector: 20 s busy to begin a call, 20 s free to end it.
inline constexpr Duration callStartDelay = 20;
inline constexpr Duration callEndDelay = 20;

// How far behind the clock a line may be stamped and still be taken, when it came: the live
// monitors' lines arrive that much out of order.
inline constexpr Duration lateLineTolerance = 5;

// One replay: feed it lines in order. A line that does not parse or does not make sense is
// refused whole with a message, and the engine is left as it was before that line.
class Replayer {
public:
    // Options that optionsError refuses are a programming error: std::invalid_argument.
    Replayer(Options options, Calendar calendar, std::function<void(const Emitted&)> emit,
             std::function<void(const EmittedCall&)> emitCall = {});

    // An empty string when the line was applied, else what is wrong with it.
    std::string feed(std::string_view line);

    const ContextEngine& engine() const { return engine_; }
    const CallDetector& calls() const { return calls_; }

private:
    struct Input;
    std::string apply(const Input& input);
    void advanceTo(Date target);
    void emitAll(const std::vector<EngineDecision>& decisions);
    void tick();
    // The time of automatic tick `index`: computed, never summed, so that a stretch can be
    // crossed without stepping through it.
    Date tickTime(std::int64_t index) const;
    // Whether a tick at `at` would emit or change anything, tried on copies.
    bool tickActs(Date at) const;
    // The first tick in [from, to] that acts, or to + 1.
    std::int64_t firstTickThatActs(std::int64_t from, std::int64_t to) const;

    Options options_;
    std::shared_ptr<ManualClock> clock_;
    ContextEngine engine_;
    // The first timed line's time, from which the automatic ticks count; the next one's index.
    std::optional<Date> tickOrigin_;
    std::int64_t nextTick_ = 1;
    std::function<void(const Emitted&)> emit_;
    CallDetector calls_{callStartDelay, callEndDelay};
    std::function<void(const EmittedCall&)> emitCall_;
};

// "09:41:07  driftHint  Title (App)".
std::string readableLine(const Emitted& emitted, const Calendar& calendar);
// {"at": ..., "decision": "...", ...payload}.
Json jsonLine(const Emitted& emitted);
// "09:41:27  callBegan          since 09:41:07", "10:12:30  callEnded          09:41:07 to 10:12:10".
std::string readableLine(const EmittedCall& emitted, const Calendar& calendar);
// {"at": ..., "call": "began", "start": ...} or {"at": ..., "call": "ended", "start": ..., "end": ...}.
Json jsonLine(const EmittedCall& emitted);

} // namespace quenlot::replay
