#pragma once

// Drives a ContextEngine with recorded activity in JSON Lines, on a clock of its own, ticking
// once per second of recorded time as the application does. Microphone readings go to a call
// detector with the application's delays, polled on the same ticks.
#include "ContextCore/CallDetector.h"
#include "ContextCore/ContextEngine.h"
#include "ContextCore/JsonFwd.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quenlot::replay {

struct Options {
    // Seconds of recorded time between two automatic ticks; 0 ticks only on "tick" lines.
    Duration tickEvery = 1;
};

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

    Options options_;
    std::shared_ptr<ManualClock> clock_;
    ContextEngine engine_;
    std::optional<Date> nextTick_;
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
