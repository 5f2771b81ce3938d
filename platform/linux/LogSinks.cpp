// The real sinks: the systemd journal, and standard error where no journal listens.
#include "platform/Log.h"

#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

int priority(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::notice: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void writeToStandardError(const LogRecord& record) {
    const std::string line = standardErrorLine(record);
    // One write per line, so lines from several threads never interleave.
    std::size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

class StandardErrorSink final : public LogSink {
public:
    void write(const LogRecord& record) override { writeToStandardError(record); }
};

class JournalSink final : public LogSink {
public:
    void write(const LogRecord& record) override {
        // Fields are sent as they are (sendv, not a format string), so no value is ever parsed
        // as a format.
        std::string message = "MESSAGE=" + std::string(record.message);
        std::string level = "PRIORITY=" + std::to_string(priority(record.level));
        std::string identifier = "SYSLOG_IDENTIFIER=" + std::string(record.subsystem);
        std::string subsystem = "LOG_SUBSYSTEM=" + std::string(record.subsystem);
        std::string category = "LOG_CATEGORY=" + std::string(record.category);
        std::array<iovec, 5> fields{{{message.data(), message.size()},
                                     {level.data(), level.size()},
                                     {identifier.data(), identifier.size()},
                                     {subsystem.data(), subsystem.size()},
                                     {category.data(), category.size()}}};
        if (sd_journal_sendv(fields.data(), static_cast<int>(fields.size())) < 0) writeToStandardError(record);
    }
};

bool journalIsReachable() {
    struct stat info {};
    return ::stat("/run/systemd/journal/socket", &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

std::string standardErrorLine(const LogRecord& record) {
    std::string line;
    line.reserve(record.message.size() + record.subsystem.size() + record.category.size() + 16);
    line.append(record.subsystem).append(" [").append(record.category).append("] ");
    line.append(name(record.level)).append(": ");
    for (char c : record.message) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            line.append("\\n");
        } else if (u < 0x20 || u == 0x7f) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", u);
            line.append(escaped.data());
        } else {
            line.push_back(c);
        }
    }
    line.push_back('\n');
    return line;
}

std::shared_ptr<LogSink> standardErrorLogSink() { return std::make_shared<StandardErrorSink>(); }

std::shared_ptr<LogSink> systemLogSink() {
    // Standard error when asked: the journeys read the log of the program they run there, on a
    // developer's desktop where a journal listens too.
    const char* target = std::getenv("QUENLOT_LOG_TARGET");
    const bool toStandardError = target != nullptr && std::string_view(target) == "stderr";
    if (!toStandardError && journalIsReachable()) return std::make_shared<JournalSink>();
    return standardErrorLogSink();
}

} // namespace platform
