#pragma once

// The log facility: five levels, a formatter of privacy-marked format strings, and a sink
// (the systemd journal, else standard error). Loggers are immutable once made and may be used
// from any thread at once.
//
// Format strings are kept exactly as written and checked against their arguments when the
// program is compiled:
//   %{public}s   a text shown in clear
//   %{private}s  a text redacted as "<private>" unless the user opts in (QUENLOT_LOG_PRIVATE=1)
//   %s           a text redacted like a private one, unless it is a StaticText
//   %{bool}d     a Boolean, shown as true or false
//   %d, %ld      an integer (numbers are always shown)
//   %%           a percent sign
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <mutex>
#include <variant>
#include <vector>

namespace platform {

// The unified log's levels, lowest first; `notice` is the log's default level.
enum class LogLevel { debug, info, notice, error, fault };

// "debug", "info", "default", "error", "fault".
std::string_view name(LogLevel level);
std::optional<LogLevel> logLevelFromName(std::string_view name);

// A text fixed when the program is built (a state word such as "début"). Under a plain %s it
// shows in clear, as the system log shows static strings; the consteval constructor keeps
// run-time text out.
class StaticText {
public:
    consteval StaticText(const char* text) : text_(text) {}
    consteval StaticText(std::string_view text) : text_(text) {}
    constexpr std::string_view view() const { return text_; }

private:
    std::string_view text_;
};

// One formatted argument. Run-time texts are copied, so formatting owns what it prints.
using LogArgument = std::variant<std::int64_t, std::uint64_t, bool, StaticText, std::string>;

inline constexpr std::string_view redactedText = "<private>";

// Formats `format` with `arguments`. Used by the loggers; public for tests and tools. A
// placeholder without its argument prints "<?>", and a text under a number's placeholder is
// redacted like a private one, so a mismatch can never reveal a private value.
std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments, bool showsPrivate);

namespace detail {

enum class Mark { percent, publicText, privateText, plainText, boolean, integer, unknown };

struct Token {
    std::size_t begin = 0;
    std::size_t length = 0;
    Mark mark = Mark::unknown;
};

// The next "%" sequence at or after `from`, or none.
constexpr std::optional<Token> nextToken(std::string_view format, std::size_t from) {
    const auto at = format.find('%', from);
    if (at == std::string_view::npos) return std::nullopt;
    struct Known {
        std::string_view text;
        Mark mark;
    };
    constexpr std::array<Known, 7> known{{{"%%", Mark::percent},
                                          {"%{public}s", Mark::publicText},
                                          {"%{private}s", Mark::privateText},
                                          {"%{bool}d", Mark::boolean},
                                          {"%s", Mark::plainText},
                                          {"%d", Mark::integer},
                                          {"%ld", Mark::integer}}};
    for (const auto& k : known) {
        if (format.substr(at, k.text.size()) == k.text) return Token{at, k.text.size(), k.mark};
    }
    return Token{at, 1, Mark::unknown};
}

enum class ArgumentKind { integer, boolean, text };

// A value that is not a text itself but has a run-time text form (found by ADL), such as a Qt
// string: `std::string toLogText(const T&)`.
template <class T>
concept HasLogText = requires(const T& value) {
    { toLogText(value) } -> std::convertible_to<std::string>;
};

template <class T>
concept Loggable = std::same_as<T, bool> || std::integral<T> || std::same_as<T, StaticText> ||
                   std::convertible_to<const T&, std::string_view> || HasLogText<T>;

template <class T>
constexpr ArgumentKind kindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::same_as<U, bool>) {
        return ArgumentKind::boolean;
    } else if constexpr (std::integral<U>) {
        return ArgumentKind::integer;
    } else {
        return ArgumentKind::text;
    }
}

constexpr bool matches(Mark mark, ArgumentKind kind) {
    switch (mark) {
    case Mark::publicText:
    case Mark::privateText:
    case Mark::plainText: return kind == ArgumentKind::text;
    case Mark::boolean: return kind == ArgumentKind::boolean;
    case Mark::integer: return kind == ArgumentKind::integer;
    default: return false;
    }
}

template <std::size_t N>
constexpr bool formatMatches(std::string_view format, const std::array<ArgumentKind, N>& kinds) {
    std::size_t next = 0;
    std::size_t from = 0;
    while (auto token = nextToken(format, from)) {
        from = token->begin + token->length;
        if (token->mark == Mark::percent) continue;
        if (token->mark == Mark::unknown) return false;
        if (next == N || !matches(token->mark, kinds[next])) return false;
        ++next;
    }
    return next == N;
}

