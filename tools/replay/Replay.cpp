#include "Replay.h"

#include "ContextCore/Json.h"
#include "ContextCore/Overloaded.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <variant>

namespace quenlot::replay {

namespace {

struct EventLine {
    ActivityEvent event;
};
struct TickLine {
    Date at;
};
struct IdleBeganLine {
    Date since;
};
struct IdleEndedLine {
    Date at;
};
struct MicrophoneLine {
    bool busy = false;
    Date at;
};
struct SettingsLine {
    std::optional<Thresholds> thresholds;
    std::optional<ContextEngine::StringSet> ignoredBundleIDs, notTaskKeys, dayTaskKeys;
    std::optional<HostSet> distractionHosts;
    std::optional<bool> focusModeDeclares;
    bool setsPause = false;
    std::optional<Date> pausedUntil;
};
struct OpLine {
    std::string name;
    std::optional<ContextInfo> context;
    std::optional<std::string> taskKey;
    std::optional<ContextKey> key;
    std::optional<std::map<ContextKey, Date>> notes;
};

template <class Set>
std::optional<Set> stringSet(const Json& object, std::string_view key) {
    auto list = json::optional<std::vector<std::string>>(object, key);
    if (!list) return std::nullopt;
    return Set(list->begin(), list->end());
}

SettingsLine parseSettings(const Json& j) {
    if (!j.is_object()) throw DecodeError("\"settings\" must be an object");
    static const std::unordered_set<std::string> known{
        "thresholds", "sensitivity", "deepFocusMinutes", "ignoredBundleIDs", "notTaskKeys",
        "distractionHosts", "dayTaskKeys", "focusModeDeclares", "pausedUntil"};
    for (const auto& [key, value] : j.items())
        if (!known.contains(key)) throw DecodeError("unknown setting \"" + key + "\"");

    SettingsLine s;
    s.thresholds = json::optional<Thresholds>(j, "thresholds");
    if (auto sensitivity = json::optional<Sensitivity>(j, "sensitivity")) {
        if (s.thresholds) throw DecodeError("give \"thresholds\" or \"sensitivity\", not both");
        double minutes = json::optional<double>(j, "deepFocusMinutes").value_or(15);
        s.thresholds = Thresholds::forSensitivity(*sensitivity, minutes * 60);
    }
    s.ignoredBundleIDs = stringSet<ContextEngine::StringSet>(j, "ignoredBundleIDs");
    s.notTaskKeys = stringSet<ContextEngine::StringSet>(j, "notTaskKeys");
    s.dayTaskKeys = stringSet<ContextEngine::StringSet>(j, "dayTaskKeys");
    s.distractionHosts = stringSet<HostSet>(j, "distractionHosts");
    s.focusModeDeclares = json::optional<bool>(j, "focusModeDeclares");
    s.setsPause = j.contains("pausedUntil");
    s.pausedUntil = json::optional<Date>(j, "pausedUntil");
    return s;
}

OpLine parseOp(const Json& j) {
    OpLine op;
    op.name = json::required<std::string>(j, "name");
    if (op.name == "pin" || op.name == "relate") op.context = json::required<ContextInfo>(j, "context");
    if (op.name == "relate") op.taskKey = json::required<std::string>(j, "taskKey");
    if (op.name == "dismiss") op.key = json::required<ContextKey>(j, "key");
    if (op.name == "setUnreturnedNotes") {
        std::map<ContextKey, Date> notes;
        for (const auto& [key, date] : json::required<std::map<std::string, Date>>(j, "notes"))
            notes.emplace(ContextKey(key), date);
        op.notes = std::move(notes);
    }
    static const std::unordered_set<std::string> names{"pin", "unpin", "clearPin", "linkForegroundToAnchor",
                                                        "relate", "dismiss", "setUnreturnedNotes"};
    if (!names.contains(op.name)) throw DecodeError("unknown operation \"" + op.name + "\"");
    return op;
}

} // namespace

std::string optionsError(const Options& options) {
    const Duration every = options.tickEvery;
    if (every == 0 || (every >= minimumTickEvery && std::isfinite(every))) return {};
    return "--tick-every must be 0 (ticks on \"tick\" lines only) or a finite number of seconds, at least " +
           toText(Json(minimumTickEvery));
}

struct Replayer::Input {
    std::variant<EventLine, TickLine, IdleBeganLine, IdleEndedLine, MicrophoneLine, SettingsLine, OpLine> value;
};

Replayer::Replayer(Options options, Calendar calendar, std::function<void(const Emitted&)> emit,
                   std::function<void(const EmittedCall&)> emitCall)
    : options_(options),
      clock_(std::make_shared<ManualClock>()),
      engine_(clock_, Thresholds::standard(), {}, std::move(calendar)),
      emit_(std::move(emit)),
      emitCall_(std::move(emitCall)) {
    if (auto error = optionsError(options_); !error.empty()) throw std::invalid_argument(error);
}

std::string Replayer::feed(std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return {};  // blank lines are allowed
    Json j = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return "not valid JSON";
    // A microphone reading carries its date beside it: {"microphone": true, "at": ...}.
    if (j.is_object() && j.contains("microphone")) {
        for (const auto& [key, value] : j.items())
            if (key != "microphone" && key != "at") return "\"microphone\": unexpected key \"" + key + "\"";
        try {
            return apply(Input{MicrophoneLine{json::required<bool>(j, "microphone"), json::required<Date>(j, "at")}});
        } catch (const std::exception& e) {
            return std::string("\"microphone\": ") + e.what();
        }
    }
    if (!j.is_object() || j.size() != 1) return "expected an object with exactly one key";

    Input input;
    const std::string& key = j.begin().key();
    const Json& value = j.begin().value();
    try {
        if (key == "event") input.value = EventLine{json::read<ActivityEvent>(value)};
        else if (key == "tick") input.value = TickLine{json::read<Date>(value)};
        else if (key == "idleBegan") input.value = IdleBeganLine{json::read<Date>(value)};
        else if (key == "idleEnded") input.value = IdleEndedLine{json::read<Date>(value)};
        else if (key == "settings") input.value = parseSettings(value);
        else if (key == "op") input.value = parseOp(value);
        else return "unknown key \"" + key + "\"";
    } catch (const std::exception& e) {
        return "\"" + key + "\": " + e.what();
    }
    return apply(input);
}

void Replayer::emitAll(const std::vector<EngineDecision>& decisions) {
    for (const auto& d : decisions) emit_({clock_->now(), d});
}

// One tick of the application: the engine's, then the call detector's poll.
void Replayer::tick() {
    emitAll(engine_.tick());
    if (auto call = calls_.poll(clock_->now()); call && emitCall_) emitCall_({clock_->now(), *call});
    if (options_.ticked) options_.ticked();
}

Date Replayer::tickTime(std::int64_t index) const {
    return *tickOrigin_ + static_cast<double>(index) * options_.tickEvery;
}

bool Replayer::tickActs(Date at) const {
    if (options_.ticked) options_.ticked();
    ContextEngine engine = engine_;  // on the same clock: set for the trial, then back
    CallDetector calls = calls_;
    const Date now = clock_->now();
    clock_->set(at);
    const bool emits = !engine.tick().empty();
    clock_->set(now);
    calls.poll(at);
    // What a tick may change besides: the engine's sessions, departure, pending question and
    // idle history, and the call detector.
    return emits || engine.tracker != engine_.tracker || engine.drift != engine_.drift ||
           engine.resume != engine_.resume || engine.timeline != engine_.timeline || calls != calls_;
}

std::int64_t Replayer::firstTickThatActs(std::int64_t from, std::int64_t to) const {
    // Whether a tick acts only turns from false to true over a quiet stretch: the last one
    // tells whether any does, and the first that does lies after the last that does not.
    if (!tickActs(tickTime(to))) return to + 1;
    std::int64_t quiet = from - 1;  // the latest tick known not to act
    std::int64_t acting = to;       // the earliest tick known to act
    // Doubling first: the next action is often near (a reminder each cooldown).
    for (std::int64_t step = 1; quiet + step < acting; step *= 2) {
        if (tickActs(tickTime(quiet + step))) {
            acting = quiet + step;
            break;
        }
        quiet += step;
    }
    while (acting - quiet > 1) {
        const std::int64_t middle = quiet + (acting - quiet) / 2;
        (tickActs(tickTime(middle)) ? acting : quiet) = middle;
    }
    return acting;
}

// Ticks once per tickEvery seconds of recorded time up to (not including) `target`, then
// stands the clock at `target`. Only the ticks that act are run: the others would change nothing.
void Replayer::advanceTo(Date target) {
    if (!tickOrigin_) {
        tickOrigin_ = target;
        clock_->set(target);
        return;
    }
    // A late line leaves the clock where it is.
    if (target < clock_->now()) return;
    if (options_.tickEvery > 0) {
        // The last tick before the target.
        auto last = static_cast<std::int64_t>(std::floor((target - *tickOrigin_) / options_.tickEvery));
        while (last >= nextTick_ && !(tickTime(last) < target)) --last;
        while (tickTime(last + 1) < target) ++last;
        while (nextTick_ <= last) {
            const std::int64_t next = firstTickThatActs(nextTick_, last);
            if (next > last) break;
            clock_->set(tickTime(next));
            tick();
            nextTick_ = next + 1;
        }
        nextTick_ = std::max(nextTick_, last + 1);
    }
    clock_->set(target);
}

std::string Replayer::apply(const Input& input) {
    // A line a little behind the clock is one that arrived late, as the live monitors' lines do
    // (each source stamps its own readings, and a window's facts take a moment to read): it is
    // taken when it came, as the application takes it. Further back, the recording is wrong.
    // A time outside the years a recording can hold is refused before any tick is counted to it.
    auto checkTime = [&](Date at, bool mayLieBefore = false) -> std::string {
        if (!(at >= earliestTime && at < latestTime))
            return "time " + toText(Json(at.seconds)) + " is outside the years 1970 to 2100 (seconds since 2001-01-01)";
        if (!mayLieBefore && tickOrigin_ && at < clock_->now() - lateLineTolerance) return "time goes backwards";
        return {};
    };
    return std::visit(
        Overloaded{
            [&](const EventLine& line) -> std::string {
                if (auto error = checkTime(line.event.timestamp); !error.empty()) return error;
                advanceTo(line.event.timestamp);
                emitAll(engine_.ingest(line.event));
                return {};
            },
            [&](const TickLine& line) -> std::string {
                if (auto error = checkTime(line.at); !error.empty()) return error;
                advanceTo(line.at);
                tick();
                return {};
            },
            [&](const IdleBeganLine& line) -> std::string {
                // Idleness is reported after the fact: its start may lie before the clock.
                if (auto error = checkTime(line.since, true); !error.empty()) return error;
                if (!tickOrigin_ || line.since > clock_->now()) advanceTo(line.since);
                engine_.idleBegan(line.since);
                return {};
            },
            [&](const IdleEndedLine& line) -> std::string {
                if (auto error = checkTime(line.at); !error.empty()) return error;
                advanceTo(line.at);
                engine_.idleEnded();
                return {};
            },
            [&](const MicrophoneLine& line) -> std::string {
                if (auto error = checkTime(line.at); !error.empty()) return error;
                advanceTo(line.at);
                calls_.update(line.busy, clock_->now());
                return {};
            },
            [&](const SettingsLine& s) -> std::string {
                if (s.thresholds) engine_.thresholds = *s.thresholds;
                if (s.ignoredBundleIDs) engine_.ignoredBundleIDs = *s.ignoredBundleIDs;
                if (s.notTaskKeys) engine_.notTaskKeys = *s.notTaskKeys;
                if (s.dayTaskKeys) engine_.dayTaskKeys = *s.dayTaskKeys;
                if (s.distractionHosts) engine_.distractionHosts = *s.distractionHosts;
                if (s.focusModeDeclares) engine_.focusModeDeclares = *s.focusModeDeclares;
                if (s.setsPause) engine_.pausedUntil = s.pausedUntil;
                return {};
            },
            [&](const OpLine& op) -> std::string {
                if (op.name == "pin") emitAll(engine_.pin(*op.context));
                else if (op.name == "unpin") emitAll(engine_.unpin());
                else if (op.name == "clearPin") engine_.clearPin();
                else if (op.name == "linkForegroundToAnchor") emitAll(engine_.linkForegroundToAnchor());
                else if (op.name == "relate") emitAll(engine_.relate(*op.context, *op.taskKey));
                else if (op.name == "dismiss") engine_.dismiss(*op.key);
                else if (op.name == "setUnreturnedNotes") engine_.setUnreturnedNotes(*op.notes);
                return {};
            },
        },
        input.value);
}

namespace {

std::string subject(const EngineDecision& d) {
    auto describeContext = [](const ContextInfo& c) { return c.title + " (" + c.appName + ")"; };
    return std::visit(Overloaded{
                          [&](const decision::AnchorChanged& x) { return describeContext(x.context); },
                          [&](const decision::DriftHint& x) { return describeContext(x.anchor); },
                          [&](const decision::ShowBreadcrumb& x) { return describeContext(x.anchor); },
                          [&](const decision::ReturnedToAnchor& x) {
                              return describeContext(x.anchor) + (x.afterDrift ? ", after a drift" : "");
                          },
                          [&](const decision::FocusSessionEnded& x) {
                              return describeContext(x.context) + ", " +
                                     std::to_string(static_cast<long>(x.activeDuration / 60)) + " min";
                          },
                          [&](const decision::TakeSnapshot& x) { return describeContext(x.context); },
                          [&](const decision::AskResumeNote& x) { return describeContext(x.context); },
                          [&](const decision::CancelResumeNote& x) { return x.key.rawValue(); },
                          [&](const decision::OfferResume& x) {
                              return x.key.rawValue() + ", away " +
                                     std::to_string(static_cast<long>(x.awayFor / 60)) + " min";
                          },
                          [&](const decision::AnchorCleared&) { return std::string(); },
                      },
                      d);
}

std::string clockTime(Date at, const Calendar& calendar) {
    auto c = calendar.components(at);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    return time;
}

} // namespace

std::string readableLine(const Emitted& emitted, const Calendar& calendar) {
    std::string name(caseName(emitted.decision));
    name.resize(std::max<std::size_t>(name.size(), 18), ' ');
    return clockTime(emitted.at, calendar) + "  " + name + " " + subject(emitted.decision);
}

std::string readableLine(const EmittedCall& emitted, const Calendar& calendar) {
    return std::visit(Overloaded{
                          [&](const CallDetector::Began& b) {
                              return clockTime(emitted.at, calendar) + "  callBegan          since " +
                                     clockTime(b.start, calendar);
                          },
                          [&](const CallDetector::Ended& e) {
                              return clockTime(emitted.at, calendar) + "  callEnded          " +
                                     clockTime(e.start, calendar) + " to " + clockTime(e.end, calendar);
                          },
                      },
                      emitted.call);
}

Json jsonLine(const EmittedCall& emitted) {
    return std::visit(Overloaded{
                          [&](const CallDetector::Began& b) {
                              return Json{{"at", emitted.at}, {"call", "began"}, {"start", b.start}};
                          },
                          [&](const CallDetector::Ended& e) {
                              return Json{{"at", emitted.at}, {"call", "ended"}, {"start", e.start}, {"end", e.end}};
                          },
                      },
                      emitted.call);
}

Json jsonLine(const Emitted& emitted) {
    Json j{{"at", emitted.at}};
    const Json payload = describe(emitted.decision);
    for (const auto& [key, value] : payload.items()) j[key] = value;
    return j;
}

} // namespace quenlot::replay
