#pragma once

// How long this process has lived: from when it was made (its fork; an exec keeps that start),
// not from when main() began, so that a wait counted from it holds however long the program took
// to load.
#include <chrono>
#include <optional>
#include <string_view>

namespace platform {

// This process's age: its start in /proc/self/stat (clock ticks since boot) against
// CLOCK_BOOTTIME, the clock the kernel counts that start on (time asleep included). None where
// either cannot be read, or where they disagree (a start after now).
std::optional<std::chrono::nanoseconds> processAge();

// The start field (the 22nd) of a line of /proc/<pid>/stat, in clock ticks since boot; none for a
// line that is not one. The process's name, the second field, may hold spaces and parentheses.
std::optional<unsigned long long> startTicks(std::string_view statLine);

} // namespace platform
