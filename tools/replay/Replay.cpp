#include "Replay.h"

#include "ContextCore/Json.h"
#include "ContextCore/Overloaded.h"

#include <cstdio>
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

struct Replayer::Input {
    std::variant<EventLine, TickLine, IdleBeganLine, IdleEndedLine, MicrophoneLine, SettingsLine, OpLine> value;
};

Replayer::Replayer(Options options, Calendar calendar, std::function<void(const Emitted&)> emit,
                   std::function<void(const EmittedCall&)> emitCall)
    : options_(options),
      clock_(std::make_shared<ManualClock>()),
      engine_(clock_, Thresholds::standard(), {}, std::move(calendar)),
      emit_(std::move(emit)),
      emitCall_(std::move(emitCall)) {}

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
}

// Ticks once per tickEvery seconds of recorded time up to (not including) `target`, then
// stands the clock at `target`.
void Replayer::advanceTo(Date target) {
    if (!nextTick_) nextTick_ = target + options_.tickEvery;
    // A late line leaves the clock where it is.
    if (target < clock_->now()) return;
    if (options_.tickEvery > 0) {
        while (*nextTick_ < target) {
            clock_->set(*nextTick_);
            tick();
            *nextTick_ += options_.tickEvery;
        }
    }
    clock_->set(target);
}

std::string Replayer::apply(const Input& input) {
    // A line a little behind the clock is one that arrived late, as the live monitors' lines do
    // (each source stamps its own readings, and a window's facts take a moment to read): it is
    // taken when it came, as the application takes it. Further back, the recording is wrong.
    auto checkTime = [&](Date at) -> std::string {
        if (nextTick_ && at < clock_->now() - lateLineTolerance) return "time goes backwards";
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
                if (!nextTick_ || line.since > clock_->now()) advanceTo(line.since);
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
