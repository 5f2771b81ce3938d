#include "platform/Log.h"

#include "ContextCore/Overloaded.h"

#include <charconv>
#include <cstdlib>

namespace platform {

namespace {

using quenlot::Overloaded;

std::string decimal(auto value) {
    std::array<char, 24> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error;  // 24 characters hold every 64-bit integer
    return std::string(buffer.data(), end);
}

// How one argument prints under one mark. Texts follow their mark; numbers and Booleans are
// public whatever the mark.
std::string render(detail::Mark mark, const LogArgument& argument, bool showsPrivate) {
    using detail::Mark;
    const auto redactable = [&](std::string_view text) {
        return showsPrivate ? std::string(text) : std::string(redactedText);
    };
    return std::visit(
        Overloaded{
            [&](std::int64_t v) { return mark == Mark::boolean ? std::string(v != 0 ? "true" : "false") : decimal(v); },
            [&](std::uint64_t v) { return mark == Mark::boolean ? std::string(v != 0 ? "true" : "false") : decimal(v); },
            [&](bool v) {
                if (mark == Mark::integer) return std::string(v ? "1" : "0");
                return std::string(v ? "true" : "false");
            },
            [&](const StaticText& t) {
                if (mark == Mark::publicText || mark == Mark::plainText) return std::string(t.view());
                return redactable(t.view());
            },
            [&](const std::string& t) {
                if (mark == Mark::publicText) return t;
                return redactable(t);
            },
        },
        argument);
}

} // namespace

std::string_view name(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::notice: return "default";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "default";
}

std::optional<LogLevel> logLevelFromName(std::string_view text) {
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::error, LogLevel::fault}) {
        if (name(level) == text) return level;
    }
    return std::nullopt;
}

std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments, bool showsPrivate) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t from = 0;
    std::size_t next = 0;
    while (auto token = detail::nextToken(format, from)) {
        out.append(format.substr(from, token->begin - from));
        from = token->begin + token->length;
        switch (token->mark) {
        case detail::Mark::percent: out.push_back('%'); break;
        case detail::Mark::unknown: out.append(format.substr(token->begin, token->length)); break;
        default:
            if (next < arguments.size()) {
                out.append(render(token->mark, arguments[next], showsPrivate));
            } else {
                out.append("<?>");
            }
            ++next;
        }
    }
    out.append(format.substr(from));
    return out;
}

LogConfiguration LogConfiguration::fromEnvironment() {
    LogConfiguration configuration;
    const char* showPrivate = std::getenv("QUENLOT_LOG_PRIVATE");
    configuration.showsPrivate = showPrivate != nullptr && std::string_view(showPrivate) == "1";
    if (const char* level = std::getenv("QUENLOT_LOG_LEVEL")) {
        configuration.threshold = logLevelFromName(level).value_or(configuration.threshold);
    }
    configuration.sink = systemLogSink();
    return configuration;
}

const LogConfiguration& LogConfiguration::process() {
    static const LogConfiguration configuration = fromEnvironment();
    return configuration;
}

Logger::Logger(std::string subsystem, std::string category, LogConfiguration configuration)
    : state_(std::make_shared<const State>(State{std::move(subsystem), std::move(category), std::move(configuration)})) {}

void Logger::deliver(LogLevel level, const std::string& message) const {
    if (!state_->configuration.sink) return;
    state_->configuration.sink->write(LogRecord{level, state_->subsystem, state_->category, message});
}

} // namespace platform