template <class T>
LogArgument toLogArgument(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::same_as<U, bool>) {
        return value;
    } else if constexpr (std::integral<U> && std::is_signed_v<U>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::integral<U>) {
        return static_cast<std::uint64_t>(value);
    } else if constexpr (std::same_as<U, StaticText>) {
        return value;
    } else if constexpr (std::convertible_to<const U&, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        return std::string(toLogText(value));
    }
}

} // namespace detail

// Whether `format` has exactly one placeholder of the right kind per argument type, in order.
template <class... Args>
constexpr bool logFormatMatches(std::string_view format) {
    return detail::formatMatches(format, std::array<detail::ArgumentKind, sizeof...(Args)>{detail::kindOf<Args>()...});
}

// A format string checked at compile time against the types of its arguments.
template <class... Args>
class LogFormat {
public:
    template <class S>
        requires std::convertible_to<const S&, std::string_view>
    consteval LogFormat(const S& format) : text_(format) {
        if (!logFormatMatches<Args...>(text_)) throw "log format does not match its arguments";
    }
    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

struct LogRecord {
    LogLevel level = LogLevel::notice;
    std::string_view subsystem;
    std::string_view category;
    std::string_view message;
};

// Where formatted messages go. Called from any thread; an implementation must be safe for that.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// Keeps every record it is given: the sink of tests that check what was logged.
class RecordingLogSink final : public LogSink {
public:
    struct Entry {
        LogLevel level = LogLevel::notice;
        std::string subsystem;
        std::string category;
        std::string message;
    };

    void write(const LogRecord& record) override;
    std::vector<Entry> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The journal when one is reachable, else standard error; standard error always when
// QUENLOT_LOG_TARGET is "stderr".
std::shared_ptr<LogSink> systemLogSink();
std::shared_ptr<LogSink> standardErrorLogSink();
// The line written to standard error: "<subsystem> [<category>] <level>: <message>", with
// control characters escaped so that a logged value cannot forge further lines.
std::string standardErrorLine(const LogRecord& record);

struct LogConfiguration {
    // Messages below this level are dropped before any argument is formatted.
    LogLevel threshold = LogLevel::info;
    bool showsPrivate = false;
    std::shared_ptr<LogSink> sink;

    // QUENLOT_LOG_PRIVATE=1 shows private values; QUENLOT_LOG_LEVEL (debug, info, default,
    // error, fault) sets the threshold; the sink is the system's.
    static LogConfiguration fromEnvironment();
    // fromEnvironment(), read once for the whole process.
    static const LogConfiguration& process();
};

class Logger {
public:
    Logger(std::string subsystem, std::string category, LogConfiguration configuration);

    const std::string& subsystem() const { return state_->subsystem; }
    const std::string& category() const { return state_->category; }
    bool isEnabled(LogLevel level) const { return level >= state_->configuration.threshold; }

    template <detail::Loggable... Args>
    void debug(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(LogLevel::debug, format.text(), args...);
    }
    template <detail::Loggable... Args>
    void info(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(LogLevel::info, format.text(), args...);
    }
    // The log's default level.
    template <detail::Loggable... Args>
    void notice(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(LogLevel::notice, format.text(), args...);
    }
    template <detail::Loggable... Args>
    void error(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(LogLevel::error, format.text(), args...);
    }
    template <detail::Loggable... Args>
    void fault(LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(LogLevel::fault, format.text(), args...);
    }
    template <detail::Loggable... Args>
    void log(LogLevel level, LogFormat<std::type_identity_t<Args>...> format, const Args&... args) const {
        write(level, format.text(), args...);
    }

private:
    struct State {
        std::string subsystem;
        std::string category;
        LogConfiguration configuration;
    };

    template <class... Args>
    void write(LogLevel level, std::string_view format, const Args&... args) const {
        // The level check comes first: a disabled level converts and formats nothing.
        if (!isEnabled(level)) return;
        const std::array<LogArgument, sizeof...(Args)> arguments{detail::toLogArgument(args)...};
        deliver(level, formatLogMessage(format, arguments, state_->configuration.showsPrivate));
    }
    // Not "emit": Qt defines that word as a macro, and this header meets Qt's in many files.
    void deliver(LogLevel level, const std::string& message) const;

    std::shared_ptr<const State> state_;
};

} // namespace platform
