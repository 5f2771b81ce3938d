#include "platform/ProcessAge.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

#include <time.h>
#include <unistd.h>

namespace platform {

std::optional<unsigned long long> startTicks(std::string_view statLine) {
    // "pid (name) state ppid ...": the last ")" ends the name, whatever it holds.
    const auto nameEnd = statLine.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = statLine.substr(nameEnd + 1);
    // The fields from the third on; the start is the 22nd.
    constexpr int startField = 22 - 3;
    for (int field = 0;; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const auto length = std::min(rest.find(' '), rest.size());
        if (field == startField) {
            unsigned long long ticks = 0;
            const auto* end = rest.data() + length;
            const auto [at, error] = std::from_chars(rest.data(), end, ticks);
            if (error != std::errc() || at != end) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(length);
    }
}

std::optional<std::chrono::nanoseconds> processAge() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return std::nullopt;
    const auto ticks = startTicks(line);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ticks || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    const auto hz = static_cast<unsigned long long>(perSecond);
    const auto started = std::chrono::seconds(*ticks / hz) + std::chrono::nanoseconds(*ticks % hz * 1'000'000'000 / hz);
    const auto age = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) - started;
    if (age < std::chrono::nanoseconds::zero()) return std::nullopt;
    return age;
}

} // namespace platform
