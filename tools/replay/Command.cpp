#include "Command.h"

#include "Replay.h"

#include "ContextCore/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace quenlot::replay {

namespace {

constexpr const char* usageLine = "usage: quenlot-replay [--json] [--tick-every SECONDS] [--time-zone ZONE] [FILE]\n";

// The lines of a file descriptor, as std::getline gives them, each at most maximumLineLength
// bytes long.
class LineReader {
public:
    enum class Result { line, end, tooLong, failed };

    explicit LineReader(int fd) : fd_(fd), buffer_(64 * 1024) {}

    Result next(std::string& line) {
        line.clear();
        bool started = false;
        for (;;) {
            if (begin_ == end_ && !fill()) {
                if (error_ != 0) return Result::failed;
                return started ? Result::line : Result::end;
            }
            started = true;
            const char* from = buffer_.data() + begin_;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
            const std::size_t taken = newline != nullptr ? static_cast<std::size_t>(newline - from) : end_ - begin_;
            if (line.size() + taken > maximumLineLength) return Result::tooLong;
            line.append(from, taken);
            begin_ += taken;
            if (newline != nullptr) {
                ++begin_;
                return Result::line;
            }
        }
    }

    // What made the last read fail.
    int error() const { return error_; }

private:
    bool fill() {
        for (;;) {
            const auto count = ::read(fd_, buffer_.data(), buffer_.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) error_ = errno;
            if (count <= 0) return false;
            begin_ = 0;
            end_ = static_cast<std::size_t>(count);
            return true;
        }
    }

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    int error_ = 0;
};

// The file named on the command line, open, or what keeps it from being read. Only a regular
// file is read: a folder would read as empty, and a pipe or a device could be waited on forever
// or never end.
struct OpenedFile {
    int fd = -1;
    std::string error;
};

OpenedFile openRecording(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {-1, "cannot open " + path + ": " + std::strerror(errno)};
    struct stat status {};
    std::string error;
    if (::fstat(fd, &status) != 0) error = std::string(std::strerror(errno));
    else if (S_ISDIR(status.st_mode)) error = "it is a folder";
    else if (!S_ISREG(status.st_mode)) error = "it is not a regular file";
    if (error.empty()) return {fd, {}};
    ::close(fd);
    return {-1, "cannot read " + path + ": " + error};
}

// The seconds that `text` gives --tick-every, or what is wrong with it.
std::optional<std::string> readTickEvery(const char* text, Options& options) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0') return "--tick-every \"" + std::string(text) + "\" is not a number of seconds";
    // A number too small for a double is still not 0: refused as the smallest one is.
    options.tickEvery = seconds == 0 && errno == ERANGE ? std::numeric_limits<double>::denorm_min() : seconds;
    if (auto error = optionsError(options); !error.empty()) return error;
    return std::nullopt;
}

} // namespace

int runCommand(std::span<const std::string> arguments, int standardInput, std::ostream& out, std::ostream& err) {
    Options options;
    bool asJson = false;
    std::optional<std::string> path, zone;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--json") {
            asJson = true;
        } else if (arg == "--tick-every" && i + 1 < arguments.size()) {
            if (auto error = readTickEvery(arguments[++i].c_str(), options)) {
                err << "quenlot-replay: " << *error << '\n';
                return 2;
            }
        } else if (arg == "--time-zone" && i + 1 < arguments.size()) {
            zone = arguments[++i];
        } else if (!arg.starts_with("-") && !path) {
            path = arg;
        } else {
            err << usageLine;
            return 2;
        }
    }

    int fd = standardInput;
    if (path) {
        auto file = openRecording(*path);
        if (file.fd < 0) {
            err << "quenlot-replay: " << file.error << '\n';
            return 1;
        }
        fd = file.fd;
    }
    struct Closer {
        int fd;
        bool owned;
        ~Closer() {
            if (owned) ::close(fd);
        }
    } closer{fd, path.has_value()};

    Calendar calendar = zone ? Calendar(*zone, "en_US") : Calendar::current();
    auto print = [&](const auto& emitted) {
        if (asJson) out << toText(jsonLine(emitted)) << '\n';
        else out << readableLine(emitted, calendar) << '\n';
    };
    Replayer replayer(options, calendar, print, print);

    const std::string source = path ? *path : "stdin";
    auto refuse = [&](long number, const std::string& error) {
        out.flush();
        err << source << ":" << number << ": " << error << '\n';
        return 1;
    };
    LineReader reader(fd);
    std::string line;
    for (long number = 1;; ++number) {
        switch (reader.next(line)) {
        case LineReader::Result::end:
            return 0;
        case LineReader::Result::failed:
            out.flush();
            err << "quenlot-replay: cannot read " << source << ": " << std::strerror(reader.error()) << '\n';
            return 1;
        case LineReader::Result::tooLong:
            return refuse(number, "line longer than " + std::to_string(maximumLineLength) + " bytes");
        case LineReader::Result::line:
            if (auto error = replayer.feed(line); !error.empty()) return refuse(number, error);
            break;
        }
    }
}

} // namespace quenlot::replay
