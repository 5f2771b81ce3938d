#pragma once

// Drives a ContextEngine with recorded activity in JSON Lines, on a clock of its own, ticking
// once per second of recorded time as the application does.
#include "ContextCore/ContextEngine.h"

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

// One replay: feed it lines in order. A line that does not parse or does not make sense is
// refused whole with a message, and the engine is left as it was before that line.
class Replayer {
public:
    Replayer(Options options, Calendar calendar, std::function<void(const Emitted&)> emit);

    // An empty string when the line was applied, else what is wrong with it.
    std::string feed(std::string_view line);

    const ContextEngine& engine() const { return engine_; }

private:
    struct Input;
    std::string apply(const Input& input);
    void advanceTo(Date target);
    void emitAll(const std::vector<EngineDecision>& decisions);

    Options options_;
    std::shared_ptr<ManualClock> clock_;
    ContextEngine engine_;
    std::optional<Date> nextTick_;
    std::function<void(const Emitted&)> emit_;
};

// "09:41:07  driftHint  Title (App)".
std::string readableLine(const Emitted& emitted, const Calendar& calendar);
// {"at": ..., "decision": "...", ...payload}.
Json jsonLine(const Emitted& emitted);

} // namespace quenlot::replay
